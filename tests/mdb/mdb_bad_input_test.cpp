// Databases that cannot be read: each fails with its exact text, and nothing is written or lost.
#include <gtest/gtest.h>

#include "brimvale/brimvale.h"
#include "tests/mdb/bad_inputs.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// Runs BrimvaleToCSV on input it must refuse and compares the whole error text. The parameterised
// tests take their cases from badInputs, whose make step puts a database into a fresh scratch
// directory; the OutputFile tests start from accounts.mdb and make the output path unusable
// instead. The output is brimvale.csv in the database's own directory, which is where the tests
// look for it or plant something in its place.
const std::filesystem::path dataDir = TEST_DATA_DIR;

class BadDatabase : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadDatabase, FailsWithItsMessageAndWritesNothing) {
  const ScratchDir dir;
  const auto database = GetParam().make(dir);
  const auto result = BrimvaleToCSV(database.string());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, GetParam().message);
  EXPECT_FALSE(std::filesystem::exists(database.parent_path() / "brimvale.csv"));
}

TEST_P(BadDatabase, LeavesAnEarlierOutputUntouched) {
  const ScratchDir dir;
  const auto database = GetParam().make(dir);
  const auto output = database.parent_path() / "brimvale.csv";
  // Old content planted first shows that the output is not truncated before the database is
  // refused.
  writeBytes(output, "an earlier export\n");
  const auto result = BrimvaleToCSV(database.string());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, GetParam().message);
  EXPECT_EQ(readBytes(output), "an earlier export\n");
}

INSTANTIATE_TEST_SUITE_P(All, BadDatabase, ::testing::ValuesIn(badInputs(dataDir)),
                         [](const auto& info) { return info.param.name; });

TEST(OutputFile, ThatIsADirectoryIsNotCreated) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  // A directory holding the output's name makes the open fail, whatever the database contains.
  std::filesystem::create_directory(dir.path() / "brimvale.csv");
  const auto result = BrimvaleToCSV(database.string());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "failed to create CSV file: open " +
                                        (dir.path() / "brimvale.csv").string() +
                                        ": is a directory");
}

TEST(OutputFile, OnAFullDiskFails) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  // Linux lets /dev/full be opened but fails writes to it with ENOSPC, so the run gets past
  // creating the file and reports its first write, the header.
  std::filesystem::create_symlink("/dev/full", dir.path() / "brimvale.csv");
  const auto result = BrimvaleToCSV(database.string());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "failed to write CSV header: write " +
                                        (dir.path() / "brimvale.csv").string() +
                                        ": No space left on device");
}

}  // namespace
