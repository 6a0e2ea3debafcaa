// Damaged databases, made by breaking one structure of a real file: the run fails with a clear
// text instead of leaving a record out or cutting a value short.
#include <gtest/gtest.h>

#include <cstring>

#include "brimvale/brimvale.h"
#include "brimvale/mdb/mdb_open.h"
#include "brimvale/mdb/mdb_rows.h"
#include "tests/support/scratch_dir.h"

using namespace brimvale;
using namespace testing_support;

namespace {

// Copies accounts.mdb into a scratch directory, overwrites a few bytes of one page and checks both
// the error and the partial CSV. layoutOf must run on the copy while it is still intact, because
// it opens the database through the reader to learn the page size, the row count's offset, the
// table's page and where one memo starts. The tests then patch the raw bytes at positions computed
// from that layout, write them back and only then convert.
const std::filesystem::path dataDir = TEST_DATA_DIR;

struct Layout {
  std::size_t pageSize = 0;
  std::size_t rowCountOffset = 0;
  unsigned tablePage = 0;
  std::uint32_t commentOfRecord8 = 0;  // page and row of the first piece of a chained memo
};

// Uses EXPECT_ rather than ASSERT_, since the fatal macros need a function that returns void.
// commentOfRecord8 stays 0 unless record 8 is reached, and a caller that needs it must check for
// that.
Layout layoutOf(const std::filesystem::path& path) {
  auto database = openMdbDatabase(path.string());
  EXPECT_TRUE(database);
  auto table = openMdbTable(**database, "Accounts");
  EXPECT_TRUE(table);
  Layout layout{.pageSize = static_cast<std::size_t>((*database)->fmt->pg_size),
                .rowCountOffset = (*database)->fmt->row_count_offset,
                .tablePage = static_cast<unsigned>((*table)->entry->table_pg)};
  std::size_t comment = 0;
  for (guint i = 0; i < (*table)->columns->len; ++i) {
    const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index((*table)->columns, i));
    if (std::strcmp(column->name, "Comment") == 0) comment = i;
  }
  MdbRowCursor rows(**table);
  while (rows.next()) {
    // rowsRead counts from 1 once next has succeeded, so this picks the eighth record.
    if (rows.rowsRead() != 8) continue;
    const auto field = rows.field(comment);
    EXPECT_TRUE(field);
    const auto bytes = field->bytes;
    EXPECT_GE(bytes.size(), 12u);
    // A long value's field starts with a 12-byte header: a length word, then the page and row of
    // its first piece, then four more bytes. Offset 4 is therefore the page and row.
    std::memcpy(&layout.commentOfRecord8, bytes.data() + 4, 4);
  }
  return layout;
}

// Reads a little-endian number from its highest byte down; the bytes FF 1F with width 2 give
// 0x1FFF. The cast keeps a char above 0x7F from being sign-extended into the result.
unsigned le(const std::string& bytes, std::size_t at, int width) {
  unsigned value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

bool isPrefixOfExpected(const std::string& written) {
  return readBytes(dataDir / "accounts.mdb.expected.csv").starts_with(written);
}

TEST(DamagedDatabase, WhoseRowLibmdbPassesOverFailsAtTheEnd) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  const Layout layout = layoutOf(database);
  std::string bytes = readBytes(database);
  // The last row of the table's first data page gets a start offset beyond the page.
  bool broken = false;
  for (std::size_t page = 0; !broken && (page + 1) * layout.pageSize <= bytes.size(); ++page) {
    const std::size_t at = page * layout.pageSize;
    // A data page has 0x01 as its first byte and the page number of its owning table in the four
    // bytes at offset 4.
    if (bytes[at] != 0x01 || le(bytes, at + 4, 4) != layout.tablePage) continue;
    const unsigned rows = le(bytes, at + layout.rowCountOffset, 2);
    ASSERT_GT(rows, 0u);
    // Two-byte row offsets follow the two-byte row count, so with 13 rows the last entry lies 2 +
    // 24 bytes after the count's start.
    const std::size_t entry = at + layout.rowCountOffset + 2 + 2 * (rows - 1);
    // Together the two bytes store 0x1FFF, or 8191, past the end of a 4096-byte page, with the
    // entry's top three bits clear so that no row flag is set.
    bytes[entry] = '\xFF';
    bytes[entry + 1] = '\x1F';
    broken = true;
  }
  ASSERT_TRUE(broken);
  writeBytes(database, bytes);

  const auto result = BrimvaleToCSV(database.string());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "failed to read Accounts table: only 12 of 13 records could be read: the database is "
            "damaged; repair it with Access's Compact and Repair");
  // What was written stays, as after a failed write.
  const std::string written = readBytes(dir.path() / "brimvale.csv");
  EXPECT_TRUE(written.starts_with(byteOrderMark));
  // A prefix match allows records missing at the end but not a gap or a changed value in the
  // middle.
  EXPECT_TRUE(isPrefixOfExpected(written));
}

TEST(DamagedDatabase, WhoseLongTextPageIsEmptiedFailsAtThatRecord) {
  const ScratchDir dir;
  const auto database = dir.copy(dataDir / "accounts.mdb", "accounts.mdb");
  const Layout layout = layoutOf(database);
  // Zero would mean that no chained memo was found, and the patch below would then hit page 0.
  ASSERT_NE(layout.commentOfRecord8, 0u);
  std::string bytes = readBytes(database);
  // The low byte is the row and the rest is the page, so 0x00000203 would mean row 3 on page 2.
  const std::size_t page = (layout.commentOfRecord8 >> 8) * layout.pageSize;
  ASSERT_LT(page, bytes.size());
  // Clearing both bytes of the row count leaves the page in place but with no rows on it.
  bytes[page + layout.rowCountOffset] = 0;
  bytes[page + layout.rowCountOffset + 1] = 0;
  writeBytes(database, bytes);

  const auto result = BrimvaleToCSV(database.string());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            "failed to read Accounts table: the value of Comment in record 8 cannot be read (a "
            "page of its chain is missing or empty): the database is damaged; repair it with "
            "Access's Compact and Repair");
  EXPECT_TRUE(readBytes(dir.path() / "brimvale.csv").starts_with(byteOrderMark));
}

}  // namespace
