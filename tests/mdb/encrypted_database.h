// Databases encrypted here the way Access 2007 and later encrypt them, each kind from its layout
// in the MS-OFFCRYPTO documentation, written apart from the reader's own code: standard AES, of
// which no public sample exists, is read too, and headers can be made to order for the bounds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/mdb/crypto.h"
#include "brimvale/mdb/rc4.h"
#include "tests/mdb/database_edit.h"

namespace testing_support {

// Turns a plain database, held as a string of 4096-byte pages, into an encrypted one under a known
// password. encryptedDatabase puts a page key in the header, derives keys from password and salt,
// writes the encryption structure into page 0 and encrypts each whole page from page 1 on. The
// agile kind takes its own path and returns early; the RC4 and other AES kinds share the rest,
// differing in key derivation, cipher and header fields. Salts, verifiers and the file key come
// from fixed patterns, so the same arguments give the same bytes.
enum class Encryption { rc4Base40, rc4Strong128, aesStandard128, aesNonstandard256, agile };

inline std::string encryptionName(Encryption kind) {
  switch (kind) {
    case Encryption::rc4Base40:
      return "rc4Base40";
    case Encryption::rc4Strong128:
      return "rc4Strong128";
    case Encryption::aesStandard128:
      return "aesStandard128";
    case Encryption::aesNonstandard256:
      return "aesNonstandard256";
    case Encryption::agile:
      break;
  }
  // Agile is returned here rather than in its case, so every path out of the switch returns a
  // name.
  return "agile";
}

namespace encryption_detail {

using brimvale::mdb::Bytes;
namespace crypto = brimvale::mdb::crypto;

inline Bytes bytesOf(std::string_view text) {
  return Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

inline std::string le16Bytes(std::uint16_t value) {
  // Low byte first: 0x0102 becomes 02 01.
  return {static_cast<char>(value), static_cast<char>(value >> 8)};
}

inline std::string utf16le(std::string_view ascii) {
  std::string out;
  // A zero high byte after each character is right for ASCII only. No terminator is added; the
  // password is hashed without one.
  for (const char c : ascii) out += {c, '\0'};
  return out;
}

// Sixteen bytes that differ from one use to the next.
inline std::string pattern(std::uint8_t seed, std::size_t size = 16) {
  std::string out;
  // The cast keeps the low byte: seed 11 gives 11, 48, 85 and so on, and the eighth, 270, wraps to
  // 14. As 37 is odd, no byte repeats within 256.
  for (std::size_t i = 0; i < size; ++i) out += static_cast<char>(seed + 37 * i);
  return out;
}

// Returns the raw digest as a string, so that it can be a part of the next hash. Callers must pass
// one or two parts; with any other count the parts are not hashed.
inline std::string hash(crypto::Hash kind, std::initializer_list<std::string_view> parts) {
  const auto d = [&] {
    switch (parts.size()) {
      case 1:
        return crypto::digest(kind, {bytesOf(parts.begin()[0])});
      case 2:
        return crypto::digest(kind, {bytesOf(parts.begin()[0]), bytesOf(parts.begin()[1])});
      default:
        return crypto::digest(kind, {});
    }
  }();
  return std::string(reinterpret_cast<const char*>(d.value().bytes().data()), d->bytes().size());
}

// Each round hashes the round number first, then the previous hash; the order matters. A count of
// 0 returns the start unchanged, which the kinds without iteration rely on.
inline std::string spun(crypto::Hash kind, const std::string& start, std::uint32_t count) {
  std::string h = start;
  for (std::uint32_t i = 0; i < count; ++i) h = hash(kind, {le32Bytes(i), h});
  return h;
}

// Cuts or pads at the end: a 64-byte SHA-512 hash cut to a 32-byte key, or a 20-byte SHA-1 hash
// given 12 bytes of padding to fill two AES blocks.
inline std::string fitted(std::string bytes, std::size_t size, char pad) {
  bytes.resize(size, pad);
  return bytes;
}

// Encrypts in place and adds no padding, so the data must already be whole 16-byte blocks.
inline void aesEncrypt(crypto::Chaining chaining, const std::string& key, const std::string& iv,
                       std::string& data) {
  crypto::aesEncrypt(chaining, bytesOf(key), bytesOf(iv), writable(data)).value();
}

inline std::string base64(std::string_view bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Going through uint8_t keeps bytes of 0x80 and above from sign-extending into the rest of the
    // group. The single byte 4D makes the group 4D0000, whose sextets 19 and 16 give "TQ", then
    // "==".
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace encryption_detail

// The encryption structure written into page 0 at 0x299: its length, then the bytes.
inline void setEncryptionInfo(std::string& database, std::string_view info) {
  // The length field has 16 bits.
  database.replace(0x299, 2, encryption_detail::le16Bytes(static_cast<std::uint16_t>(info.size())));
  // Replaces as many bytes as it writes, so later pages keep their offsets. Page 0 has room for
  // 3429 bytes from here; a longer structure would run into page 1.
  database.replace(0x29B, info.size(), info);
}

// The agile descriptor of Access 2010 and later, with the attributes given.
struct AgileDescriptor {
  std::uint32_t spinCount = 100000;
  // Only describes the file: encryptedDatabase hashes with SHA-512 whatever stands here. Any other
  // name makes xml() give SHA-1's digest size.
  std::string hashAlgorithm = "SHA512";
  // Both salts are raw bytes, encoded by xml(). This one goes into each page's vector;
  // passwordSalt goes into the password hash and is itself the vector for the three encrypted
  // values.
  std::string keyDataSalt;
  std::string passwordSalt;
  // These three must hold ciphertext by the time xml() is called, as it only encodes them.
  std::string encryptedVerifierHashInput;
  std::string encryptedVerifierHashValue;
  std::string encryptedKeyValue;

  std::string xml() const {
    using encryption_detail::base64;
    const std::string cipher =
        "blockSize=\"16\" keyBits=\"256\" hashSize=\"" +
        std::to_string(brimvale::mdb::crypto::digestSize(hashAlgorithm == "SHA512"
                                                             ? brimvale::mdb::crypto::Hash::sha512
                                                             : brimvale::mdb::crypto::Hash::sha1)) +
        "\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"" +
        hashAlgorithm + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
           "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
           "<keyData saltSize=\"" +
           std::to_string(keyDataSalt.size()) + "\" " + cipher + " saltValue=\"" +
           base64(keyDataSalt) +
           "\"/><keyEncryptors><keyEncryptor "
           "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
           "<p:encryptedKey spinCount=\"" +
           std::to_string(spinCount) + "\" saltSize=\"" + std::to_string(passwordSalt.size()) +
           "\" " + cipher + " saltValue=\"" + base64(passwordSalt) +
           "\" encryptedVerifierHashInput=\"" + base64(encryptedVerifierHashInput) +
           "\" encryptedVerifierHashValue=\"" + base64(encryptedVerifierHashValue) +
           "\" encryptedKeyValue=\"" + base64(encryptedKeyValue) +
           "\"/></keyEncryptor></keyEncryptors></encryption>";
  }

  // Version 4.4, the reserved word, the descriptor.
  std::string info() const { return std::string("\4\0\4\0\x40\0\0\0", 8) + xml(); }
};

// `accdb` (a plain Access 2007 or later database) encrypted with `password` (ASCII), as Access
// leaves it: the header's page key set, the encryption structure in page 0, every other page
// encrypted with a key or vector from the file's key and the page's number.
inline std::string encryptedDatabase(std::string accdb, Encryption kind, std::string_view password,
                                     std::uint32_t spinCount = 1000) {
  using namespace encryption_detail;
  using crypto::Chaining;
  using crypto::Hash;
  constexpr std::uint32_t pageKey = 0x6B39DAC7;
  constexpr std::size_t pageSize = 4096;
  setHeaderBytes(accdb, 0x3E, le32Bytes(pageKey));
  const std::string pw = utf16le(password);
  // Ties a page's key or vector to its number: page 1 gives 0x6B39DAC6.
  const auto block = [&](std::uint32_t page) { return le32Bytes(pageKey ^ page); };

  if (kind == Encryption::agile) {
    AgileDescriptor descriptor;
    descriptor.spinCount = spinCount;
    descriptor.keyDataSalt = pattern(11);
    descriptor.passwordSalt = pattern(23);
    const std::string iterated =
        spun(Hash::sha512, hash(Hash::sha512, {descriptor.passwordSalt, pw}), spinCount);
    // The three block keys turn one iterated hash into three separate keys. SHA-512 gives 64
    // bytes, so this always cuts and the pad byte is not used.
    const auto keyFor = [&](std::string_view blockKey) {
      return fitted(hash(Hash::sha512, {iterated, blockKey}), 32, '\x36');
    };
    const std::string input = pattern(31);
    std::string hashValue = hash(Hash::sha512, {input});
    // Pages are encrypted with this key itself; the password protects only its copy in the
    // descriptor.
    const std::string fileKey = pattern(47, 32);
    // The plain values go in first and are then encrypted in place, which must be done before
    // info() is called.
    descriptor.encryptedVerifierHashInput = input;
    descriptor.encryptedVerifierHashValue = hashValue;
    descriptor.encryptedKeyValue = fileKey;
    aesEncrypt(Chaining::cbc, keyFor("\xFE\xA7\xD2\x76\x3B\x4B\x9E\x79"), descriptor.passwordSalt,
               descriptor.encryptedVerifierHashInput);
    aesEncrypt(Chaining::cbc, keyFor("\xD7\xAA\x0F\x6D\x30\x61\x34\x4E"), descriptor.passwordSalt,
               descriptor.encryptedVerifierHashValue);
    aesEncrypt(Chaining::cbc, keyFor("\x14\x6E\x0B\xE7\xAB\xAC\xD0\xD6"), descriptor.passwordSalt,
               descriptor.encryptedKeyValue);
    setEncryptionInfo(accdb, descriptor.info());
    // Page 0 stays plain, since it holds what a reader needs to derive the keys. A partial page at
    // the end is left as it is.
    for (std::size_t page = 1; (page + 1) * pageSize <= accdb.size(); ++page) {
      std::string bytes = accdb.substr(page * pageSize, pageSize);
      // The page's block in the hash gives pages with the same content different ciphertext.
      const std::string iv = fitted(
          hash(Hash::sha512, {descriptor.keyDataSalt, block(static_cast<std::uint32_t>(page))}), 16,
          '\x36');
      aesEncrypt(Chaining::cbc, fileKey, iv, bytes);
      accdb.replace(page * pageSize, pageSize, bytes);
    }
    return accdb;
  }

  const bool rc4 = kind == Encryption::rc4Base40 || kind == Encryption::rc4Strong128;
  const std::size_t keyBytes = kind == Encryption::rc4Base40           ? 5
                               : kind == Encryption::aesNonstandard256 ? 32
                                                                       : 16;
  const std::string salt = pattern(5);
  const std::string base = hash(Hash::sha1, {salt, pw});
  // The spinCount argument serves only the agile kind. With 0 rounds this equals base.
  const std::string iterated =
      spun(Hash::sha1, base, kind == Encryption::aesStandard128 ? 50000 : 0);
  // RC4: SHA-1 of the hash and the block, cut to the key, a 40-bit key padded to 128 bits; AES:
  // CryptDeriveKey's two hashes of the final hash XOR 0x36 and 0x5C.
  const auto keyFor = [&](std::string_view blockKey) {
    if (rc4)
      return fitted(hash(Hash::sha1, {base, blockKey}).substr(0, keyBytes),
                    keyBytes == 5 ? 16 : keyBytes, '\0');
    // The block is hashed in after the iteration, so the 50000 rounds run once for the file and
    // not once for each page.
    const std::string finalHash = hash(Hash::sha1, {iterated, blockKey});
    std::string inner(64, '\x36');
    std::string outer(64, '\x5C');
    // The hash changes the first 20 of the 64 bytes; the other 44 keep the pad value.
    for (std::size_t i = 0; i < finalHash.size(); ++i) {
      inner[i] ^= finalHash[i];
      outer[i] ^= finalHash[i];
    }
    // The two hashes make 40 bytes: a 16-byte key lies within the first, while a 32-byte key takes
    // 12 bytes from the second.
    return (hash(Hash::sha1, {inner}) + hash(Hash::sha1, {outer})).substr(0, keyBytes);
  };
  const std::string verifier = pattern(17);
  // RC4 takes any length, so the hash keeps its 20 bytes, 36 in all; AES needs whole blocks, so it
  // grows to 32, 48 in all.
  std::string verification = verifier + fitted(hash(Hash::sha1, {verifier}), rc4 ? 20 : 32, '\0');
  // The verifier uses block 0 itself, not page 0's block, which would be the page key.
  const std::string key0 = keyFor(le32Bytes(0));
  if (rc4) {
    // Verifier and hash go through in one call because the hash continues the key stream at byte
    // 16; a second call would start the stream again.
    brimvale::mdb::rc4Apply(bytesOf(key0), writable(verification));
  } else {
    aesEncrypt(Chaining::ecb, key0, {}, verification);
  }
  const std::uint32_t flags = kind == Encryption::aesStandard128 ? 0x24 : 0x04;
  const std::uint32_t algorithm = rc4 ? 0x6801 : keyBytes == 16 ? 0x660E : 0x6610;
  // The 40-bit file names no key size: the provider's name ("Base") gives it.
  const std::uint32_t keyBits = kind == Encryption::rc4Base40 ? 0 : keyBytes * 8;
  const std::string provider =
      utf16le(kind == Encryption::rc4Base40 ? "Microsoft Base Cryptographic Provider v1.0"
                                            : "Microsoft Enhanced RSA and AES Cryptographic "
                                              "Provider") +
      std::string(2, '\0');
  // Eight 32-bit fields, then the provider's name, which ends with the header and so needs no
  // length of its own.
  const std::string header = le32Bytes(flags) + le32Bytes(0) + le32Bytes(algorithm) +
                             le32Bytes(0x8004) + le32Bytes(keyBits) + le32Bytes(rc4 ? 1 : 0x18) +
                             le32Bytes(0) + le32Bytes(0) + provider;
  // The flags stand both before the header and in it, and must agree. The hash length is given as
  // 20 even for AES, where 32 encrypted bytes follow.
  const std::string info = std::string("\4\0\2\0", 4) + le32Bytes(flags) +
                           le32Bytes(static_cast<std::uint32_t>(header.size())) + header +
                           le32Bytes(16) + salt + verification.substr(0, 16) + le32Bytes(20) +
                           verification.substr(16);
  setEncryptionInfo(accdb, info);
  for (std::size_t page = 1; (page + 1) * pageSize <= accdb.size(); ++page) {
    std::string bytes = accdb.substr(page * pageSize, pageSize);
    // Unlike the agile kind, which varies the vector, these kinds derive a new key for each page.
    const std::string key = keyFor(block(static_cast<std::uint32_t>(page)));
    if (rc4) {
      brimvale::mdb::rc4Apply(bytesOf(key), writable(bytes));
    } else {
      aesEncrypt(Chaining::ecb, key, {}, bytes);
    }
    accdb.replace(page * pageSize, pageSize, bytes);
  }
  return accdb;
}

}  // namespace testing_support
