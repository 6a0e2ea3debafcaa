// Stored numbers, money, dates, decimals and GUIDs as the Variants ADO gives, and their text.
#include <gtest/gtest.h>

#include <vector>

#include "brimvale/core/variant_text.h"
#include "brimvale/mdb/mdb_value.h"

using namespace brimvale;

namespace {

// Passes stored column bytes to numericVariant and checks the type tag of the resulting Variant
// and the text variantText makes of it, so one table covers both steps. A second table holds bytes
// that must give an error and no Variant at all. The scale matters for decimals and is 0 for the
// other types. GUIDs skip the Variant, since guidText writes their text directly.
struct NumberCase {
  const char* name;
  int type;
  std::vector<std::uint8_t> stored;
  unsigned scale;
  std::uint16_t vt;
  std::string text;
};

class StoredNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(StoredNumber, BecomesTheVariantAdoGives) {
  const auto& c = GetParam();
  const auto value = numericVariant(c.type, c.stored, c.scale);
  ASSERT_TRUE(value) << value.error();
  // The tag is checked apart from the text because different types can print alike: 1 reads the
  // same as a two-byte or a four-byte integer.
  EXPECT_EQ(value->vt, c.vt);
  EXPECT_EQ(variantText(*value), c.text);
}

// Builds the 17 stored bytes of a decimal: the sign, where 0x80 means negative, then four words
// from the highest to the lowest, each little-endian. The highest word is left at zero because the
// Variant's decimal has only 96 bits.
std::vector<std::uint8_t> decimalBytes(std::uint8_t sign, std::uint32_t high, std::uint32_t mid,
                                       std::uint32_t low) {
  std::vector<std::uint8_t> bytes{sign, 0, 0, 0, 0};
  for (const std::uint32_t word : {high, mid, low}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  }
  return bytes;
}

// The decimals are an integer divided by a power of ten: 125000 with scale 4 is 12.5, and a middle
// word of 1 is 4294967296, which scale 2 turns into 42949672.96. The date is the double 0.5, half
// a day after 1899-12-30, hence noon. The integer cases sit at the ends of their ranges to show
// sign handling, and an Integer with three bytes uses the first two.
INSTANTIATE_TEST_SUITE_P(
    All, StoredNumber,
    ::testing::Values(
        NumberCase{"Byte", MDB_BYTE, {0xFF}, 0, vt::ui1, "255"},
        NumberCase{"IntegerNegative", MDB_INT, {0x00, 0x80}, 0, vt::i2, "-32768"},
        NumberCase{"LongLargest", MDB_LONGINT, {0xFF, 0xFF, 0xFF, 0x7F}, 0, vt::i4, "2147483647"},
        NumberCase{"LongSmallest", MDB_LONGINT, {0x00, 0x00, 0x00, 0x80}, 0, vt::i4, "-2147483648"},
        NumberCase{"LargeNumberSmallest",
                   mdbLargeNumber,
                   {0, 0, 0, 0, 0, 0, 0, 0x80},
                   0,
                   vt::i8,
                   "-9223372036854775808"},
        NumberCase{"LargeNumberMinusOne", mdbLargeNumber, std::vector<std::uint8_t>(8, 0xFF), 0,
                   vt::i8, "-1"},
        // -2.75 is -27500 ten-thousandths.
        NumberCase{"Currency",
                   MDB_MONEY,
                   {0x94, 0x94, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                   0,
                   vt::cy,
                   "-2.75"},
        NumberCase{"Single", MDB_FLOAT, {0xCD, 0xCC, 0xCC, 0x3D}, 0, vt::r4, "0.1"},
        NumberCase{"Double", MDB_DOUBLE, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 0, vt::r8, "1.5"},
        NumberCase{"DateIsTheRawDayNumber",
                   MDB_DATETIME,
                   {0, 0, 0, 0, 0, 0, 0xE0, 0x3F},
                   0,
                   vt::date,
                   "1899-12-30 12:00:00 +0000 UTC"},
        NumberCase{"DecimalNegativeWithScale", MDB_NUMERIC, decimalBytes(0x80, 0, 0, 125000), 4,
                   vt::decimal, "-12.5"},
        NumberCase{"DecimalAllNinetySixBits", MDB_NUMERIC,
                   decimalBytes(0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0, vt::decimal,
                   "79228162514264337593543950335"},
        NumberCase{"DecimalMiddleWord", MDB_NUMERIC, decimalBytes(0, 0, 1, 0), 2, vt::decimal,
                   "42949672.96"},
        NumberCase{"ExtraBytesIgnored", MDB_INT, {0x01, 0x00, 0xAA}, 0, vt::i2, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadNumberCase {
  const char* name;
  int type;
  std::vector<std::uint8_t> stored;
  unsigned scale;
};

class DamagedNumber : public ::testing::TestWithParam<BadNumberCase> {};

// Only the failure is checked, not its text.
TEST_P(DamagedNumber, IsAnErrorRatherThanAWrongValue) {
  const auto& c = GetParam();
  EXPECT_FALSE(numericVariant(c.type, c.stored, c.scale));
}

// The short cases are one byte below what their type needs: 3 of 4, 7 of 8 and 16 of 17. The 1
// right after the sign byte lies in the highest word, so that number needs more than 96 bits.
// Scale 29 is one past the largest allowed, although the digits are all zero.
INSTANTIATE_TEST_SUITE_P(
    All, DamagedNumber,
    ::testing::Values(BadNumberCase{"ShortLong", MDB_LONGINT, {1, 2, 3}, 0},
                      BadNumberCase{"ShortDouble", MDB_DOUBLE, {1, 2, 3, 4, 5, 6, 7}, 0},
                      BadNumberCase{"ShortDecimal", MDB_NUMERIC, std::vector<std::uint8_t>(16), 0},
                      BadNumberCase{"DecimalBeyondNinetySixBits",
                                    MDB_NUMERIC,
                                    {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                                    0},
                      BadNumberCase{"DecimalScaleBeyond28", MDB_NUMERIC,
                                    std::vector<std::uint8_t>(17), 29},
                      BadNumberCase{"NotANumberType", MDB_TEXT, {1, 2, 3, 4}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The first three groups are stored with their bytes reversed, so 40 FC 29 6B prints as 6B29FC40
// and 47 CA as CA47, while the last eight bytes print in stored order.
TEST(Guid, IsUpperCaseWithBracesAndLittleEndianGroups) {
  const std::uint8_t stored[16] = {0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10,
                                   0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA};
  std::u16string out = u"left over";
  guidText(stored, out);
  EXPECT_EQ(out, u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
}

}  // namespace
