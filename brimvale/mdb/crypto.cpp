// The cryptography that is the same whichever library does the work: the checks of AES's
// arguments, and the password hash's spins over the library's hash.
#include "brimvale/mdb/crypto.h"

#include <array>
#include <utility>

#include "brimvale/mdb/crypto_library.h"

namespace brimvale::mdb::crypto {
namespace {

// Checking here makes both libraries refuse the same arguments with the same words. Empty data
// passes, and ECB accepts an `iv` of any size.
std::expected<void, std::string> aes(bool decrypt, Chaining chaining, Bytes key, Bytes iv,
                                     std::span<std::uint8_t> data) {
  if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
    return std::unexpected("an AES key has 16, 24 or 32 bytes");
  }
  if (data.size() % 16 != 0) return std::unexpected("AES works on whole 16-byte blocks");
  if (chaining == Chaining::cbc && iv.size() != 16) {
    return std::unexpected("AES-CBC needs a 16-byte initialisation vector");
  }
  return library::aes(decrypt, chaining, key, iv, data);
}

}  // namespace

// A count of 0 gives `start` back unchanged, though the hash is still opened and can still fail.
std::expected<Digest, std::string> iterated(Hash hash, const Digest& start, std::uint32_t count) {
  const auto spinHash = library::SpinHash::open(hash);
  if (!spinHash) return std::unexpected(spinHash.error());
  Digest result = start;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Shifts fix the byte order whatever the machine's own: 258 becomes 02 01 00 00.
    const std::array<std::uint8_t, 4> counter = {
        static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
        static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 24)};
    // The output needs its own buffer, since `result` is being read as input during the same call.
    // Its size is set by writable(), so after one spin the result has the hash's digest size even
    // if `start` had another.
    Digest next;
    auto hashed = (*spinHash)->hash({counter, result.bytes()}, next.writable(digestSize(hash)));
    if (!hashed) return std::unexpected(std::move(hashed.error()));
    result = next;
  }
  return result;
}

std::expected<void, std::string> aesDecrypt(Chaining chaining, Bytes key, Bytes iv,
                                            std::span<std::uint8_t> data) {
  return aes(true, chaining, key, iv, data);
}

std::expected<void, std::string> aesEncrypt(Chaining chaining, Bytes key, Bytes iv,
                                            std::span<std::uint8_t> data) {
  return aes(false, chaining, key, iv, data);
}

}  // namespace brimvale::mdb::crypto
