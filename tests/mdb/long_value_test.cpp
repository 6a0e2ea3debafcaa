// Long values of a real database, read where their headers point, and headers that point
// nowhere good.
#include "brimvale/mdb/long_value.h"

#include <gtest/gtest.h>

#include "brimvale/mdb/database.h"
#include "brimvale/mdb/table_cursor.h"
#include "tests/mdb/database_edit.h"
#include "tests/support/file_bytes.h"

using namespace brimvale;
using namespace brimvale::mdb;

namespace {

// Checks how LongValues turns the bytes of a field into the whole value, or into a reason why it
// cannot. SetUp opens accounts.mdb, walks to a record whose Comment lies in a chain of pages, and
// keeps that field's raw bytes in chained_. The tests then read chained_ itself, or headers made
// by hand, some of which borrow its location to reach a page that does hold long values.
const std::filesystem::path dataDir = TEST_DATA_DIR;

class LongValue : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = testing_support::readBytes(dataDir / "accounts.mdb");
    auto database = Database::open(std::make_unique<MemoryDatabaseFile>(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size())));
    ASSERT_TRUE(database) << database.error().message;
    database_ = std::move(*database);
    // The Comment of record 8 is 5068 characters, stored in a chain of pages.
    PageStream stream(database_->pages(), 1);
    auto table = readTableDefinition(stream, 24, database_->codePage());
    ASSERT_TRUE(table) << table.error();
    table_ = std::move(*table);
    TableCursor cursor(database_->pages(), table_);
    const Column* comment = nullptr;
    for (const Column& column : table_.columns) {
      // Points into table_.columns, so table_ must not change until the field has been read.
      if (column.name == "Comment") comment = &column;
    }
    ASSERT_NE(comment, nullptr);
    // Eight steps leave the cursor on record 8. An error and an early end both become false and
    // stop the set-up.
    for (int record = 1; record <= 8; ++record) ASSERT_TRUE(cursor.next().value_or(false));
    const FieldBytes field = cursor.row().field(*comment);
    ASSERT_EQ(field.state, FieldBytes::State::value);
    // Copied, since the cursor and its row are gone when SetUp returns.
    chained_.assign(field.bytes.begin(), field.bytes.end());
  }

  // The value is returned as a string so that tests can compare it with literals, zero bytes
  // included.
  std::expected<std::string, std::string> read(const std::vector<std::uint8_t>& field) {
    LongValues values(database_->pages());
    const auto value = values.read(field);
    if (!value) return std::unexpected(value.error());
    return std::string(value->begin(), value->end());
  }

  // Declared before database_, which was opened on a view of these bytes, so that it is destroyed
  // after it.
  std::string bytes_;
  std::unique_ptr<Database> database_;
  TableDefinition table_;
  std::vector<std::uint8_t> chained_;
};

// Builds a 12-byte header: `word`, then `where`, both little-endian, then four zero bytes. The top
// two bits of `word` tell how the value is stored and the other 30 its length; `where` is the page
// shifted left by 8, plus the row. So 27 << 8 is row 0 of page 27.
std::vector<std::uint8_t> header(std::uint32_t word, std::uint32_t where) {
  std::vector<std::uint8_t> field(12, 0);
  for (int i = 0; i < 4; ++i) {
    field[i] = static_cast<std::uint8_t>(word >> (8 * i));
    field[4 + i] = static_cast<std::uint8_t>(where >> (8 * i));
  }
  return field;
}

TEST_F(LongValue, AChainOfPagesGivesTheWholeValue) {
  const auto value = read(chained_);
  ASSERT_TRUE(value) << value.error();
  // Too long to be compressed: UTF-16 of 5068 characters, some of them surrogate pairs.
  const std::uint32_t word = chained_[0] | chained_[1] << 8 | chained_[2] << 16 |
                             static_cast<std::uint32_t>(chained_[3]) << 24;
  EXPECT_EQ(word >> 30, 0u) << "stored in a chain";
  EXPECT_EQ(value->size(), word & 0x3FFFFFFF);
  // Two bytes for each of 5068 characters make 10136; the surrogate pairs take it above that.
  EXPECT_GT(value->size(), 2 * 5068u);
  // The length is given because the literal holds zero bytes, at which it would otherwise end.
  EXPECT_EQ(value->substr(0, 8), std::string("L\0o\0n\0g\0", 8));
}

TEST_F(LongValue, InlineAndEmptyValues) {
  // The header says three bytes and four follow, so the d must be left out.
  std::vector<std::uint8_t> inlineValue = header(0x80000003, 0);
  inlineValue.insert(inlineValue.end(), {'a', 'b', 'c', 'd'});
  EXPECT_EQ(read(inlineValue).value_or("failed"), "abc");
  // A field with no bytes at all is an empty value, not a header cut short.
  EXPECT_EQ(read({}).value_or("failed"), "");
}

TEST_F(LongValue, DamagedHeadersFailWithTheirReason) {
  // The real location of the chained value. OR-ing it with 0xFF keeps the page and asks for row
  // 255.
  const std::uint32_t where = chained_[4] | chained_[5] << 8 | chained_[6] << 16 |
                              static_cast<std::uint32_t>(chained_[7]) << 24;
  const struct {
    const char* name;
    // The lengths pick the check that fails: 0x00FFFFFF is more than the file's 32 pages of 4096
    // bytes (131072), while 0x00010000 (65536) is less, so that read gets as far as the chain and
    // runs out of pages.
    std::vector<std::uint8_t> field;
    std::string reason;
  } cases[] = {
      {"cut short", {0x03, 0x00, 0x00, 0x80, 0x00}, "a long value's header is cut short"},
      {"inline longer than it is", header(0x80000010, 0),
       "a long value is shorter than its header says"},
      {"longer than the file", header(0x00FFFFFF, where),
       "a long value's length is larger than the file"},
      {"one piece on a page without long values", header(0x40000005, 27 << 8),
       "a long value is lost: page 27 holds no long values"},
      {"one piece beyond the file", header(0x40000005, 4000 << 8),
       "a long value is lost: page 4000 lies beyond the end of the file, which holds 32 pages"},
      {"a row the page does not have", header(0x40000005, where | 0xFF),
       "a long value is lost: there is no row 255 of page " + std::to_string(where >> 8)},
      {"a chain that ends early", header(0x00010000, where),
       "a long value's chain of pages ends early"},
  };
  for (const auto& c : cases) {
    const auto value = read(c.field);
    ASSERT_FALSE(value) << c.name;
    EXPECT_EQ(value.error(), c.reason) << c.name;
  }
}

}  // namespace
