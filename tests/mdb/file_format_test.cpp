// The database definition page: which format a file is in, and the files that are refused
// before anything else is read, each with its reason.
#include "brimvale/mdb/file_format.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/mdb/database_edit.h"
#include "tests/support/file_bytes.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// Each test builds a database's bytes in memory, passes them through headerOf to
// readDatabaseHeader, and checks either the header that comes back or the failure's kind and exact
// message. The bytes come from fixtures read from disk, changed in a string where a case needs it,
// so the fixture files stay as they are. Most tests walk a table of named cases, and the name or
// file is streamed into each check to tell which case failed.
const std::filesystem::path dataDir = TEST_DATA_DIR;

// Without a second argument the password is nullopt, meaning none was given, which the password
// test keeps apart from an empty one.
Result<mdb::DatabaseHeader> headerOf(const std::string& bytes,
                                     const std::optional<std::string>& password = {}) {
  // The span only views the caller's string, which therefore has to live until the header is read.
  // A temporary passed as the argument does, as it lasts to the end of the full expression.
  MemoryDatabaseFile file(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return mdb::readDatabaseHeader(file, password);
}

TEST(FileFormat, TellsTheFormatOfEachFixture) {
  const struct {
    const char* file;
    int code;
  } cases[] = {{"accounts.mdb", 1}, {"accounts.accdb", 3},  {"lowercase.accdb", 2},
               {"types.accdb", 3},  {"bigint.accdb", 5},    {"moved_rows.mdb", 1},
               {"empty.mdb", 1},    {"no_accounts.mdb", 1}, {"linked_front.accdb", 3}};
  for (const auto& c : cases) {
    const auto header = headerOf(readBytes(dataDir / c.file));
    // Later lines dereference the header, so a failure has to end the test here. The streamed
    // error() is evaluated only when the assertion fails, never on a header that was read.
    ASSERT_TRUE(header) << c.file << ": " << header.error().message;
    EXPECT_EQ(header->format.code, c.code) << c.file;
    EXPECT_EQ(header->format.pageSize, 4096u) << c.file;
    // Zero is the key of a file whose pages are not encoded; the last test has the other case.
    EXPECT_EQ(header->pageKey, 0u) << c.file;
  }
}

TEST(FileFormat, RefusesWhatItCannotRead) {
  const std::string accounts = readBytes(dataDir / "accounts.mdb");
  const std::string accdb = readBytes(dataDir / "accounts.accdb");
  std::string newer = accdb;
  // The format code is the byte at 0x14. The fixtures have 1, 2, 3 and 5, so 7 is past them all,
  // and the message must repeat it.
  newer[0x14] = 7;
  std::string otherEngine = accounts;
  // The new name is 15 characters, as long as what it replaces, so every later byte of the header
  // keeps its offset.
  otherEngine.replace(4, 15, "MSISAM Database");
  const std::string notAccess = "This file is not an Access database.";
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;
    Failure kind;
  } cases[] = {
      {"empty", "", notAccess, Failure::notDatabase},
      {"text", readBytes(dataDir / "not_a_database.mdb"), notAccess, Failure::notDatabase},
      {"header only", accounts.substr(0, 0x100), notAccess, Failure::notDatabase},
      {"another engine", otherEngine, notAccess, Failure::notDatabase},
      {"newer format", newer,
       "The database is in a format that this program does not know (format code 7), newer "
       "than Access 2019.",
       Failure::unsupported},
      {"accdb with a key but no encryption header",
       [&] {
         // Works on a copy, because the cases are built from the same accdb string.
         std::string bytes = accdb;
         // A key that is not zero says the database is encrypted, so the reader goes on to look
         // for an encryption header and finds none.
         setHeaderBytes(bytes, 0x3E, le32Bytes(0x12345678));
         return bytes;
       }(),
       "The database's encryption header is damaged (it has no version). Repair the database "
       "with Access, or use a backup.",
       Failure::damaged},
  };
  for (const auto& c : cases) {
    const auto header = headerOf(c.bytes);
    ASSERT_FALSE(header) << c.name;
    EXPECT_EQ(header.error().message, c.reason) << c.name;
    EXPECT_EQ(header.error().kind, c.kind) << c.name;
  }
}

// A Jet 4 database password is compared with the one given, character for character (case
// and characters beyond Latin-1 count); a database without a password takes any or none.
TEST(FileFormat, ComparesAJet4DatabasePassword) {
  const std::string accounts = readBytes(dataDir / "accounts.mdb");
  const std::string needed =
      "The database is protected with a password; give its password to read it.";
  const std::string wrong = "The password is wrong.";
  const struct {
    const char* name;
    std::u16string stored;  // empty: no password
    // UTF-8, while the stored password is UTF-16: the euro sign is three bytes here and one unit
    // there. The Greek literals are split before the 1 because a hex escape would take that digit
    // as its own.
    std::optional<std::string> given;
    // nullopt and "" differ: against a stored "secret" the first gives passwordNeeded, the second
    // passwordWrong.
    std::optional<Failure> kind;  // nullopt: the header is read
  } cases[] = {
      {"none, none given", u"", std::nullopt, std::nullopt},
      {"none, one given", u"", "secret", std::nullopt},
      {"the right one", u"secret", "secret", std::nullopt},
      {"none given", u"secret", std::nullopt, Failure::passwordNeeded},
      {"an empty one given", u"secret", "", Failure::passwordWrong},
      {"another case", u"secret", "Secret", Failure::passwordWrong},
      {"a prefix", u"secret", "secre", Failure::passwordWrong},
      {"a longer one", u"secret", "secrets", Failure::passwordWrong},
      {"twenty characters", u"abcdefghijklmnopqrst", "abcdefghijklmnopqrst", std::nullopt},
      {"twenty and one more", u"abcdefghijklmnopqrst", "abcdefghijklmnopqrstu",
       Failure::passwordWrong},
      {"Greek and a euro sign", u"\u03b1\u03b2\u20ac1",
       "\xce\xb1\xce\xb2\xe2\x82\xac"
       "1",
       std::nullopt},
      {"Greek, another letter", u"\u03b1\u03b2\u20ac1",
       "\xce\xb1\xce\xb3\xe2\x82\xac"
       "1",
       Failure::passwordWrong},
  };
  for (const auto& c : cases) {
    // With no password to store, the fixture is used unchanged.
    const std::string bytes = c.stored.empty() ? accounts : withJet4Password(accounts, c.stored);
    const auto header = headerOf(bytes, c.given);
    if (!c.kind) {
      EXPECT_TRUE(header) << c.name << ": " << header.error().message;
      continue;
    }
    ASSERT_FALSE(header) << c.name;
    EXPECT_EQ(header.error().kind, *c.kind) << c.name;
    // The table holds only two kinds of failure, so whatever is not passwordNeeded must have the
    // wrong-password message.
    EXPECT_EQ(header.error().message, *c.kind == Failure::passwordNeeded ? needed : wrong)
        << c.name;
  }
}

// An encoded database (every page RC4-encoded with a key from the header) is no secret: it is
// read like any other.
TEST(FileFormat, AnEncodedDatabaseIsReadable) {
  const auto header = headerOf(encoded(readBytes(dataDir / "accounts.mdb"), 0x5A17C3E1));
  ASSERT_TRUE(header) << header.error().message;
  // The key must come back exactly as it was put in. Only the header is read here; no other page
  // is decoded.
  EXPECT_EQ(header->pageKey, 0x5A17C3E1u);
}

}  // namespace
