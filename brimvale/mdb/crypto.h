// The cryptography that reading an encrypted database takes, from the platform's library made
// for it: OpenSSL's libcrypto on Linux (crypto_openssl.cpp), CNG on Windows (crypto_cng.cpp);
// the build compiles one of the two, and crypto.cpp what is the same on both. RC4 stays our
// own (rc4.h): OpenSSL 3 offers it only in its legacy provider.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>

#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/secret.h"

namespace brimvale::mdb::crypto {

enum class Hash : std::uint8_t { sha1, sha256, sha384, sha512 };

constexpr std::size_t digestSize(Hash hash) {
  switch (hash) {
    case Hash::sha1:
      return 20;
    case Hash::sha256:
      return 32;
    case Hash::sha384:
      return 48;
    case Hash::sha512:
      break;
  }
  return 64;
}

// A hash value (a key is made of one): wiped when it goes.
class Digest {
 public:
  Digest() = default;
  Digest(const Digest&) = default;
  Digest& operator=(const Digest&) = default;
  ~Digest() { wipe(std::span(bytes_)); }

  Bytes bytes() const { return Bytes(bytes_).first(size_); }
  std::span<std::uint8_t> writable(std::size_t size) {
    size_ = size;
    return std::span(bytes_).first(size);
  }

 private:
  std::array<std::uint8_t, 64> bytes_{};
  std::size_t size_ = 0;
};

// The name of the library in use, for messages: "OpenSSL" or "CNG".
std::string_view libraryName();

// The hash of `parts`, one after the other. Fails only where the library does, with its reason.
std::expected<Digest, std::string> digest(Hash hash, std::initializer_list<Bytes> parts);

// `start` hashed `count` times more, each time after a 32-bit little-endian counter from 0:
// H(i + H), the password hash's iterations ("spins") of the MS-OFFCRYPTO documentation. One
// function, so that the library's hash stays set up over the loop.
std::expected<Digest, std::string> iterated(Hash hash, const Digest& start, std::uint32_t count);

enum class Chaining : std::uint8_t { ecb, cbc };

// Decrypts `data`, whole 16-byte blocks, in place with AES and a key of 16, 24 or 32 bytes;
// `iv` (16 bytes) for CBC, unused for ECB. No padding is taken off.
std::expected<void, std::string> aesDecrypt(Chaining chaining, Bytes key, Bytes iv,
                                            std::span<std::uint8_t> data);

// The other way, for the tests that make encrypted databases.
std::expected<void, std::string> aesEncrypt(Chaining chaining, Bytes key, Bytes iv,
                                            std::span<std::uint8_t> data);

}  // namespace brimvale::mdb::crypto
