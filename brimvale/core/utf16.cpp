#include "brimvale/core/utf16.h"

namespace brimvale {

void appendCodePoint(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, putUtf8(bytes, cp));
}

void appendUtf16AsUtf8(std::string& out, std::u16string_view text) {
  constexpr char32_t replacement = 0xFFFD;
  // At most three bytes per unit: a surrogate pair takes four for its two units. The room is
  // not filled first, since every byte of it that is kept gets written.
  const std::size_t start = out.size();
  out.resize_and_overwrite(start + 3 * text.size(), [&](char* data, std::size_t) {
    char* to = data + start;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Four ASCII units at a time: most account texts are ASCII.
      while (i + 4 <= text.size() && (text[i] | text[i + 1] | text[i + 2] | text[i + 3]) < 0x80) {
        to[0] = static_cast<char>(text[i]);
        to[1] = static_cast<char>(text[i + 1]);
        to[2] = static_cast<char>(text[i + 2]);
        to[3] = static_cast<char>(text[i + 3]);
        to += 4;
        i += 4;
      }
      if (i == text.size()) break;
      const char32_t unit = text[i];
      if (unit < 0x80) {
        *to++ = static_cast<char>(unit);  // the common case, zero units included
      } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
          to = putUtf8(to, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
          ++i;
        } else {
          to = putUtf8(to, replacement);  // the next unit is decoded on its own
        }
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        to = putUtf8(to, replacement);
      } else {
        to = putUtf8(to, unit);
      }
    }
    return static_cast<std::size_t>(to - data);
  });
}

void appendCodePoint(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  appendUtf16AsUtf8(out, text);
  return out;
}

namespace {

// Decodes one code point at `i`; nullopt-like 0xFFFFFFFF for an invalid sequence (one byte eaten).
char32_t decodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return 0xFFFFFFFF;
  }
  if (i + length > text.size()) {
    ++i;
    return 0xFFFFFFFF;
  }
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFFFFFF;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFFFFFF;
  }
  i += length;
  return cp;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = decodeUtf8(text, i);
    appendCodePoint(out, cp == 0xFFFFFFFF ? char32_t{0xFFFD} : cp);
  }
  return out;
}

}  // namespace brimvale
