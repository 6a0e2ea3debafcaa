// Loads of up to eight bytes as one little-endian word, for the loops that look at text eight
// bytes at a time (the CSV writer's check for special bytes, the reader's ASCII runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brimvale {

inline std::uint64_t load64(const void* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

// The first 0 to 7 bytes at `bytes` as the low bytes of a word, the rest zero, without a call
// to memcpy: two loads that overlap in the middle.
inline std::uint64_t loadPartial(const void* bytes, std::size_t count) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  const auto load = [&](std::size_t from, auto width) {
    decltype(width) value;
    std::memcpy(&value, at + from, sizeof value);
    return std::uint64_t{value};
  };
  if (count >= 4) {
    return load(0, std::uint32_t{}) | load(count - 4, std::uint32_t{}) << (8 * (count - 4));
  }
  if (count >= 2) {
    return load(0, std::uint16_t{}) | load(count - 2, std::uint16_t{}) << (8 * (count - 2));
  }
  return count == 1 ? at[0] : 0;
}

}  // namespace brimvale
