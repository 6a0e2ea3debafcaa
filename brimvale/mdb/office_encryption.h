// The encryption header of an Access 2007 and later database encrypted with a password: page 0
// holds, from offset 0x299, its length and then a structure of the MS-OFFCRYPTO
// documentation's formats. Reading it takes no password; every size and count in it is
// bounded here, before anything is derived from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "brimvale/core/error.h"
#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/crypto.h"

namespace brimvale::mdb {

// What a hostile header may ask for at most. A spin count costs one hash each (SHA-512 at
// most): Access writes 100,000; the MS-OFFCRYPTO documentation allows up to 10,000,000, which
// would cost a crafted file far more than a few seconds.
inline constexpr std::uint32_t maxSpinCount = 1'000'000;
inline constexpr std::size_t maxSaltSize = 64;
inline constexpr std::size_t maxDescriptorSize = 64 * 1024;

// RC4 CryptoAPI, standard AES (ECMA-376) and Access's non-compatible AES: the binary header
// and verifier of versions 2.2, 3.2 and 4.2.
struct BinaryEncryption {
  enum class Kind : std::uint8_t {
    rc4CryptoApi,    // RC4 with a key of 40 to 128 bits from SHA-1
    aesStandard,     // AES-ECB, key from 50,000 SHA-1 iterations
    aesNonstandard,  // the same without the AES flag, and with no iterations
  };
  Kind kind = Kind::rc4CryptoApi;
  std::size_t keyBytes = 0;  // 5 to 16 for RC4, 16, 24 or 32 for AES
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 16> verifier{};  // encrypted
  std::vector<std::uint8_t> verifierHash;   // encrypted: 20 bytes for RC4, 32 for AES
};

// Agile encryption (version 4.4), described by an XML descriptor.
struct AgileEncryption {
  struct Cipher {
    crypto::Hash hash = crypto::Hash::sha1;
    std::size_t keyBytes = 0;  // 16, 24 or 32: AES-CBC
    std::vector<std::uint8_t> salt;
  };
  Cipher keyData;   // the pages: the key, and the salt of each page's vector
  Cipher password;  // the key encryptor of the password
  std::uint32_t spinCount = 0;
  std::vector<std::uint8_t> verifierHashInput;  // encrypted, each
  std::vector<std::uint8_t> verifierHashValue;
  std::vector<std::uint8_t> keyValue;
};

using OfficeEncryption = std::variant<BinaryEncryption, AgileEncryption>;

// "The database's encryption header is damaged (what). ..." and "The database is encrypted in
// a way that this program cannot read (what). ...", of their kinds.
Error encryptionDamaged(std::string_view what);
Error encryptionUnsupported(std::string_view what);

// The encryption header of `page0` (the whole first page). Fails with unsupported for a kind
// of encryption that this reader does not know, damaged for a header that holds no structure
// of its kind or asks for more than the bounds above.
Result<OfficeEncryption> readOfficeEncryption(Bytes page0);

// The agile descriptor alone (the XML after the version and its reserved word).
Result<AgileEncryption> readAgileDescriptor(std::string_view xml);

}  // namespace brimvale::mdb
