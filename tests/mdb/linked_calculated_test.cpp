// A table with calculated columns, saved by Access, converted through a front end whose
// Accounts is linked to it by a path relative to the front end's folder: the computed values
// arrive as the engine hands them over, and the conversion writes the table's records. The
// front end is one of the test databases with its link pointed at the shared fixture, made at
// test time; the back end lies in a folder of its own, so that only the relative path finds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "brimvale/host/export_accounts.h"
#include "brimvale/mdb/mdb_reader.h"
#include "tests/mdb/our_reader_run.h"
#include "tests/mdb/relinked_front_end.h"
#include "tests/mdb/saved_values.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const fs::path dataDir = TEST_DATA_DIR;
const fs::path realworldDir = REALWORLD_DIR;
constexpr const char* backEnd = "calcFieldTestV2010.accdb";

class LinkedCalculatedTable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(realworldDir / backEnd)) {
      GTEST_SKIP() << realworldDir / backEnd
                   << " is not there: databases saved by Access not tested";
    }
    dir_.copy(realworldDir / backEnd, fs::path("back") / backEnd);
    const std::string front =
        relinkedFrontEnd(readBytes(dataDir / "linked_front.accdb"), "Accounts",
                         std::string("back\\") + backEnd, "Table1");
    ASSERT_FALSE(front.empty());
    ASSERT_TRUE(writeBytes(dir_.path() / "front.accdb", front));
    const auto tables = readSavedTables(realworldDir / (std::string(backEnd) + ".values.jsonl"));
    ASSERT_FALSE(tables.empty());
    ASSERT_EQ(tables[0].name, "Table1");
    table_ = tables[0];
  }

  ScratchDir dir_;
  SavedTable table_;
};

TEST_F(LinkedCalculatedTable, GivesTheComputedValues) {
  auto opened = openMdbAccounts(dir_.text("front.accdb"), systemFilesHost());
  ASSERT_TRUE(opened) << opened.error().message;
  AccountTable& table = **opened;
  std::size_t calculated = 0;
  std::size_t row = 0;
  for (;; ++row) {
    const auto atEnd = table.isEOF();
    ASSERT_TRUE(atEnd) << atEnd.error().message;
    if (*atEnd) break;
    ASSERT_LT(row, table_.rows.size());
    for (const SavedColumn& column : table_.columns) {
      const auto position = table.fieldPosition(column.name);
      ASSERT_TRUE(position) << column.name;
      std::string text;
      table.fieldText(*position, text);
      EXPECT_EQ(text, expectedValue(column, table_.rows[row][column.index]).text)
          << "row " << row << ", column " << column.name;
      if (column.calculated) ++calculated;
    }
    const auto next = table.moveNext();
    ASSERT_TRUE(next) << next.error().message;
  }
  // Four records, though the table's definition counts three.
  EXPECT_EQ(row, 4u);
  EXPECT_EQ(row, table_.rows.size());
  EXPECT_EQ(calculated, 4u * 11u);
}

TEST_F(LinkedCalculatedTable, Converts) {
  const auto result = convertWithOurReader(dir_.path() / "front.accdb");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->records, 4u);
  // FIRST NAME, LAST NAME and, in ADDRESS, City: the table's only columns that the layout reads.
  std::string expected =
      "\xEF\xBB\xBF"
      "ACCOUNT,BALANCE,BONUS,GROUP,FIRST NAME,LAST NAME,EXPIRE DATE,POINTS,PHONE,COMMENTS,"
      "BIRTHDAY,EMAIL,ID NUMBER,SEX,ADDRESS,CENTER NAME\n";
  for (const auto& row : table_.rows) {
    expected += ",,,," + row[1].get<std::string>() + "," + row[2].get<std::string>() + ",,,,,,,,," +
                row[4].get<std::string>() + ",\n";
  }
  EXPECT_EQ(readBytes(dir_.path() / "brimvale.csv"), expected);
}

// A stored path with a zero character names no file on any system; the part before it is
// never opened in its place.
TEST(LinkedTable, WithAZeroInItsPathFailsOnEverySystem) {
  const ScratchDir dir;
  dir.copy(dataDir / "accounts.accdb", "linked_back.accdb");
  const std::string front =
      relinkedFrontEnd(readBytes(dataDir / "linked_front.accdb"), "Accounts",
                       std::string("linked_back.accdb") + '\0' + ".txt", "Accounts");
  ASSERT_FALSE(front.empty());
  ASSERT_TRUE(writeBytes(dir.path() / "front.accdb", front));
  const auto opened = openMdbAccounts(dir.text("front.accdb"), systemFilesHost());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message,
            "failed to open Accounts table: Accounts is linked to the table Accounts of "
            "linked_back.accdb\xEF\xBF\xBD.txt, which cannot be opened (its path holds a zero "
            "character, which no file name has)");
  EXPECT_EQ(opened.error().kind, Failure::fileAccess);
}

}  // namespace
