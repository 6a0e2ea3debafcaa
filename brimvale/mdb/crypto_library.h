// What each library's file (crypto_openssl.cpp, crypto_cng.cpp) gives crypto.cpp, which holds
// what is the same whichever library it is: the checks of AES's arguments and the spins of the
// password hash.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/crypto.h"

namespace brimvale::mdb::crypto::library {

// The hash that the spins run through, set up once for all of them: setting one up costs more
// than hashing the few bytes of a spin.
class SpinHash {
 public:
  // Fails where the library cannot set the hash up, with its reason.
  static std::expected<std::unique_ptr<SpinHash>, std::string> open(Hash hash);

  virtual ~SpinHash() = default;

  // The hash of `parts`, one after the other, into `out` (the hash's digestSize bytes). Fails
  // only where the library does, with its reason.
  virtual std::expected<void, std::string> hash(std::initializer_list<Bytes> parts,
                                                std::span<std::uint8_t> out) = 0;
};

// AES over `data` in place, its arguments checked by crypto.cpp: a key of 16, 24 or 32 bytes,
// whole 16-byte blocks, and for CBC a 16-byte `iv`.
std::expected<void, std::string> aes(bool decrypt, Chaining chaining, Bytes key, Bytes iv,
                                     std::span<std::uint8_t> data);

}  // namespace brimvale::mdb::crypto::library
