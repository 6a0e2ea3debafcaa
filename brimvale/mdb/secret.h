// Secrets (a password, a key, a hash on the way to one) are wiped from memory once used, so that
// they do not linger in freed buffers.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace brimvale::mdb {

// Zeroes the bytes in a way the compiler does not drop as a dead store.
inline void wipe(void* bytes, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

template <typename T, std::size_t N>
void wipe(std::span<T, N> items) {
  wipe(items.data(), items.size_bytes());
}

template <typename Char>
void wipe(std::basic_string<Char>& text) {
  wipe(text.data(), text.size() * sizeof(Char));
  text.clear();
}

}  // namespace brimvale::mdb
