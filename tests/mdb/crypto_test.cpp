// The cryptography library behind the reader (OpenSSL's libcrypto on Linux, CNG on Windows,
// tested under wine): the published test vectors of each hash and of AES in both chainings;
// and those of our own RC4.
#include "brimvale/mdb/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brimvale/mdb/rc4.h"

using namespace brimvale::mdb;

namespace {

// Checks hashing, iterated hashing, AES and RC4 against fixed vectors written as hexadecimal text.
// Vectors go through hex into bytes, and results come back through hexOf, so a mismatch prints as
// readable digits. AES and RC4 change their buffer in place, so a test runs one direction,
// compares, then runs the other on the same buffer and must arrive where it began. The hashing
// tests check that a call succeeded before they read its digest. A lone last digit in a vector
// would be dropped by hex, which reads whole pairs only.
std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Writes the high half of each byte first, in lowercase: 0xA9 gives digits[10] and digits[9],
// "a9". The expected vectors are compared as strings, so an uppercase digit in one of them would
// fail its test.
std::string hexOf(Bytes bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// The result is a view of the characters, not a copy, so they must outlive it. String literals do.
Bytes text(std::string_view ascii) {
  return Bytes(reinterpret_cast<const std::uint8_t*>(ascii.data()), ascii.size());
}

TEST(Crypto, HashesGiveTheirTestVectors) {
  const struct {
    crypto::Hash hash;
    // Expected digest of the three bytes "abc", also used to name the case in a failure.
    const char* abc;
    // Expected digest of no input at all.
    const char* empty;
  } cases[] = {
      {crypto::Hash::sha1, "a9993e364706816aba3e25717850c26c9cd0d89d",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {crypto::Hash::sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {crypto::Hash::sha384,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c"
       "825a7",
       "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f1489"
       "8b95b"},
      {crypto::Hash::sha512,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3f"
       "eebbd454d4423643ce80e2a9ac94fa54ca49f",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877"
       "eec2f63b931bd47417a81a538327af927da3e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abc);
    const auto whole = crypto::digest(c.hash, {text("abc")});
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(hexOf(whole->bytes()), c.abc);
    // Ties digestSize to what digest really returns: SHA-1's 40 hex digits are 20 bytes, SHA-512's
    // 128 are 64.
    EXPECT_EQ(whole->bytes().size(), crypto::digestSize(c.hash));
    // The parts are hashed one after the other, an empty one included.
    const auto parts = crypto::digest(c.hash, {text("a"), text(""), text("bc")});
    ASSERT_TRUE(parts) << parts.error();
    EXPECT_EQ(hexOf(parts->bytes()), c.abc);
    // A list without parts is valid input and hashes as the empty message; it is not an error.
    const auto empty = crypto::digest(c.hash, {});
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(hexOf(empty->bytes()), c.empty);
  }
}

// The spins are H(i + H) with a little-endian counter: the same as hashing step by step.
TEST(Crypto, IteratedIsTheHashOfCounterAndHashRepeated) {
  for (const auto hash : {crypto::Hash::sha1, crypto::Hash::sha512}) {
    // The length 4 has to be given: a view made from the literal alone would end at its first zero
    // byte and hold just "p".
    const auto start = crypto::digest(hash, {text("salt"), text(std::string_view("p\0w\0", 4))});
    ASSERT_TRUE(start);
    crypto::Digest byHand = *start;
    // 300 rounds take the counter past 255, so its second byte is tested too.
    for (std::uint32_t i = 0; i < 300; ++i) {
      // Low byte first: i = 299 is 0x012B and gives 2B 01 00 00. The upper two bytes can stay zero
      // as long as the loop ends below 65536.
      const std::uint8_t counter[4] = {static_cast<std::uint8_t>(i),
                                       static_cast<std::uint8_t>(i >> 8), 0, 0};
      // The counter comes before the previous hash; swapping the two parts would give another
      // digest from the first round on.
      const auto next = crypto::digest(hash, {counter, byHand.bytes()});
      ASSERT_TRUE(next);
      byHand = *next;
    }
    const auto spun = crypto::iterated(hash, *start, 300);
    ASSERT_TRUE(spun) << spun.error();
    EXPECT_EQ(hexOf(spun->bytes()), hexOf(byHand.bytes()));
    // With no rounds to run, the starting hash must come back unchanged.
    const auto none = crypto::iterated(hash, *start, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(hexOf(none->bytes()), hexOf(start->bytes()));
  }
}

// FIPS-197 appendix C (ECB, one block per key size) and SP 800-38A F.2 (CBC, two blocks).
TEST(Crypto, AesGivesItsTestVectors) {
  const struct {
    crypto::Chaining chaining;
    const char* key;
    // Empty in the ECB cases, where no block depends on the one before it; 16 bytes, one AES
    // block, in the CBC cases.
    const char* iv;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {crypto::Chaining::ecb, "000102030405060708090a0b0c0d0e0f", "",
       "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {crypto::Chaining::ecb, "000102030405060708090a0b0c0d0e0f1011121314151617", "",
       "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {crypto::Chaining::ecb, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "", "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
      {crypto::Chaining::cbc, "2b7e151628aed2a6abf7158809cf4f3c",
       "000102030405060708090a0b0c0d0e0f",
       "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
      {crypto::Chaining::cbc, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "000102030405060708090a0b0c0d0e0f",
       "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cipher);
    const auto key = hex(c.key);
    const auto iv = hex(c.iv);
    // Not const, because aesDecrypt overwrites the ciphertext with the plaintext.
    auto data = hex(c.cipher);
    const auto decrypted = crypto::aesDecrypt(c.chaining, key, iv, data);
    ASSERT_TRUE(decrypted) << decrypted.error();
    EXPECT_EQ(hexOf(data), c.plain);
    // Encrypts what the decryption left in data, so a wrong decryption makes this half of the case
    // fail as well.
    const auto encrypted = crypto::aesEncrypt(c.chaining, key, iv, data);
    ASSERT_TRUE(encrypted) << encrypted.error();
    EXPECT_EQ(hexOf(data), c.cipher);
  }
}

TEST(Crypto, AesRefusesWhatItCannotTake) {
  const auto key16 = hex("000102030405060708090a0b0c0d0e0f");
  std::vector<std::uint8_t> block(16);
  // 20 bytes are one AES block of 16 and 4 bytes over.
  std::vector<std::uint8_t> partBlock(20);
  // The key has 5 bytes, while AES takes 16, 24 or 32.
  EXPECT_FALSE(crypto::aesDecrypt(crypto::Chaining::ecb, hex("0001020304"), {}, block));
  EXPECT_FALSE(crypto::aesDecrypt(crypto::Chaining::ecb, key16, {}, partBlock));
  // Here the key and the data fit, and only the initialization vector, 2 bytes in place of 16, is
  // wrong.
  EXPECT_FALSE(crypto::aesDecrypt(crypto::Chaining::cbc, key16, hex("0001"), block));
  // No data is zero whole blocks, which counts as success and not as a part block.
  EXPECT_TRUE(crypto::aesDecrypt(crypto::Chaining::ecb, key16, {}, {}));
}

// RFC 6229 (the first 32 bytes of the key stream of a 40-bit and a 128-bit key) and the three
// classic examples of text encrypted under a short key.
TEST(Rc4, GivesItsTestVectors) {
  const struct {
    std::vector<std::uint8_t> key;
    // Zeros in the first two cases: RC4 XORs the data with its key stream, so encrypting zeros
    // yields the key stream itself.
    std::vector<std::uint8_t> plain;
    const char* cipher;
  } cases[] = {
      {hex("0102030405"), std::vector<std::uint8_t>(32),
       "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
      {hex("0102030405060708090a0b0c0d0e0f10"), std::vector<std::uint8_t>(32),
       "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
      {hex("4b6579"), hex("506c61696e74657874"), "bbf316e8d940af0ad3"},
      {hex("57696b69"), hex("7065646961"), "1021bf0420"},
      {hex("536563726574"), hex("41747461636b206174206461776e"), "45a01f645fc35b383552544b9bf5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cipher);
    // A copy, since rc4Apply works in place and the plaintext is needed again for the last
    // comparison.
    auto data = c.plain;
    rc4Apply(c.key, data);
    EXPECT_EQ(hexOf(data), c.cipher);
    // Each call starts the key stream afresh from the key, so a second one undoes the first. Under
    // the key 4b6579 the first stream byte is EB: 50 becomes BB, and BB becomes 50 again.
    rc4Apply(c.key, data);
    EXPECT_EQ(data, c.plain);
  }
}

}  // namespace
