#include "brimvale/mdb/text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "brimvale/core/utf16.h"
#include "brimvale/core/word_loads.h"
#include "brimvale/mdb/code_page_converter.h"

namespace brimvale::mdb {
namespace {

constexpr char32_t replacement = 0xFFFD;

constexpr std::uint64_t highBits = 0x8080808080808080;
constexpr std::uint64_t lowBits = 0x0101010101010101;

bool hasZeroByte(std::uint64_t word) {
  return ((word - lowBits) & ~word & highBits) != 0;
}

// Uncompressed text: `units` UTF-16 units; an unpaired surrogate becomes U+FFFD.
std::size_t decodeUtf16(const std::uint8_t* at, std::size_t units, char* to) {
  char* const start = to;
  const std::uint8_t* const end = at + 2 * units;
  while (at < end) {
    bool ascii = true;  // false: the unit at `at` is no ASCII
#ifdef __SSE2__
    // Runs of ASCII, eight units at a time, each packed to its low byte and stored at once;
    // what is kept runs up to the first unit at or above 0x80. (Each unit read so far has
    // become at most three bytes, and each unit left has room for four.)
    // Sixteen units in one step while they are all ASCII.
    while (end - at >= 32) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
      const __m128i above =
          _mm_and_si128(_mm_or_si128(first, second), _mm_set1_epi16(static_cast<short>(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(first, second));
      to += 16;
      at += 32;
    }
    while (end - at >= 16) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i above = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(units, units));
      const auto below =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())));
      if (below != 0xFFFF) {
        const auto count = static_cast<std::size_t>(std::countr_zero(~below)) / 2;
        to += count;
        at += 2 * count;
        ascii = false;
        break;
      }
      to += 8;
      at += 16;
    }
#endif
    // Runs of ASCII, four units at a time.
    while (ascii && end - at >= 8) {
      const std::uint64_t word = load64(at);
      if ((word & 0xFF80FF80FF80FF80) != 0) break;
      to[0] = static_cast<char>(at[0]);
      to[1] = static_cast<char>(at[2]);
      to[2] = static_cast<char>(at[4]);
      to[3] = static_cast<char>(at[6]);
      to += 4;
      at += 8;
    }
    if (at >= end) break;
    const char32_t u = static_cast<char32_t>(at[0] | (at[1] << 8));
    at += 2;
    if (u < 0x80) {
      *to++ = static_cast<char>(u);
    } else if (u < 0x800) {
      *to++ = static_cast<char>(0xC0 | (u >> 6));
      *to++ = static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0xD800 || u > 0xDFFF) {
      *to++ = static_cast<char>(0xE0 | (u >> 12));
      *to++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *to++ = static_cast<char>(0x80 | (u & 0x3F));
    } else if (u <= 0xDBFF && end - at >= 2 && at[1] >= 0xDC && at[1] <= 0xDF) {
      const char32_t low = static_cast<char32_t>(at[0] | (at[1] << 8));
      at += 2;
      to = putUtf8(to, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
    } else {
      to = putUtf8(to, replacement);  // a surrogate without its other half
    }
  }
  return static_cast<std::size_t>(to - start);
}

// One-byte runs: ASCII sixteen or eight bytes at a time, Latin-1 above as two UTF-8 bytes, and
// back to the fast way after each Latin-1 character. The output has room for a sixteen-byte
// store wherever at least sixteen bytes are left to read: each byte read so far has become at
// most two, and what is left to read has room for two each.
std::size_t decodeCompressed(const std::uint8_t* at, const std::uint8_t* end, char* to) {
  char* const start = to;
  bool oneByte = true;
  while (at < end) {
    if (oneByte) {
      while (at < end) {
#ifdef __SSE2__
        // Sixteen bytes stored at once; what is kept runs up to the first byte with its top bit
        // set or zero.
        while (end - at >= 16) {
          const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(to), piece);
          const auto stop =
              static_cast<unsigned>(_mm_movemask_epi8(piece) |
                                    _mm_movemask_epi8(_mm_cmpeq_epi8(piece, _mm_setzero_si128())));
          if (stop != 0) {
            const auto ascii = static_cast<std::size_t>(std::countr_zero(stop));
            to += ascii;
            at += ascii;
            break;
          }
          to += 16;
          at += 16;
        }
#endif
        while (end - at >= 8) {
          const std::uint64_t word = load64(at);
          if ((word & highBits) != 0 || hasZeroByte(word)) break;
          std::memcpy(to, at, 8);
          to += 8;
          at += 8;
        }
        if (end - at > 0 && end - at < 8) {
          // An ASCII tail in one step: two loads that overlap, then one store (the output has
          // room for eight bytes past what it keeps).
          const auto count = static_cast<std::size_t>(end - at);
          const std::uint64_t word = loadPartial(at, count);
          const std::uint64_t filled = word | (lowBits & ~(~std::uint64_t{0} >> (64 - 8 * count)));
          if ((word & highBits) == 0 && !hasZeroByte(filled)) {
            std::memcpy(to, &word, 8);
            to += count;
            at = end;
          }
        }
        if (at == end || *at == 0) break;
        const std::uint8_t byte = *at++;
        if (byte < 0x80) {
          *to++ = static_cast<char>(byte);
        } else {
          *to++ = static_cast<char>(0xC0 | (byte >> 6));
          *to++ = static_cast<char>(0x80 | (byte & 0x3F));
        }
      }
      if (at < end) {  // a zero byte: two bytes per character from here
        ++at;
        oneByte = false;
      }
      continue;
    }
    // A two-byte run ends at a unit whose first byte is zero, or at the end; it is decoded as
    // uncompressed text is, a surrogate pair only within the run.
    const std::uint8_t* run = at;
    while (end - run >= 2 && *run != 0) run += 2;
    to += decodeUtf16(at, static_cast<std::size_t>(run - at) / 2, to);
    at = run;
    if (end - at >= 1 && *at == 0) {
      ++at;
      oneByte = true;
    } else {
      break;  // an odd byte at the end
    }
  }
  return static_cast<std::size_t>(to - start);
}

}  // namespace

void unicodeTextToUtf8(Bytes stored, std::string& out) {
  out.clear();
  appendUnicodeText(stored, out);
}

void appendUnicodeText(Bytes stored, std::string& out) {
  const std::uint8_t* const begin = stored.data();
  const bool compressed = stored.size() >= 2 && begin[0] == 0xFF && begin[1] == 0xFE;
  // At most two UTF-8 bytes per stored byte: one byte becomes at most two, and two bytes at
  // most three (a surrogate pair, four bytes, becomes four); and room for one eight-byte store
  // past the end.
  const std::size_t at = out.size();
  out.resize_and_overwrite(at + 2 * stored.size() + 8, [&](char* text, std::size_t) {
    char* const to = text + at;
    return at + (compressed ? decodeCompressed(begin + 2, begin + stored.size(), to)
                            : decodeUtf16(begin, stored.size() / 2, to));
  });
}

CodePageText::CodePageText(unsigned codePage) {
  if (codePage == 0) codePage = 1252;
  upper_ = singleByteUpperHalf(codePage);
  layout_ = doubleByteLayout(codePage);
  if (layout_ != nullptr) converter_ = CodePageConverter::open(codePage);
}

CodePageText::CodePageText(CodePageText&&) noexcept = default;
CodePageText& CodePageText::operator=(CodePageText&&) noexcept = default;
CodePageText::~CodePageText() = default;

void CodePageText::toUtf8(Bytes stored, std::string& out) const {
  out.clear();
  appendUtf8(stored, out);
}

void CodePageText::appendUtf8(Bytes stored, std::string& out) const {
  if (upper_ == nullptr) return appendDoubleByte(stored, out);
  const std::size_t at = out.size();
  out.resize_and_overwrite(at + 3 * stored.size(), [&](char* text, std::size_t) {
    char* to = text + at;
    for (const std::uint8_t byte : stored) {
      to = byte < 0x80 ? (*to = static_cast<char>(byte), to + 1)
                       : putUtf8(to, (*upper_)[byte - 0x80]);
    }
    return static_cast<std::size_t>(to - text);
  });
}

void CodePageText::appendDoubleByte(Bytes stored, std::string& out) const {
  // ASCII is itself in each of these code pages, and no character of two bytes is all ASCII.
  if (std::all_of(stored.begin(), stored.end(), [](std::uint8_t byte) { return byte < 0x80; })) {
    out.append(reinterpret_cast<const char*>(stored.data()), stored.size());
    return;
  }
  if (converter_->appendUtf8(stored, out)) return;
  // Something in the text is no character of the code page: each character on its own, so
  // that only what is wrong becomes U+FFFD.
  const auto convert = [&](Bytes character) {
    if (!converter_->appendUtf8(character, out)) appendCodePoint(out, replacement);
  };
  for (std::size_t at = 0; at < stored.size();) {
    const std::uint8_t byte = stored[at];
    if (!layout_->isLead(byte)) {
      if (byte < 0x80) {
        out += static_cast<char>(byte);
      } else {
        convert(stored.subspan(at, 1));
      }
      ++at;
    } else if (at + 1 < stored.size() && layout_->isTrail(stored[at + 1])) {
      convert(stored.subspan(at, 2));
      at += 2;
    } else {
      appendCodePoint(out, replacement);  // a first byte without its second
      ++at;
    }
  }
}

}  // namespace brimvale::mdb
