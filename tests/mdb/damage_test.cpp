// Copies of real databases with one structure broken: each run ends with a clear error that says
// what is wrong, or, where what is broken can be done without, with every record.
#include <gtest/gtest.h>

#include "brimvale/host/export_accounts.h"
#include "tests/mdb/database_edit.h"
#include "tests/mdb/our_reader_run.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

const std::filesystem::path dataDir = TEST_DATA_DIR;
const std::string repair = ": the database is damaged; repair it with Access's Compact and Repair";

// In accounts.mdb: the Accounts table's definition is page 24, its only data page 27 (13
// rows), the Comment of record 8 a chain on long value pages 29 to 31; page 4 is the definition
// of a system table.
constexpr std::size_t pageSize = 4096;

std::string page(const std::string& bytes, std::size_t number) {
  return bytes.substr(number * pageSize, pageSize);
}

void putPage(std::string& bytes, std::size_t number, const std::string& content) {
  bytes.replace(number * pageSize, pageSize, content);
}

void put16(std::string& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

struct Damage {
  const char* name;
  std::function<void(std::string&)> apply;
  std::string message;  // empty: every record is read as from the undamaged file
};

class DamagedAccounts : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedAccounts, FailsClearlyOrReadsEveryRecord) {
  const ScratchDir dir;
  std::string bytes = readBytes(dataDir / "accounts.mdb");
  GetParam().apply(bytes);
  writeBytes(dir.path() / "accounts.mdb", bytes);
  const auto result = convertWithOurReader(dir.path() / "accounts.mdb");
  if (GetParam().message.empty()) {
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
              readBytes(dataDir / "accounts.mdb.expected.csv"));
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, GetParam().message);
    EXPECT_EQ(result.error().kind, Failure::damaged);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, DamagedAccounts,
    ::testing::Values(
        Damage{"RowOutsideItsPage",
               [](std::string& b) { put16(b, 27 * pageSize + 14 + 2 * 12, 0x1FFF); },
               "failed to read Accounts table: page 27: its row 12 lies outside the page" + repair},
        Damage{"LongValuePageEmptied", [](std::string& b) { put16(b, 30 * pageSize + 12, 0); },
               "failed to read Accounts table: the value of Comment in record 8 cannot be read "
               "(a long value is lost: there is no row 0 of page 30)" +
                   repair},
        Damage{"CutInsideTheLastPage", [](std::string& b) { b.resize(128624); },
               "failed to read Accounts table: the value of Comment in record 8 cannot be read "
               "(a long value is lost: page 31 lies beyond the end of the file, which holds 31 "
               "pages)" +
                   repair},
        // The count is Access's hint, which it leaves behind in both directions: a walk that
        // finds itself whole reads every record.
        Damage{"RowCountTooHigh", [](std::string& b) { put16(b, 24 * pageSize + 16, 14); }, ""},
        Damage{"RowCountTooLow", [](std::string& b) { put16(b, 24 * pageSize + 16, 12); }, ""},
        Damage{"DefinitionsSwapped",
               [](std::string& b) {
                 const std::string accounts = page(b, 24);
                 putPage(b, 24, page(b, 4));
                 putPage(b, 4, accounts);
               },
               "failed to open Accounts table: the definition on page 24 is not that of a table "
               "of the user's" +
                   repair},
        Damage{"DataPageOfAnotherTable", [](std::string& b) { putPage(b, 27, page(b, 21)); },
               "failed to read Accounts table: page 27: the table's usage map lists it, but it "
               "holds rows of the table defined on page 3" +
                   repair},
        // The usage map's row pointer names a row that does not exist: the table's data pages
        // are found by looking at every page.
        Damage{"UsageMapLost", [](std::string& b) { b[24 * pageSize + 55] = 0x2D; }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
