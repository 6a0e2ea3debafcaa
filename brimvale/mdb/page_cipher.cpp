/*
 * Turns a password and a parsed encryption header into an object that decrypts pages in place.
 * unlockPages encodes the password and hands it to unlockBinary or unlockAgile, which hash it with
 * the header's salt, decrypt the header's verifier and return a cipher only when the hash of the
 * verifier matches. The cipher then keeps the derived hash or file key and mixes the page's number
 * into a key or vector on each decrypt call. Nothing carries over from one page to the next, so
 * pages may be decrypted in any order.
 */
#include "brimvale/mdb/page_cipher.h"

#include <algorithm>
#include <array>
#include <vector>

#include "brimvale/core/utf16.h"
#include "brimvale/mdb/rc4.h"
#include "brimvale/mdb/secret.h"

namespace brimvale::mdb {
namespace {

using crypto::Digest;
using crypto::Hash;

// Counted in UTF-16 units, not code points: a character outside the Basic Multilingual Plane takes
// two of them.
constexpr std::size_t mostPasswordUnits = 255;
constexpr std::uint32_t standardIterations = 50'000;

// The agile key encryptor's block keys: the verifier's input, its hash, the file's key.
constexpr std::array<std::uint8_t, 8> verifierInputBlock = {0xFE, 0xA7, 0xD2, 0x76,
                                                            0x3B, 0x4B, 0x9E, 0x79};
constexpr std::array<std::uint8_t, 8> verifierValueBlock = {0xD7, 0xAA, 0x0F, 0x6D,
                                                            0x30, 0x61, 0x34, 0x4E};
constexpr std::array<std::uint8_t, 8> keyValueBlock = {0x14, 0x6E, 0x0B, 0xE7,
                                                       0xAB, 0xAC, 0xD0, 0xD6};

const std::string wrongPassword = "The password is wrong.";

// The password as the verifier takes it: UTF-16LE, at most 255 characters. Wiped when it goes.
class PasswordBytes {
 public:
  explicit PasswordBytes(const std::string& password) {
    std::u16string units = utf8ToUtf16(password);
    if (units.size() > mostPasswordUnits) units.resize(mostPasswordUnits);
    // Reserved in full, 510 bytes at most, so that push_back never reallocates and leaves a copy
    // of the password's start in freed memory.
    bytes_.reserve(2 * units.size());
    for (const char16_t unit : units) {
      // Low byte first: the unit 0x0041 becomes 41 00.
      bytes_.push_back(static_cast<std::uint8_t>(unit));
      bytes_.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    wipe(units);
  }
  // Not copyable, so the destructor has just one buffer to wipe.
  PasswordBytes(const PasswordBytes&) = delete;
  PasswordBytes& operator=(const PasswordBytes&) = delete;
  ~PasswordBytes() { wipe(std::span(bytes_)); }
  // A view into this object, valid only while it lives.
  Bytes bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::array<std::uint8_t, 4> le32Array(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// The bytes that make a page's key: the header's key XOR the page's number.
std::array<std::uint8_t, 4> blockKey(std::uint32_t pageKey, std::uint32_t number) {
  // For example, key 0x12345678 and page 5 give 0x1234567D, stored as 7D 56 34 12. Pages::readRun
  // builds the RC4 key of an encoded database in the same way.
  return le32Array(pageKey ^ number);
}

// `bytes` cut or padded with `pad` to `size` (at most 64).
Digest fixedLength(Bytes bytes, std::size_t size, std::uint8_t pad) {
  Digest out;
  const auto to = out.writable(size);
  // The whole length is filled first and the input laid over it, so the pad stays only past the
  // input's end: 20 bytes brought to 32 keep 12 bytes of pad, while 20 brought to 16 keep none.
  std::fill(to.begin(), to.end(), pad);
  std::copy_n(bytes.begin(), std::min(bytes.size(), size), to.begin());
  return out;
}

// Gathers the differences of all positions instead of stopping at the first, so the time taken
// does not tell how many leading bytes matched.
bool sameBytes(Bytes a, Bytes b) {
  if (a.size() != b.size()) return false;
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

std::unexpected<Error> libraryFailure(const std::string& reason) {
  return fail("The database could not be decrypted: " + reason);
}

// RC4 CryptoAPI: each page's RC4 key is SHA-1 of the password's hash and the block key, cut to
// the key size; a 40-bit key is padded with zeros to 128 bits.
class Rc4CryptoApiPages final : public PageCipher {
 public:
  Rc4CryptoApiPages(Digest baseHash, std::size_t keyBytes, std::uint32_t pageKey)
      : baseHash_(std::move(baseHash)), keyBytes_(keyBytes), pageKey_(pageKey) {}

  // Also called by unlockBinary with a block of zeros, which yields the verifier's key; the page
  // key is not mixed in there.
  std::expected<Digest, std::string> key(Bytes block) const {
    auto hash = crypto::digest(Hash::sha1, {baseHash_.bytes(), block});
    if (!hash) return hash;
    // SHA-1 gives 20 bytes, so taking the first 5 to 16 stays in range. With 5, the result is
    // those 5 bytes and 11 zeros.
    return fixedLength(hash->bytes().first(keyBytes_), keyBytes_ == 5 ? 16 : keyBytes_, 0);
  }

  std::expected<void, std::string> decrypt(std::uint32_t number,
                                           std::span<std::uint8_t> page) const override {
    const auto block = blockKey(pageKey_, number);
    const auto pageKey = key(block);
    if (!pageKey) return std::unexpected(pageKey.error());
    // Each page has its own key and so starts a fresh key stream.
    rc4Apply(pageKey->bytes(), page);
    return {};
  }

 private:
  Digest baseHash_;
  std::size_t keyBytes_;
  std::uint32_t pageKey_;
};

// Standard AES and Access's non-compatible AES: AES-ECB, each page's key derived (as the
// CryptoAPI's CryptDeriveKey does) from the iterated password hash and the block key.
class AesEcbPages final : public PageCipher {
 public:
  AesEcbPages(Digest iteratedHash, std::size_t keyBytes, std::uint32_t pageKey)
      : iteratedHash_(std::move(iteratedHash)), keyBytes_(keyBytes), pageKey_(pageKey) {}

  std::expected<Digest, std::string> key(Bytes block) const {
    const auto finalHash = crypto::digest(Hash::sha1, {iteratedHash_.bytes(), block});
    if (!finalHash) return finalHash;
    std::array<std::uint8_t, 64> inner;
    std::array<std::uint8_t, 64> outer;
    inner.fill(0x36);
    outer.fill(0x5C);
    // The 20 hash bytes change only the start of each 64-byte block; the other 44 bytes keep their
    // fill value.
    for (std::size_t i = 0; i < finalHash->bytes().size(); ++i) {
      inner[i] ^= finalHash->bytes()[i];
      outer[i] ^= finalHash->bytes()[i];
    }
    const auto x1 = crypto::digest(Hash::sha1, {inner});
    const auto x2 = crypto::digest(Hash::sha1, {outer});
    // Wiped before the results are looked at, so that a failed digest leaves through the same
    // wipe.
    wipe(std::span(inner));
    wipe(std::span(outer));
    if (!x1 || !x2) return std::unexpected(!x1 ? x1.error() : x2.error());
    std::array<std::uint8_t, 40> both;
    std::copy(x1->bytes().begin(), x1->bytes().end(), both.begin());
    std::copy(x2->bytes().begin(), x2->bytes().end(), both.begin() + 20);
    // The two 20-byte hashes are used end to end: a 16-byte key comes from x1 alone, a 32-byte key
    // takes all of x1 and the first 12 bytes of x2.
    Digest result = fixedLength(both, keyBytes_, 0);
    wipe(std::span(both));
    return result;
  }

  std::expected<void, std::string> decrypt(std::uint32_t number,
                                           std::span<std::uint8_t> page) const override {
    const auto block = blockKey(pageKey_, number);
    const auto pageKey = key(block);
    if (!pageKey) return std::unexpected(pageKey.error());
    // ECB uses no vector, hence the empty argument; what sets pages apart is the key.
    return crypto::aesDecrypt(crypto::Chaining::ecb, pageKey->bytes(), {}, page);
  }

 private:
  Digest iteratedHash_;
  std::size_t keyBytes_;
  std::uint32_t pageKey_;
};

// Agile: AES-CBC with the file's key, each page's vector the hash of keyData's salt and the
// block key.
class AgilePages final : public PageCipher {
 public:
  AgilePages(Digest fileKey, AgileEncryption::Cipher keyData, std::uint32_t pageKey)
      : fileKey_(std::move(fileKey)), keyData_(std::move(keyData)), pageKey_(pageKey) {}

  std::expected<void, std::string> decrypt(std::uint32_t number,
                                           std::span<std::uint8_t> page) const override {
    const auto block = blockKey(pageKey_, number);
    const auto hash = crypto::digest(keyData_.hash, {keyData_.salt, block});
    if (!hash) return std::unexpected(hash.error());
    // The key is the same for every page here, so the vector alone carries the page's number. A
    // 20-byte hash is cut to the 16 bytes of an AES block.
    const Digest vector = fixedLength(hash->bytes(), 16, 0x36);
    return crypto::aesDecrypt(crypto::Chaining::cbc, fileKey_.bytes(), vector.bytes(), page);
  }

 private:
  Digest fileKey_;
  AgileEncryption::Cipher keyData_;
  std::uint32_t pageKey_;
};

// Builds the page cipher first and borrows its key derivation for the verifier, so that the check
// and the pages rest on the same hash.
Result<std::shared_ptr<const PageCipher>> unlockBinary(const BinaryEncryption& encryption,
                                                       std::uint32_t pageKey,
                                                       const PasswordBytes& password) {
  const auto base = crypto::digest(Hash::sha1, {encryption.salt, password.bytes()});
  if (!base) return libraryFailure(base.error());
  const auto zero = le32Array(0);
  // The verifier and its hash, decrypted with the key of block 0: RC4 runs on over both, AES-ECB
  // takes each on its own.
  std::array<std::uint8_t, 48> verifier{};
  std::copy(encryption.verifier.begin(), encryption.verifier.end(), verifier.begin());
  std::copy(encryption.verifierHash.begin(), encryption.verifierHash.end(), verifier.begin() + 16);
  // 36 bytes for RC4 and 48 for AES, which fills the array exactly; a longer verifierHash would
  // overrun it in the copy above.
  const std::size_t size = 16 + encryption.verifierHash.size();
  std::shared_ptr<const PageCipher> cipher;
  if (encryption.kind == BinaryEncryption::Kind::rc4CryptoApi) {
    auto pages = std::make_shared<Rc4CryptoApiPages>(*base, encryption.keyBytes, pageKey);
    const auto key = pages->key(zero);
    if (!key) return libraryFailure(key.error());
    rc4Apply(key->bytes(), std::span(verifier).first(size));
    cipher = std::move(pages);
  } else {
    // Both AES kinds share one class and differ only in this count.
    const std::uint32_t iterations =
        encryption.kind == BinaryEncryption::Kind::aesStandard ? standardIterations : 0;
    const auto hash = crypto::iterated(Hash::sha1, *base, iterations);
    if (!hash) return libraryFailure(hash.error());
    auto pages = std::make_shared<AesEcbPages>(*hash, encryption.keyBytes, pageKey);
    const auto key = pages->key(zero);
    if (!key) return libraryFailure(key.error());
    const auto decrypted = crypto::aesDecrypt(crypto::Chaining::ecb, key->bytes(), {},
                                              std::span(verifier).first(size));
    if (!decrypted) return libraryFailure(decrypted.error());
    cipher = std::move(pages);
  }
  const auto expected = crypto::digest(Hash::sha1, {std::span(verifier).first(16)});
  // Only the 20 bytes of a SHA-1 hash are compared. With AES the hash field is 32 bytes long, a
  // whole number of blocks, and its last 12 are ignored.
  const bool same = expected && sameBytes(expected->bytes(), std::span(verifier).subspan(16, 20));
  wipe(std::span(verifier));
  // Told apart from a mismatch, so that a failing library is not reported as a wrong password.
  if (!expected) return libraryFailure(expected.error());
  if (!same) return fail(wrongPassword, Failure::passwordWrong);
  return cipher;
}

// One of the key encryptor's keys: the iterated password hash with a block key, cut or padded
// with 0x36 to the key size.
std::expected<Digest, std::string> encryptorKey(const AgileEncryption::Cipher& cipher,
                                                const Digest& iteratedHash, Bytes block) {
  const auto finalHash = crypto::digest(cipher.hash, {iteratedHash.bytes(), block});
  if (!finalHash) return finalHash;
  // A 32-byte key from a 20-byte hash ends in 12 bytes of 0x36; a 16-byte key is the hash's first
  // 16.
  return fixedLength(finalHash->bytes(), cipher.keyBytes, 0x36);
}

// `encrypted` decrypted with the key of `block`, AES-CBC with the salt as the vector.
std::expected<std::vector<std::uint8_t>, std::string> decryptedWith(
    const AgileEncryption::Cipher& cipher, const Digest& iteratedHash, Bytes block,
    const std::vector<std::uint8_t>& encrypted) {
  const auto key = encryptorKey(cipher, iteratedHash, block);
  if (!key) return std::unexpected(key.error());
  const Digest vector = fixedLength(cipher.salt, 16, 0x36);
  // Decryption works in place and the header is const, so it runs on a copy. On success the plain
  // bytes pass to the caller, who has to wipe them.
  std::vector<std::uint8_t> bytes = encrypted;
  const auto decrypted =
      crypto::aesDecrypt(crypto::Chaining::cbc, key->bytes(), vector.bytes(), bytes);
  if (!decrypted) {
    wipe(std::span(bytes));
    return std::unexpected(decrypted.error());
  }
  return bytes;
}

// Derives three keys from one iterated hash: two open the verifier's input and its hash, and the
// third opens the file's key, which is touched only once the password has proved right.
Result<std::shared_ptr<const PageCipher>> unlockAgile(const AgileEncryption& encryption,
                                                      std::uint32_t pageKey,
                                                      const PasswordBytes& password) {
  const AgileEncryption::Cipher& cipher = encryption.password;
  const auto base = crypto::digest(cipher.hash, {cipher.salt, password.bytes()});
  if (!base) return libraryFailure(base.error());
  // The spins do not depend on the block key: one run serves the three keys.
  const auto hash = crypto::iterated(cipher.hash, *base, encryption.spinCount);
  if (!hash) return libraryFailure(hash.error());

  auto input = decryptedWith(cipher, *hash, verifierInputBlock, encryption.verifierHashInput);
  auto value = decryptedWith(cipher, *hash, verifierValueBlock, encryption.verifierHashValue);
  if (!input || !value) return libraryFailure(!input ? input.error() : value.error());
  // The input counts only as far as the salt's length, and the stored hash only as far as the
  // digest's; what follows is block padding. Both fields must be at least that long, since first()
  // does not check.
  const auto inputHash = crypto::digest(cipher.hash, {Bytes(*input).first(cipher.salt.size())});
  const std::size_t hashSize = crypto::digestSize(cipher.hash);
  const bool same = inputHash && sameBytes(inputHash->bytes(), Bytes(*value).first(hashSize));
  // The comparison above needs both buffers, so they are wiped after it and before either return
  // below.
  wipe(std::span(*input));
  wipe(std::span(*value));
  if (!inputHash) return libraryFailure(inputHash.error());
  if (!same) return fail(wrongPassword, Failure::passwordWrong);

  auto key = decryptedWith(cipher, *hash, keyValueBlock, encryption.keyValue);
  if (!key) return libraryFailure(key.error());
  // Cut to the key size of the pages' cipher, which is set apart from the password's cipher and
  // may differ from it.
  Digest fileKey = fixedLength(*key, encryption.keyData.keyBytes, 0);
  wipe(std::span(*key));
  // keyData is copied into the cipher, which therefore does not depend on the header staying
  // alive.
  return std::make_shared<AgilePages>(std::move(fileKey), encryption.keyData, pageKey);
}

}  // namespace

Result<std::shared_ptr<const PageCipher>> unlockPages(const OfficeEncryption& encryption,
                                                      std::uint32_t pageKey,
                                                      const std::optional<std::string>& password) {
  // Only an absent password stops here; an empty string is still put to the verifier.
  if (!password) {
    return fail("The database is encrypted with a password; give its password to read it.",
                Failure::passwordNeeded);
  }
  // Lives until the chosen unlock function has returned, and is wiped then whether or not it
  // succeeded.
  const PasswordBytes bytes(*password);
  if (const auto* binary = std::get_if<BinaryEncryption>(&encryption)) {
    return unlockBinary(*binary, pageKey, bytes);
  }
  return unlockAgile(std::get<AgileEncryption>(encryption), pageKey, bytes);
}

}  // namespace brimvale::mdb
