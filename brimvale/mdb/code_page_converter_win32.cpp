// The Windows API's converter, MultiByteToWideChar, asked to fail on a sequence that the code
// page does not define rather than put the code page's default character there.
#include <windows.h>

#include <climits>

#include "brimvale/core/utf16.h"
#include "brimvale/mdb/code_page_converter.h"

namespace brimvale::mdb {
namespace {

class WindowsConverter final : public CodePageConverter {
 public:
  explicit WindowsConverter(unsigned codePage) : codePage_(codePage) {}

  bool appendUtf8(Bytes stored, std::string& out) override {
    if (stored.empty()) return true;  // which the API takes for a mistake
    if (stored.size() > INT_MAX) return false;
    // One or two bytes make one character, and each character is one UTF-16 unit.
    units_.resize(stored.size());
    const int count = MultiByteToWideChar(
        codePage_, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(stored.data()),
        static_cast<int>(stored.size()), reinterpret_cast<wchar_t*>(units_.data()),
        static_cast<int>(units_.size()));
    if (count <= 0) return false;
    appendUtf16AsUtf8(out, std::u16string_view(units_.data(), static_cast<std::size_t>(count)));
    return true;
  }

 private:
  unsigned codePage_;
  std::u16string units_;
};

}  // namespace

std::unique_ptr<CodePageConverter> CodePageConverter::open(unsigned codePage) {
  if (!IsValidCodePage(codePage)) return nullptr;
  return std::make_unique<WindowsConverter>(codePage);
}

}  // namespace brimvale::mdb
