#include "brimvale/core/csv_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "brimvale/core/word_loads.h"

namespace brimvale {
namespace {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The first character of a field, when its first bytes are valid UTF-8 of at most 3 bytes
// (every white space character is below U+10000); anything else counts as no white space.
char32_t leadingCharacter(std::string_view field) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(field[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead;
  const auto continuation = [&](std::size_t i) {
    return i < field.size() && (byte(i) & 0xC0) == 0x80;
  };
  if ((lead & 0xE0) == 0xC0 && continuation(1)) {
    const char32_t c = ((lead & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    return c >= 0x80 ? c : 0;
  }
  if ((lead & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
    const char32_t c = ((lead & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    return c >= 0x800 ? c : 0;
  }
  return 0;
}

// Whether any byte of the word is a comma, a double quote, a CR or an LF.
inline bool hasSpecialWord(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highs = 0x8080808080808080;
  const auto zeroByte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  return (zeroByte(word ^ (ones * ',')) | zeroByte(word ^ (ones * '"')) |
          zeroByte(word ^ (ones * '\r')) | zeroByte(word ^ (ones * '\n'))) != 0;
}

bool hasSpecialByte(std::string_view field) {
  std::size_t i = 0;
  for (; i + 8 <= field.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, field.data() + i, 8);
    if (hasSpecialWord(word)) return true;
  }
  return hasSpecialWord(loadPartial(field.data() + i, field.size() - i));
}

[[gnu::noinline]] bool startsWithOtherWhiteSpace(std::string_view field) {
  return isWhiteSpace(leadingCharacter(field));
}

// Asked of every field written: the ASCII answer in line.
[[gnu::always_inline]] inline bool startsWithWhiteSpace(std::string_view field) {
  const auto lead = static_cast<unsigned char>(field[0]);
  // ASCII's white space is tab to CR and the space; below 0xC2 nothing else starts one.
  if (lead < 0xC2) return (lead >= 0x09 && lead <= 0x0D) || lead == 0x20;
  return startsWithOtherWhiteSpace(field);
}

// Copies a piece of a field to `to` and says where in it a comma, a double quote, a CR or an LF
// is: one bit per byte, in the order of the bytes (sixteen bytes with SSE2, else eight, one bit
// at the top of each byte).
#ifdef __SSE2__
constexpr std::size_t pieceSize = 16;
using PieceBits = unsigned;
inline PieceBits copySpecial(const char* from, char* to) {
  const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), piece);
  const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(piece, _mm_set1_epi8(',')),
                                                    _mm_cmpeq_epi8(piece, _mm_set1_epi8('"'))),
                                       _mm_or_si128(_mm_cmpeq_epi8(piece, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(piece, _mm_set1_epi8('\n'))));
  return static_cast<unsigned>(_mm_movemask_epi8(special));
}
// The bits of the first `count` bytes (below pieceSize).
inline PieceBits firstBytes(std::size_t count) {
  return (1u << count) - 1;
}
#else
constexpr std::size_t pieceSize = 8;
using PieceBits = std::uint64_t;
inline PieceBits copySpecial(const char* from, char* to) {
  const std::uint64_t word = load64(from);
  std::memcpy(to, &word, 8);
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highs = 0x8080808080808080;
  // A byte above a true match may be marked too, never one below the lowest: the lowest mark
  // that a mask keeps is a true one.
  const auto zeroByte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  return zeroByte(word ^ (ones * ',')) | zeroByte(word ^ (ones * '"')) |
         zeroByte(word ^ (ones * '\r')) | zeroByte(word ^ (ones * '\n'));
}
inline PieceBits firstBytes(std::size_t count) {
  return (std::uint64_t{1} << (8 * count)) - 1;
}
#endif

// A field quoted: in quotes, every quote in it doubled. Returns the end of what it wrote.
char* putQuotedAt(char* to, const char* from, std::size_t size) {
  *to++ = '"';
  const char* const end = from + size;
  for (;;) {
    const auto* quote = static_cast<const char*>(std::memchr(from, '"', end - from));
    if (quote == nullptr) break;
    const auto upTo = static_cast<std::size_t>(quote + 1 - from);
    std::memcpy(to, from, upTo);
    to += upTo;
    *to++ = '"';
    from = quote + 1;
  }
  std::memcpy(to, from, static_cast<std::size_t>(end - from));
  to += end - from;
  *to++ = '"';
  return to;
}

// A field in its written form at `to`, whose room needs no check; `from` may be read, and `to`
// written, up to pieceSize bytes past the field. Returns the end of what it wrote. Every byte
// of the output passes here: the copy and the look for special bytes are one step.
inline char* putFieldAt(char* to, const char* from, std::size_t size) {
  if (size == 0) return to;
  for (std::size_t at = 0;; at += pieceSize) {
    PieceBits special = copySpecial(from + at, to + at);
    const std::size_t left = size - at;
    if (left <= pieceSize) {
      if (left < pieceSize) special &= firstBytes(left);
      if (special != 0) return putQuotedAt(to, from, size);
      break;
    }
    if (special != 0) return putQuotedAt(to, from, size);
  }
  const std::string_view field(from, size);
  if (startsWithWhiteSpace(field) || field == "\\.") return putQuotedAt(to, from, size);
  return to + size;
}

}  // namespace

bool fieldNeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  return hasSpecialByte(field) || startsWithWhiteSpace(field);
}

void appendField(std::string& out, std::string_view field) {
  if (!fieldNeedsQuotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void CsvWriter::putQuoted(std::string_view field) {
  put('"');
  for (std::size_t start = 0; start < field.size();) {
    const auto quote = std::min(field.find('"', start), field.size());
    put(field.substr(start, quote - start));
    if (quote < field.size()) put("\"\"");
    start = quote + 1;
  }
  put('"');
}

void CsvWriter::putField(std::string_view field, bool first) {
  if (!first) put(',');
  if (fieldNeedsQuotes(field)) {
    putQuoted(field);
  } else {
    put(field);
  }
}

std::expected<void, std::string> CsvWriter::result() const {
  if (error_) return std::unexpected(*error_);
  return {};
}

std::expected<void, std::string> CsvWriter::writeRecord(std::span<const std::string_view> fields) {
  bool first = true;
  for (const std::string_view field : fields) {
    putField(field, first);
    first = false;
  }
  put('\n');
  return result();
}

std::expected<void, std::string> CsvWriter::writeRecord(const PackedRecord& record) {
  const std::size_t size = record.ends.empty() ? 0 : record.ends.back();
  // The most that the record can take: every byte a quote, doubled, every field in quotes,
  // the commas and the LF, and a store's reach past the end.
  const std::size_t most = 2 * size + 3 * record.ends.size() + 1 + pieceSize;
  std::size_t start = 0;
  if (error_ || most > bufferSize - used_) {
    // Near the end of the buffer: piece by piece, as a buffer fills and goes to the file.
    for (std::size_t i = 0; i < record.ends.size(); ++i) {
      putField(std::string_view(record.bytes + start, record.ends[i] - start), i == 0);
      start = record.ends[i];
    }
    put('\n');
    return result();
  }
  char* const begin = buffer_.get() + used_;
  char* to = begin;
  for (std::size_t i = 0; i < record.ends.size(); ++i) {
    if (i > 0) *to++ = ',';
    to = putFieldAt(to, record.bytes + start, record.ends[i] - start);
    start = record.ends[i];
  }
  *to++ = '\n';
  used_ += static_cast<std::size_t>(to - begin);
  return {};
}

std::expected<void, std::string> CsvWriter::flush() {
  if (!error_ && used_ > 0) writeBuffer();
  return result();
}

void CsvWriter::putSlow(std::string_view bytes) {
  while (!bytes.empty() && !error_) {
    const std::size_t room = bufferSize - used_;
    const std::size_t n = std::min(room, bytes.size());
    std::memcpy(buffer_.get() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
    if (used_ == bufferSize) writeBuffer();
  }
}

void CsvWriter::writeBuffer() {
  const auto written = file_.write(std::string_view(buffer_.get(), used_));
  if (!written) {
    error_ = written.error();
  } else if (*written < used_) {
    error_ = "short write";
  }
  used_ = 0;
}

}  // namespace brimvale
