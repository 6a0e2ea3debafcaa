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

// Appends one code point (at most U+10FFFF) in UTF-8, or in UTF-16 as a surrogate pair above
// U+FFFF.
void appendCodePoint(std::string& out, char32_t codePoint);
void appendCodePoint(std::u16string& out, char32_t codePoint);

}  // namespace brimvale
