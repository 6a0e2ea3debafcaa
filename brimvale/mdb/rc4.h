// RC4, the stream cipher with which Jet obscures its header and, in an encoded database, every
// page. It hides nothing from anyone; it is undone here only to read the file.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace brimvale::mdb {

// XORs `bytes` in place with the key stream of `key`.
void rc4Apply(std::span<const std::uint8_t> key, std::span<std::uint8_t> bytes);

}  // namespace brimvale::mdb
