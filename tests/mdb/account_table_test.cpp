// Every generated fixture, read by our reader from a real file, gives its expected file byte for
// byte: edited records, linked tables and encoded files included.
#include <gtest/gtest.h>

#include <algorithm>

#include "brimvale/host/export_accounts.h"
#include "tests/mdb/database_edit.h"
#include "tests/mdb/our_reader_run.h"
#include "tests/support/convertible_databases.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using testing_support::ConvertibleDatabase;
using testing_support::convertibleDatabases;
using testing_support::convertWithOurReader;
using testing_support::readBytes;
using testing_support::ScratchDir;
using testing_support::testNameOf;

namespace {

const std::filesystem::path dataDir = TEST_DATA_DIR;

class FixtureDatabase : public ::testing::TestWithParam<ConvertibleDatabase> {};

TEST_P(FixtureDatabase, ConvertsToTheExpectedFile) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / GetParam().file, GetParam().file);
  if (GetParam().backEnd) dir.copy(dataDir / GetParam().backEndSource, GetParam().backEnd);
  const auto result = convertWithOurReader(database);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->records, GetParam().records);
  const std::string expected =
      readBytes(dataDir / (std::string(GetParam().file) + ".expected.csv"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), expected);
}

INSTANTIATE_TEST_SUITE_P(All, FixtureDatabase, ::testing::ValuesIn(convertibleDatabases),
                         [](const auto& info) { return testNameOf(info.param); });

std::string utf16(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out += {c, '\0'};
  return out;
}

// An encoded database (its pages RC4-encoded with a key from the header, as Access 2000's
// "Encrypt Database" leaves it without a password) gives the same file as the plain one.
TEST(EncodedDatabase, ConvertsLikeThePlainOne) {
  const ScratchDir dir;
  const auto database = dir.path() / "accounts.mdb";
  testing_support::writeBytes(
      database, testing_support::encoded(readBytes(dataDir / "accounts.mdb"), 0x5A17C3E1));
  const auto result = convertWithOurReader(database);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            readBytes(dataDir / "accounts.mdb.expected.csv"));
}

// Access finds tables without regard to case: the catalogue's own entry is renamed here.
TEST(TableName, MatchesWithoutRegardToCase) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  std::string bytes = readBytes(database);
  const auto at = bytes.find(utf16("Accounts"));
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(utf16("Accounts"), at + 1), std::string::npos);
  bytes.replace(at, 16, utf16("aCCOUNTS"));
  testing_support::writeBytes(database, bytes);

  const auto result = convertWithOurReader(database);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            readBytes(dataDir / "accounts.mdb.expected.csv"));
}

// The path reaches the file system as it is: folders that a connection string would have to
// quote, and a relative path, whose output goes beside it too.
TEST(DatabasePath, WithSemicolonSpacesAndQuotesInItsFolder) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.accdb", "shop; 'old' = data/accounts.accdb");
  const auto result = convertWithOurReader(database);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(readBytes(database.parent_path() / "brimvale.csv"),
            readBytes(dataDir / "accounts.accdb.expected.csv"));
}

TEST(DatabasePath, Relative) {
  const ScratchDir dir;
  dir.copy(dataDir / "accounts.mdb", "data/accounts.mdb");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const auto result = convertWithOurReader("data/accounts.mdb");
  std::filesystem::current_path(previous);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(readBytes(dir.path() / "data/brimvale.csv"),
            readBytes(dataDir / "accounts.mdb.expected.csv"));
}

// A column of a type that this reader does not know (Access 2007 wrote 0x46 and 0x48 for some)
// does not stop a table; only converting it fails, naming the column and the type.
TEST(UnknownColumnType, ThatTheConversionDoesNotReadIsLeftAlone) {
  const ScratchDir dir;
  std::string bytes = readBytes(dataDir / "accounts.accdb");
  const std::size_t type = testing_support::columnTypeOffset(bytes, "Accounts", "Id");
  ASSERT_NE(type, 0u);
  bytes[type] = 0x46;
  testing_support::writeBytes(dir.path() / "accounts.accdb", bytes);
  const auto result = convertWithOurReader(dir.path() / "accounts.accdb");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            readBytes(dataDir / "accounts.accdb.expected.csv"));
}

TEST(UnknownColumnType, ThatTheConversionReadsFailsNamingIt) {
  const ScratchDir dir;
  std::string bytes = readBytes(dataDir / "accounts.accdb");
  const std::size_t type = testing_support::columnTypeOffset(bytes, "Accounts", "Phone");
  ASSERT_NE(type, 0u);
  bytes[type] = 0x48;
  testing_support::writeBytes(dir.path() / "accounts.accdb", bytes);
  testing_support::writeBytes(dir.path() / "brimvale.csv", "an earlier export\n");
  const auto result = convertWithOurReader(dir.path() / "accounts.accdb");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "failed to read Accounts table: the column Phone has a type (72) that this program "
            "cannot read");
  EXPECT_EQ(result.error().kind, Failure::unsupported);
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "an earlier export\n");
}

}  // namespace
