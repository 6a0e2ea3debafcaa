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
// of a system table. The table's usage map lists one bitmap page, 28; page 26 is an index page.
// In moved_rows.mdb the table's data page is 27 too, where rows 1 and 3 point to rows 4 and 7.
constexpr std::size_t pageSize = 4096;
constexpr std::size_t bitmapStart = 28 * pageSize + 4;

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

// Where a row's entry is in the row table of a Jet 4 data page, and the entry.
std::size_t entryAt(std::size_t page, std::size_t row) {
  return page * pageSize + 14 + 2 * row;
}
unsigned entryOf(const std::string& bytes, std::size_t page, std::size_t row) {
  const std::size_t at = entryAt(page, row);
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
std::size_t rowStart(const std::string& bytes, std::size_t page, std::size_t row) {
  return page * pageSize + (entryOf(bytes, page, row) & 0x1FFF);
}

// The Accounts table's usage map lists a page, or no longer does.
void setListed(std::string& bytes, std::size_t page, bool listed) {
  char& byte = bytes[bitmapStart + page / 8];
  const auto bit = static_cast<char>(1 << (page % 8));
  byte = static_cast<char>(listed ? byte | bit : byte & ~bit);
}

struct Damage {
  const char* name;
  std::function<void(std::string&)> apply;
  std::string message;  // empty: every record is read as from the undamaged file
  const char* source = "accounts.mdb";
};

class DamagedAccounts : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedAccounts, FailsClearlyOrReadsEveryRecord) {
  const ScratchDir dir;
  const std::string source = GetParam().source;
  std::string bytes = readBytes(dataDir / source);
  GetParam().apply(bytes);
  writeBytes(dir.path() / source, bytes);
  const auto result = convertWithOurReader(dir.path() / source);
  if (GetParam().message.empty()) {
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
              readBytes(dataDir / (source + ".expected.csv")));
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
        Damage{"UsageMapLost", [](std::string& b) { b[24 * pageSize + 55] = 0x2D; }, ""},
        // The same, where the rows found are not the rows counted: pages may be lost with it.
        Damage{"UsageMapLostAndTheCountDiffers",
               [](std::string& b) {
                 b[24 * pageSize + 55] = 0x2D;
                 put16(b, 24 * pageSize + 16, 14);
               },
               "failed to read Accounts table: its usage map is lost: there is no row 45 of page "
               "25" +
                   repair},
        // What the stored count can no longer tell, the walk's own checks do.
        Damage{"PageCopiedOverAnother",
               [](std::string& b) {
                 putPage(b, 26, page(b, 27));
                 setListed(b, 26, true);
               },
               "failed to read Accounts table: page 27: it repeats page 26 byte for byte, rows "
               "and all" +
                   repair},
        Damage{"FreeSpaceNotWhatTheRowsLeave",
               [](std::string& b) { put16(b, 27 * pageSize + 2, 1900); },
               "failed to read Accounts table: page 27: its header gives 1900 bytes of free "
               "space, but its rows leave 1958" +
                   repair},
        Damage{"ListedPageZeroed",
               [](std::string& b) { putPage(b, 27, std::string(pageSize, '\0')); },
               "failed to read Accounts table: page 27: the table's usage map lists it, but it is "
               "no data page" +
                   repair},
        Damage{"PageLeftOutOfTheUsageMap", [](std::string& b) { setListed(b, 27, false); },
               "failed to read Accounts table: page 27: it holds rows of the table, but the "
               "table's usage map leaves it out" +
                   repair},
        Damage{"DefinitionGoesRoundInACircle", [](std::string& b) { b[24 * pageSize + 4] = 24; },
               "failed to open Accounts table: the table definition on page 24 goes round in a "
               "circle at page 24" +
                   repair},
        // A chain of continuation pages longer than any definition: read no further.
        Damage{"DefinitionGoesOnTooLong",
               [](std::string& b) {
                 const std::size_t first = b.size() / pageSize;
                 b[24 * pageSize + 4] = static_cast<char>(first);
                 for (std::size_t n = first; n < first + 100; ++n) {
                   std::string continuation(pageSize, '\0');
                   continuation[0] = 0x02;
                   continuation[1] = 0x01;
                   continuation[4] = static_cast<char>(n + 1);
                   b += continuation;
                 }
               },
               "failed to open Accounts table: the table definition on page 24 goes on for more "
               "pages than any table's definition takes" +
                   repair},
        Damage{"MovedRecordReadInItsOwnPlaceToo",
               [](std::string& b) { put16(b, entryAt(27, 4), entryOf(b, 27, 4) & ~0x8000u); },
               "failed to read Accounts table: page 27: a moved record's row 4 of page 27 is read "
               "in its own place too" +
                   repair,
               "moved_rows.mdb"},
        Damage{"TwoPointersToOneRecord",
               [](std::string& b) { b[rowStart(b, 27, 3)] = b[rowStart(b, 27, 1)]; },
               "failed to read Accounts table: page 27: two pointers lead to row 4 of page 27" +
                   repair,
               "moved_rows.mdb"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
