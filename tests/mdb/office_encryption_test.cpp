// The encryption header of an Access 2007 and later database: each kind read from headers made
// to its layout and from the public samples, the password checked with the verifier, and every
// bound that keeps a hostile header cheap (spin count, sizes, offsets) refused with a message.
#include "brimvale/mdb/office_encryption.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "brimvale/mdb/page_cipher.h"
#include "tests/mdb/encrypted_database.h"
#include "tests/mdb/protected_databases.h"
#include "tests/support/file_bytes.h"

using namespace brimvale;
using namespace brimvale::mdb;
using namespace testing_support;

namespace {

// Reads the encryption structure from the first 4096 bytes of a database and tries passwords
// against it. encryptedDatabase makes whole databases of each kind for the good cases; for the bad
// ones page0With plants a changed structure in a plain first page. readOfficeEncryption returns
// either a BinaryEncryption or an AgileEncryption, and unlockPages takes that result with an
// optional password. A failure carries a kind as well as a message, and the tests check both.
const std::filesystem::path dataDir = TEST_DATA_DIR;

Bytes bytesOf(const std::string& text) {
  return Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Read once and shared, since nearly every test here starts from these bytes.
const std::string& plainAccdb() {
  static const std::string bytes = readBytes(dataDir / "accounts.accdb");
  return bytes;
}

// Page 0 of accounts.accdb with `info` as its encryption structure.
std::string page0With(std::string_view info) {
  // substr makes a copy, so the shared database stays unchanged.
  std::string page = plainAccdb().substr(0, 4096);
  setEncryptionInfo(page, info);
  return page;
}

// A valid agile descriptor (spin count 1000, password "Kennwort"), to be changed by each case.
const AgileDescriptor& agileDescriptor() {
  // The descriptor is made by encrypting a database and reading its header back, so its salts,
  // verifier and key belong together. It is built on first use and kept, which means the password
  // hashing is paid for once.
  static const AgileDescriptor descriptor = [] {
    const std::string page =
        encryptedDatabase(plainAccdb(), Encryption::agile, "Kennwort").substr(0, 4096);
    AgileDescriptor d;
    const auto read = readOfficeEncryption(bytesOf(page));
    const auto& agile = std::get<AgileEncryption>(read.value());
    // The fields are copied into strings that the descriptor owns, so nothing in it depends on
    // page, which ends with the lambda.
    d.spinCount = agile.spinCount;
    d.keyDataSalt.assign(agile.keyData.salt.begin(), agile.keyData.salt.end());
    d.passwordSalt.assign(agile.password.salt.begin(), agile.password.salt.end());
    d.encryptedVerifierHashInput.assign(agile.verifierHashInput.begin(),
                                        agile.verifierHashInput.end());
    d.encryptedVerifierHashValue.assign(agile.verifierHashValue.begin(),
                                        agile.verifierHashValue.end());
    d.encryptedKeyValue.assign(agile.keyValue.begin(), agile.keyValue.end());
    return d;
  }();
  return descriptor;
}

TEST(OfficeEncryption, ReadsEachKindOfHeader) {
  const struct {
    Encryption kind;
    std::optional<BinaryEncryption::Kind> binary;  // nullopt: agile
    // Key length in bytes where the names speak of bits: 40 bits are 5 bytes, 128 are 16 and 256
    // are 32.
    std::size_t keyBytes;
  } cases[] = {
      {Encryption::rc4Base40, BinaryEncryption::Kind::rc4CryptoApi, 5},
      {Encryption::rc4Strong128, BinaryEncryption::Kind::rc4CryptoApi, 16},
      {Encryption::aesStandard128, BinaryEncryption::Kind::aesStandard, 16},
      {Encryption::aesNonstandard256, BinaryEncryption::Kind::aesNonstandard, 32},
      {Encryption::agile, std::nullopt, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(encryptionName(c.kind));
    // The last argument is a spin count, checked below for the agile kind; 10 keeps the password
    // hashing short.
    const std::string page = encryptedDatabase(plainAccdb(), c.kind, "pw", 10).substr(0, 4096);
    const auto read = readOfficeEncryption(bytesOf(page));
    ASSERT_TRUE(read) << read.error().message;
    if (c.binary) {
      // get_if gives null for the other alternative, so a header read as the wrong kind fails at
      // the assertion and is not dereferenced.
      const auto* binary = std::get_if<BinaryEncryption>(&*read);
      ASSERT_NE(binary, nullptr);
      EXPECT_EQ(binary->kind, *c.binary);
      EXPECT_EQ(binary->keyBytes, c.keyBytes);
    } else {
      const auto* agile = std::get_if<AgileEncryption>(&*read);
      ASSERT_NE(agile, nullptr);
      EXPECT_EQ(agile->keyData.keyBytes, c.keyBytes);
      EXPECT_EQ(agile->spinCount, 10u);
      EXPECT_EQ(agile->password.hash, crypto::Hash::sha512);
    }
  }
}

// The password is checked with the verifier: the right one unlocks, a wrong one (a case or a
// character off, none, empty) does not, each of its own kind.
TEST(OfficeEncryption, ChecksThePasswordWithTheVerifier) {
  for (const auto kind :
       {Encryption::rc4Base40, Encryption::rc4Strong128, Encryption::aesStandard128,
        Encryption::aesNonstandard256, Encryption::agile}) {
    SCOPED_TRACE(encryptionName(kind));
    const std::string page = encryptedDatabase(plainAccdb(), kind, "Kennwort", 10).substr(0, 4096);
    const auto read = readOfficeEncryption(bytesOf(page));
    ASSERT_TRUE(read) << read.error().message;
    // The second argument is the same in every call here, so only the password can make the
    // results differ.
    const auto right = unlockPages(*read, 0x6B39DAC7, "Kennwort");
    EXPECT_TRUE(right) << right.error().message;
    // The near misses differ in case, by a missing last letter and by a trailing space, so the
    // password must be compared exactly, without trimming or case folding. The empty string is a
    // password like any other and gives passwordWrong.
    for (const std::string wrong : {"kennwort", "Kennwor", "Kennwort ", ""}) {
      const auto refused = unlockPages(*read, 0x6B39DAC7, wrong);
      ASSERT_FALSE(refused) << wrong;
      EXPECT_EQ(refused.error().kind, Failure::passwordWrong);
      EXPECT_EQ(refused.error().message, "The password is wrong.");
    }
    // No password at all is a case of its own: nullopt gives passwordNeeded, so a caller can tell
    // when to ask for a password and when to say that the given one failed.
    const auto none = unlockPages(*read, 0x6B39DAC7, std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, Failure::passwordNeeded);
    EXPECT_EQ(none.error().message,
              "The database is encrypted with a password; give its password to read it.");
  }
}

// The public samples' headers, read without their passwords.
TEST(OfficeEncryption, ReadsTheSamplesHeaders) {
  // The samples may be absent, in which case the test is skipped with a message and does not fail.
  if (protectedDatabases().empty()) GTEST_SKIP() << protectedSkipMessage();
  const struct {
    const char* file;
    std::optional<BinaryEncryption::Kind> binary;
    std::size_t keyBytes;
  } cases[] = {
      {"enc_rc4_cryptoapi_40bit.accdb", BinaryEncryption::Kind::rc4CryptoApi, 5},
      {"enc_rc4_cryptoapi.accdb", BinaryEncryption::Kind::rc4CryptoApi, 16},
      {"enc_nonstandard_aes256_sha1.accdb", BinaryEncryption::Kind::aesNonstandard, 32},
      {"enc_agile_aes256.accdb", std::nullopt, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Only the first page is handed over, which is enough to read the header.
    const std::string page = readBytes(protectedDir / c.file).substr(0, 4096);
    const auto read = readOfficeEncryption(bytesOf(page));
    ASSERT_TRUE(read) << read.error().message;
    if (c.binary) {
      ASSERT_TRUE(std::holds_alternative<BinaryEncryption>(*read));
      EXPECT_EQ(std::get<BinaryEncryption>(*read).kind, *c.binary);
      EXPECT_EQ(std::get<BinaryEncryption>(*read).keyBytes, c.keyBytes);
    } else {
      ASSERT_TRUE(std::holds_alternative<AgileEncryption>(*read));
      // This sample's count of 100000 lies within the reader's limit of 1000000, so the limit does
      // not shut out such a file.
      EXPECT_EQ(std::get<AgileEncryption>(*read).spinCount, 100000u);
      EXPECT_EQ(std::get<AgileEncryption>(*read).keyData.keyBytes, c.keyBytes);
    }
  }
}

// Headers that a damaged or hostile file may hold: each refused before anything is derived
// from it, with the kind that says whether another program might read it.
TEST(OfficeEncryption, RefusesHostileAndDamagedHeaders) {
  // A valid RC4 structure cut out of a page, from which the binary cases below are made by
  // changing a few bytes.
  const std::string rc4Info = [] {
    const std::string page =
        encryptedDatabase(plainAccdb(), Encryption::rc4Strong128, "pw").substr(0, 4096);
    // The structure's length is a little-endian 16-bit number at 0x299, and the structure itself
    // starts at 0x29B. The casts stop a char above 0x7F from turning negative before the two
    // halves are joined.
    const std::size_t length =
        static_cast<std::uint8_t>(page[0x299]) | static_cast<std::uint8_t>(page[0x29A]) << 8;
    return page.substr(0x29B, length);
  }();
  // Each change is applied to a copy, so one case cannot affect the next, and info() then builds
  // the structure from the changed fields.
  const auto agileWith = [](const auto& change) {
    AgileDescriptor descriptor = agileDescriptor();
    change(descriptor);
    return descriptor.info();
  };
  // An agile structure is version 4.4, then a reserved word of 0x40, then the XML. The explicit
  // length of 8 is needed because the prefix contains zero bytes.
  const auto xmlInfo = [](std::string_view xml) {
    return std::string("\4\0\4\0\x40\0\0\0", 8) + std::string(xml);
  };
  const std::string xml = agileDescriptor().xml();
  // Changes the first match only, which for saltValue is the one in keyData. If the text is not
  // found the test fails; otherwise the case would run on an unchanged descriptor. Putting
  // 99999999 in front of the spin count 1000 gives 999999991000, too large for 32 bits.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = xml;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return xmlInfo(text);
  };
  const struct {
    const char* name;
    std::string page;
    // damaged stands for a structure that contradicts itself or breaks a limit, unsupported for a
    // well-formed choice this reader does not handle, such as another hash, chaining mode or
    // version.
    Failure kind;
    // A part of the message that names the field at fault, so a case cannot pass by being refused
    // for some other reason.
    const char* says;
  } cases[] = {
      {"a spin count over the bound",
       page0With(agileWith([](AgileDescriptor& d) { d.spinCount = maxSpinCount + 1; })),
       Failure::damaged, "a spin count of 1000001, more than 1000000"},
      {"the largest spin count",
       page0With(agileWith([](AgileDescriptor& d) { d.spinCount = 4294967295u; })),
       Failure::damaged, "a spin count of 4294967295"},
      {"a spin count past 32 bits", page0With(replaced("spinCount=\"", "spinCount=\"99999999")),
       Failure::damaged, "missing or unreadable in encryptedKey"},
      {"a salt longer than the bound",
       page0With(agileWith([](AgileDescriptor& d) { d.passwordSalt = std::string(65, 'x'); })),
       Failure::damaged, "salt in encryptedKey"},
      {"a salt of another size than it says",
       page0With(replaced("saltSize=\"16\"", "saltSize=\"17\"")), Failure::damaged,
       "salt in keyData"},
      {"no salt", page0With(replaced("saltValue=", "pepperValue=")), Failure::damaged,
       "missing or unreadable in keyData"},
      {"a salt that is no base64", page0With(replaced("saltValue=\"", "saltValue=\"*")),
       Failure::damaged, "missing or unreadable in keyData"},
      {"an encrypted key longer than the bound",
       page0With(agileWith([](AgileDescriptor& d) { d.encryptedKeyValue.append(64, 'k'); })),
       Failure::damaged, "the encrypted key"},
      {"an encrypted verifier of a part block",
       page0With(agileWith([](AgileDescriptor& d) { d.encryptedVerifierHashInput += "x"; })),
       Failure::damaged, "the encrypted verifier"},
      {"a hash size that is not the hash's",
       page0With(replaced("hashSize=\"64\"", "hashSize=\"20\"")), Failure::damaged,
       "hash size in keyData"},
      {"a key size AES has not", page0With(replaced("keyBits=\"256\"", "keyBits=\"100\"")),
       Failure::damaged, "key size in keyData"},
      {"a descriptor cut short", page0With(xmlInfo(xml.substr(0, xml.size() / 2))),
       Failure::damaged, "no XML"},
      {"a descriptor of no XML", page0With(xmlInfo("keyData saltSize=16")), Failure::damaged,
       "has no keyData"},
      {"a tag never closed", page0With(xmlInfo("<keyData saltSize=\"16\"")), Failure::damaged,
       "no XML"},
      {"no password key encryptor",
       page0With(replaced("keyEncryptor/password\"><p:", "keyEncryptor/certificate\"><p:")),
       Failure::unsupported, "no password key encryptor"},
      {"a hash it does not know", page0With(replaced("SHA512", "MD5")), Failure::unsupported,
       "hash MD5"},
      {"a chaining it does not know", page0With(replaced("ChainingModeCBC", "ChainingModeCFB")),
       Failure::unsupported, "chaining ChainingModeCFB"},
      {"the agile version without its reserved word",
       page0With(std::string("\4\0\4\0\0\0\0\0", 8) + xml), Failure::damaged, "agile"},
      {"extensible encryption", page0With(std::string("\4\0\3\0", 4) + rc4Info.substr(4)),
       Failure::unsupported, "extensible"},
      {"an Office 97 RC4 header", page0With(std::string("\1\0\1\0", 4) + rc4Info.substr(4)),
       Failure::unsupported, "version 1.1"},
      {"a structure longer than the page",
       [&] {
         std::string page = page0With(rc4Info);
         // Stores a length of 0x0FFF, or 4095. Counted from 0x29B, which is 667, the structure
         // would end at 4762, beyond the 4096 bytes of the page.
         page.replace(0x299, 2, "\xFF\x0F");
         return page;
       }(),
       Failure::damaged, "runs past the first page"},
      {"a first page cut short", page0With(rc4Info).substr(0, 0x29A), Failure::damaged,
       "ends before it"},
      {"no version", page0With(std::string("\4\0", 2)), Failure::damaged, "no version"},
      {"a header size past the structure",
       [&] {
         std::string info = rc4Info;
         // Offset 8 holds the size of the inner header, after four bytes of version and four of
         // flags.
         info.replace(8, 4, le32Bytes(0x7FFFFFF0));
         return page0With(info);
       }(),
       Failure::damaged, "header's size"},
      {"a verifier cut short", page0With(rc4Info.substr(0, rc4Info.size() - 1)), Failure::damaged,
       "ends in its verifier"},
      {"a salt size that is not 16",
       [&] {
         std::string info = rc4Info;
         // The verifier fills the last 60 bytes: a 4-byte salt size, the 16-byte salt, the 16-byte
         // verifier, a 4-byte hash size and 20 bytes of encrypted hash. Counting 60 back from the
         // end therefore lands on the salt size.
         info.replace(info.size() - 60, 4, le32Bytes(4096));
         return page0With(info);
       }(),
       Failure::damaged, "salt's size"},
      {"an RC4 key of 256 bits",
       [&] {
         std::string info = rc4Info;
         // The inner header starts at offset 12 and has its key size in bits at its own offset 16.
         // The 256 written here is more than the 128 bits of the strongest RC4 kind.
         info.replace(12 + 16, 4, le32Bytes(256));
         return page0With(info);
       }(),
       Failure::damaged, "RC4's key size"},
      {"a cipher it does not know",
       [&] {
         std::string info = rc4Info;
         // The cipher's identifier is at offset 8 of the inner header, so this changes the
         // algorithm and leaves sizes and verifier as they were.
         info.replace(12 + 8, 4, le32Bytes(0x6603));
         return page0With(info);
       }(),
       Failure::unsupported, "cipher"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = readOfficeEncryption(bytesOf(c.page));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, c.kind);
    // On a mismatch the full message is printed, since find alone would not show what was said.
    EXPECT_NE(read.error().message.find(c.says), std::string::npos) << read.error().message;
  }
}

// A descriptor that is larger than any page is refused by its size alone.
TEST(OfficeEncryption, RefusesADescriptorOverItsBound) {
  std::string xml = agileDescriptor().xml();
  // Spaces between tags leave the XML well-formed with every value intact, so its length is the
  // only reason left to refuse it. The padding alone equals the limit, which puts the whole text
  // above it whatever the descriptor's own length.
  xml.insert(xml.find("<keyData"), std::string(maxDescriptorSize, ' '));
  // Calls the descriptor reader directly with bare XML, without the page or the 8-byte prefix
  // around it.
  const auto read = readAgileDescriptor(xml);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, Failure::damaged);
  EXPECT_NE(read.error().message.find("a descriptor too long"), std::string::npos);
  // The same descriptor within the bound is read.
  EXPECT_TRUE(readAgileDescriptor(agileDescriptor().xml()));
}

}  // namespace
