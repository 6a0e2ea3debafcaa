// Long Text values by the header in their row, over a real database's pages: the stored forms
// that the fixtures do not all show, and headers that claim what the pages do not hold.
#include <gtest/gtest.h>

#include <vector>

#include "brimvale/mdb/mdb_long_value.h"
#include "brimvale/mdb/mdb_open.h"

using namespace brimvale;

namespace {

// Feeds hand-built fields to MdbLongValueReader while the pages behind them come from
// accounts.mdb. header lays out the 12 leading bytes, three little-endian words of which the last
// is zero, and appends any inline data. In the first word, 0x80000000 marks inline data,
// 0x40000000 a single piece on another page and neither bit a chain of pages; the low 30 bits are
// the length. The second word holds a page number above a one-byte row.
std::vector<std::uint8_t> header(std::uint32_t word, std::uint32_t pageRow,
                                 std::vector<std::uint8_t> data = {}) {
  std::vector<std::uint8_t> field;
  for (const std::uint32_t value : {word, pageRow, 0u}) {
    for (int i = 0; i < 4; ++i) field.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  field.insert(field.end(), data.begin(), data.end());
  return field;
}

class LongValue : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can dereference database_
  // without checking it again.
  void SetUp() override {
    auto database = openMdbDatabase(std::string(TEST_DATA_DIR) + "/accounts.mdb");
    ASSERT_TRUE(database) << database.error().message;
    database_ = std::move(*database);
  }
  MdbDatabase database_;
};

TEST_F(LongValue, InlineDataFollowsTheHeader) {
  MdbLongValueReader reader(*database_);
  std::vector<std::uint8_t> out{9, 9};
  // The length word says 3 while four bytes follow, so 'd' must be left out, and the two old bytes
  // in out must be replaced rather than added to.
  ASSERT_TRUE(reader.read(header(0x80000003, 0, {'a', 'b', 'c', 'd'}), out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST_F(LongValue, EmptyFieldIsAnEmptyValue) {
  MdbLongValueReader reader(*database_);
  std::vector<std::uint8_t> out{9};
  // A field with no bytes at all succeeds and clears out; it is not treated as a header cut short.
  ASSERT_TRUE(reader.read({}, out));
  EXPECT_TRUE(out.empty());
}

struct DamagedCase {
  const char* name;
  std::vector<std::uint8_t> field;
  std::string reason;
};

// WithParamInterface adds GetParam without a second ::testing::Test base, so the database fixture
// can be reused.
class DamagedLongValue : public LongValue, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedLongValue, FailsWithItsReason) {
  MdbLongValueReader reader(*database_);
  std::vector<std::uint8_t> out;
  const auto read = reader.read(GetParam().field, out);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), GetParam().reason);
}

// Each case breaks one rule: five header bytes instead of 12, two data bytes for a length of 5, or
// a length of 1073741823. 0x7FFFFF00 points to page 8388607, 0x00000001 to row 1 of page 0, and
// 0x00000200 to row 0 of page 2.
INSTANTIATE_TEST_SUITE_P(
    All, DamagedLongValue,
    ::testing::Values(
        DamagedCase{"HeaderCutShort", {0x03, 0x00, 0x00, 0x80, 0x00}, "its header is cut short"},
        DamagedCase{"InlineShorterThanItsLength", header(0x80000005, 0, {'a', 'b'}),
                    "it is shorter than its stored length"},
        DamagedCase{"LengthBeyondTheFile", header(0x80000000 | 0x3FFFFFFF, 0),
                    "its stored length is larger than the file"},
        DamagedCase{"OnePieceOnAPageBeyondTheFile", header(0x40000010, 0x7FFFFF00),
                    "its page is missing or cut short"},
        DamagedCase{"OnePieceOnTheFileHeader", header(0x40000010, 0x00000001),
                    "its page is missing or cut short"},
        DamagedCase{"ChainWithoutAFirstPage", header(0x00000010, 0),
                    "its chain of pages ends early"},
        DamagedCase{"ChainOnAPageThatIsNoDataPage", header(0x00000010, 0x00000200),
                    "a page of its chain is missing or empty"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
