// Owns one BSTR and frees it exactly once.
#pragma once

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <string_view>
#include <utility>

namespace brimvale {

class Bstr {
 public:
  Bstr() = default;
  // A copy of `text` with its own length, so zero units stay part of it.
  explicit Bstr(std::u16string_view text)
      : text_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                static_cast<UINT>(text.size()))) {}
  static Bstr adopt(BSTR owned) noexcept {
    Bstr bstr;
    bstr.text_ = owned;
    return bstr;
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    if (this != &other) {
      SysFreeString(text_);
      text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
  }
  ~Bstr() { SysFreeString(text_); }

  BSTR get() const noexcept { return text_; }
  bool isNull() const noexcept { return text_ == nullptr; }

 private:
  BSTR text_ = nullptr;
};

// The units of a BSTR by its length prefix; a null BSTR is empty.
inline std::u16string_view bstrView(BSTR text) noexcept {
  if (text == nullptr) return {};
  return std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

}  // namespace brimvale
