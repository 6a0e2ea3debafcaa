// Little-endian integers at offsets of a page or row. Callers check the bounds first; these
// only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brimvale::mdb {

using Bytes = std::span<const std::uint8_t>;

inline std::uint16_t le16(Bytes bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline std::uint32_t le24(Bytes bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) |
         (std::uint32_t{bytes[at + 2]} << 16);
}

inline std::uint32_t le32(Bytes bytes, std::size_t at) {
  return le24(bytes, at) | (std::uint32_t{bytes[at + 3]} << 24);
}

inline std::uint64_t le64(Bytes bytes, std::size_t at) {
  return std::uint64_t{le32(bytes, at)} | (std::uint64_t{le32(bytes, at + 4)} << 32);
}

// Whether `size` bytes from `at` lie within `bytes`, without overflow.
inline bool fits(Bytes bytes, std::size_t at, std::size_t size) {
  return at <= bytes.size() && size <= bytes.size() - at;
}

// A row's place: its page, and its number in that page's row table. Stored as one 32-bit
// word with the row in the low byte.
struct RowPointer {
  std::uint32_t page = 0;
  std::uint8_t row = 0;

  static RowPointer fromWord(std::uint32_t word) {
    return RowPointer{.page = word >> 8, .row = static_cast<std::uint8_t>(word & 0xFF)};
  }
  friend bool operator==(const RowPointer&, const RowPointer&) = default;
};

}  // namespace brimvale::mdb
