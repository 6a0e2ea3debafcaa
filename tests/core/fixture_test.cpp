// Every fixture's typed values, run through the whole core, give its expected file byte for byte.
#include <gtest/gtest.h>

#include "brimvale/core/conversion.h"
#include "tests/core/json_table.h"
#include "tests/core/memory_file.h"
#include "tests/support/file_bytes.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// The parameter is a fixture's database name below TEST_DATA_DIR. Two files hang on it: the typed
// values in name.json and the wanted output in name.expected.csv, so "types.accdb" needs
// types.accdb.json and types.accdb.expected.csv.
class FixtureValues : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureValues, ReproduceTheExpectedFile) {
  const std::string base = std::string(TEST_DATA_DIR) + "/" + GetParam();
  MemoryFileLog log;
  ConversionPlatform platform;
  // No database is opened: ".json" is put after whatever path the conversion asks for, and the
  // JSON table answers in its place.
  platform.openAccounts = [](const std::string& path) { return openJsonTable(path + ".json"); };
  platform.createFile =
      [&](const std::string&) -> std::expected<std::unique_ptr<OutputFile>, std::string> {
    // The requested output path is ignored. The file only refers to log, which is declared before
    // the platform and so is still there for the comparison after the file is gone.
    return std::make_unique<MemoryFile>(log);
  };
  const auto result = convertAccounts(base, platform);
  ASSERT_TRUE(result) << result.error().message;
  const std::string expected = readBytes(base + ".expected.csv");
  // Without this check a missing or empty expected file would match a conversion that wrote
  // nothing.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(log.bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(All, FixtureValues,
                         ::testing::Values("accounts.mdb", "accounts.accdb", "empty.mdb",
                                           "types.accdb", "bigint.accdb"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest allows only letters, digits and underscores in a
                           // parameter's name, so "empty.mdb" becomes "empty_mdb".
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// Column names in lower case: none of the layout's is found, so there is nothing to convert.
TEST(FixtureValuesWithoutTheColumns, FailWithTheTablesColumnNames) {
  const std::string base = std::string(TEST_DATA_DIR) + "/lowercase.accdb";
  ConversionPlatform platform;
  platform.openAccounts = [](const std::string& path) { return openJsonTable(path + ".json"); };
  bool created = false;
  platform.createFile =
      [&](const std::string&) -> std::expected<std::unique_ptr<OutputFile>, std::string> {
    // Records the call itself, since the error returned below would also make the conversion fail.
    created = true;
    return std::unexpected("not to be opened");
  };
  const auto result = convertAccounts(base, platform);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "none of the columns that the import needs was found in the Accounts table "
            "(Username, LeftCash, AccountGroup and the others, spelt exactly so, upper and lower "
            "case included); the table has: id, username, leftcash, accountgroup, firstname, "
            "lastname, expires, points, collectpoints, phone, mobile, comment, birthday, email, "
            "gender, address, city, country");
  // The columns have to be checked before the output is created, so that a table without usable
  // columns leaves no file behind.
  EXPECT_FALSE(created);
}

}  // namespace
