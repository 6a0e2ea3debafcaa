// UTF-8 text and the wide strings of the W functions, where wchar_t is a UTF-16 unit: the one
// place where the two meet on Windows.
#pragma once

#include <string>
#include <string_view>

#include "brimvale/core/utf16.h"

namespace brimvale {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide strings are UTF-16");

// Invalid UTF-8 becomes U+FFFD; zero bytes stay zero units.
inline std::wstring toWide(std::string_view utf8) {
  const std::u16string units = utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

// Unpaired surrogates become U+FFFD; zero units stay zero bytes.
inline std::string fromWide(std::wstring_view wide) {
  return utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace brimvale
