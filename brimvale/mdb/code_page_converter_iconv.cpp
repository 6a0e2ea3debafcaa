// iconv's converters, by the names that glibc gives Windows' own tables ("CP932", not
// "SHIFT-JIS", which maps some characters otherwise), with no fallback characters: a sequence
// that the table lacks fails the whole text.
#include <iconv.h>

#include <cerrno>

#include "brimvale/mdb/code_page_converter.h"

namespace brimvale::mdb {
namespace {

// An open conversion descriptor, closed with its owner.
class IconvHandle {
 public:
  explicit IconvHandle(iconv_t handle) : handle_(handle) {}
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  ~IconvHandle() { iconv_close(handle_); }

  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

class IconvConverter final : public CodePageConverter {
 public:
  explicit IconvConverter(iconv_t handle) : handle_(handle) {}

  bool appendUtf8(Bytes stored, std::string& out) override {
    const std::size_t before = out.size();
    iconv(handle_.get(), nullptr, nullptr, nullptr, nullptr);  // a fresh start
    // NOLINTNEXTLINE: iconv takes `char**` for input it only reads.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(stored.data()));
    std::size_t inLeft = stored.size();
    // Every character of these code pages lies in the BMP: at most three bytes of UTF-8 for
    // each stored byte. A converter that writes more asks for more room, which doubles.
    std::size_t room = 3 * stored.size() + 8;
    std::size_t written = 0;
    for (;;) {
      out.resize(before + written + room);
      char* to = out.data() + before + written;
      std::size_t toLeft = room;
      const std::size_t result = iconv(handle_.get(), &in, &inLeft, &to, &toLeft);
      written += room - toLeft;
      if (result != static_cast<std::size_t>(-1)) break;
      if (errno != E2BIG) {  // EILSEQ, or EINVAL for a character cut short at the end
        out.resize(before);
        return false;
      }
      room *= 2;
    }
    out.resize(before + written);
    return true;
  }

 private:
  IconvHandle handle_;
};

}  // namespace

std::unique_ptr<CodePageConverter> CodePageConverter::open(unsigned codePage) {
  const std::string name = "CP" + std::to_string(codePage);
  const iconv_t handle = iconv_open("UTF-8", name.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return std::make_unique<IconvConverter>(handle);
}

}  // namespace brimvale::mdb
