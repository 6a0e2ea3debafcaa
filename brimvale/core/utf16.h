// UTF-16 <-> UTF-8 for the platform boundary (BSTRs, field names, window texts).
#pragma once

#include <string>
#include <string_view>

namespace brimvale {

// Pairs surrogates, turns unpaired ones into U+FFFD and keeps zero units as zero bytes.
std::string utf16ToUtf8(std::u16string_view text);
void appendUtf16AsUtf8(std::string& out, std::u16string_view text);

// Invalid UTF-8 bytes become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

// Writes one code point (at most U+10FFFF) in UTF-8 at `to`, which has room for four bytes,
// and returns the end of what it wrote. Inline: the readers call it for every character.
inline char* putUtf8(char* to, char32_t cp) {
  if (cp < 0x80) {
    *to++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *to++ = static_cast<char>(0xC0 | (cp >> 6));
    *to++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *to++ = static_cast<char>(0xE0 | (cp >> 12));
    *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *to++ = static_cast<char>(0xF0 | (cp >> 18));
    *to++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return to;
}

// Appends one code point (at most U+10FFFF) in UTF-8, or in UTF-16 as a surrogate pair above
// U+FFFF.
void appendCodePoint(std::string& out, char32_t codePoint);
void appendCodePoint(std::u16string& out, char32_t codePoint);

}  // namespace brimvale
