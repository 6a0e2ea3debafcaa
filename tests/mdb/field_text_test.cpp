// Single values as our reader writes them, from rows built here byte by byte: Date/Time Extended
// at the edges of its range and of a second, calculated values of each kind and wrappers that
// do not hold what they say, and a column of a type no reader knows.
#include "brimvale/mdb/field_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brimvale/core/database_file.h"
#include "brimvale/core/variant_text.h"
#include "brimvale/mdb/pages.h"

using namespace brimvale;
using namespace brimvale::mdb;

namespace {

// A Jet 4 database of no pages: enough for values that lie in their rows.
class Values : public ::testing::Test {
 protected:
  // One column's value in a row of its own: fixed at offset 0, or the one variable column.
  Result<void> text(const Column& column, const std::string& stored, std::string& out) {
    TableDefinition table;
    table.varColumns = column.fixed ? 0 : 1;
    table.columns = {column};
    std::string bytes = {1, 0};  // the column count
    bytes += stored;
    if (!column.fixed) {
      const auto end = static_cast<char>(2 + stored.size());
      bytes += {end, 0, 2, 0, 1, 0};  // where the value ends and starts; one variable column
    }
    bytes += '\x01';  // the null mask: a value
    rowBytes_ = bytes;
    const Bytes row(reinterpret_cast<const std::uint8_t*>(rowBytes_.data()), rowBytes_.size());
    if (auto cracked = row_.crack(row, table, *formatOf(1)); !cracked) {
      return fail(cracked.error());
    }
    return texts_.text(table.columns[0], row_, out);
  }

  std::string textOf(const Column& column, const std::string& stored) {
    std::string out;
    const auto read = text(column, stored, out);
    return read ? out : "failed: " + read.error().message;
  }

  MemoryDatabaseFile file_{Bytes()};
  Pages pages_{file_, DatabaseHeader{.format = *formatOf(1)}};
  CodePageText codePage_{1252};
  FieldText texts_{pages_, codePage_};
  std::string rowBytes_;
  Row row_;
};

Column extendedDate() {
  return Column{.name = "When", .type = column_type::extendedDateTime, .length = 42, .fixed = true};
}

std::string extendedValue(const std::string& days, const std::string& seconds,
                          const std::string& fraction) {
  return days + ":" + seconds + fraction + ":7" + std::string(1, '\0');
}

TEST_F(Values, DateTimeExtendedIsTheDateTimeOfTheSameMoment) {
  const struct {
    const char* days;
    const char* seconds;
    const char* fraction;
    std::string text;
  } cases[] = {
      {"0000000000000737954", "000000045900", "0000000", "2021-06-14 12:45:00 +0000 UTC"},
      // Half a second rounds up, into the next day too; less rounds down.
      {"0000000000000737954", "000000081912", "3456789", "2021-06-14 22:45:12 +0000 UTC"},
      {"0000000000000737954", "000000086399", "5000000", "2021-06-15 00:00:00 +0000 UTC"},
      {"0000000000000737954", "000000086399", "4999999", "2021-06-14 23:59:59 +0000 UTC"},
      // The years before 100, which a Date/Time does not reach, as dates too.
      {"0000000000000000000", "000000000000", "0000000", "0001-01-01 00:00:00 +0000 UTC"},
      {"0000000000000018000", "000000003600", "0000000", "0050-04-14 01:00:00 +0000 UTC"},
      {"0000000000003652058", "000000086399", "4000000", "9999-12-31 23:59:59 +0000 UTC"},
      // Past the last second once rounded: the day number, as a Date/Time there gives it.
      {"0000000000003652058", "000000086399", "9000000", "2.9584659999988424e+06"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textOf(extendedDate(), extendedValue(c.days, c.seconds, c.fraction)), c.text)
        << c.days << ":" << c.seconds << c.fraction;
  }
}

TEST_F(Values, DateTimeExtendedNotInItsStoredFormIsDamage) {
  for (const std::string& stored :
       {extendedValue("000000000000073795x", "000000045900", "0000000"),
        extendedValue("0000000000003652059", "000000000000", "0000000"),
        extendedValue("0000000000000737954", "000000086400", "0000000"),
        std::string("0000000000000737954;0000000459000000000:7") + '\0'}) {
    std::string out;
    const auto read = text(extendedDate(), stored, out);
    ASSERT_FALSE(read) << stored;
    EXPECT_EQ(read.error().kind, Failure::damaged);
    EXPECT_EQ(read.error().message, "a Date/Time Extended value is not in the form Access stores");
  }
}

// The numbers and dates of an account table, each as the Variant of its type writes it; a value
// with fewer bytes than its type is damage.
TEST_F(Values, NumbersAndDatesAsTheirVariantsWriteThem) {
  const struct {
    std::uint8_t type;
    std::string stored;
    std::string text;
  } cases[] = {
      {column_type::byte, "\xFF", "255"},
      {column_type::integer, "\xFE\xFF", "-2"},
      {column_type::longInteger, std::string("\x00\x00\x00\x80", 4), "-2147483648"},
      {column_type::money, std::string("\x50\xC3\0\0\0\0\0\0", 8), "5"},
      {column_type::money, std::string("\x92\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), "-0.011"},
      {column_type::dateTime, std::string("\0\0\0\0\xD0\x26\xE6\x40", 8),
       "2024-03-15 12:00:00 +0000 UTC"},
      {column_type::dateTime, std::string(8, '\0'), "1899-12-30 00:00:00 +0000 UTC"},
      // Past the year 9999: the day number.
      {column_type::dateTime, std::string("\0\0\0\0\0\x6A\xF8\x41", 8), "6.5536e+09"},
  };
  for (const auto& c : cases) {
    const Column column{.name = "N",
                        .type = c.type,
                        .length = static_cast<std::uint16_t>(c.stored.size()),
                        .fixed = true};
    EXPECT_EQ(textOf(column, c.stored), c.text) << int{c.type};
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(c.stored.data()), c.stored.size());
    EXPECT_EQ(textOf(column, c.stored), variantText(fixedVariant(column, bytes)->value()))
        << int{c.type};
    if (c.stored.size() > 1) {
      Column cut = column;
      cut.length = static_cast<std::uint16_t>(c.stored.size() - 1);
      EXPECT_EQ(textOf(cut, c.stored.substr(1)), "failed: a value is shorter than its type")
          << int{c.type};
    }
  }
}

Column calculated(std::uint8_t resultType) {
  return Column{.name = "Computed",
                .type = column_type::doublePrecision,  // what Access stores is not the result
                .length = 39,
                .calculated = true,
                .resultType = resultType};
}

// Sixteen bytes, the value's length, the value, three bytes.
std::string wrapped(const std::string& value) {
  const auto length = static_cast<std::uint32_t>(value.size());
  return std::string(16, '\0') +
         std::string{static_cast<char>(length), static_cast<char>(length >> 8), 0, 0} + value +
         std::string(3, '\0');
}

TEST_F(Values, ACalculatedValueIsReadAsItsResultType) {
  const struct {
    std::uint8_t type;
    std::string value;
    std::string text;
  } cases[] = {
      {column_type::boolean, "\xFF", "true"},
      {column_type::boolean, std::string(1, '\0'), "false"},
      {column_type::longInteger, std::string("\x0C\0\0\0", 4), "12"},
      {column_type::money, std::string("\x55\xA8\xAB\x31\0\0\0\0", 8), "83333.3333"},
      {column_type::single, std::string("\x59\x73\x21\x45", 4), "2583.2092"},
      {column_type::text, "\xFF\xFEWayne, Bruce", "Wayne, Bruce"},
      // Decimal: length, scale, sign, then a 32-bit word and a 64-bit one, most significant
      // first; or two 64-bit words.
      {column_type::numeric, std::string("\x0E\0\x0A\0\0\0\0\0\xEC\x04\xB0\x1F\xE7\xAE\0\0", 16),
       "19230.7692307692"},
      {column_type::numeric,
       std::string("\x0E\0\x12\x80\x58\xE9\x93\xB6\x74\x4D\xEA\xC8\xF7\xAA\x52\x18", 16),
       "-56505085819.42479129657228018"},
      {column_type::numeric, std::string("\x12\0\x02\0\0\0\0\0\0\0\0\0\x39\x30\0\0\0\0\0\0", 20),
       "123.45"},
      // No value computed: NULL.
      {column_type::longInteger, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textOf(calculated(c.type), wrapped(c.value)), c.text) << int{c.type};
  }
}

TEST_F(Values, ACalculatedValueThatItsWrapperDoesNotHoldIsDamage) {
  const struct {
    Column column;
    std::string stored;
    std::string reason;
  } cases[] = {
      {calculated(column_type::longInteger), std::string(19, '\0'),
       "a calculated value is shorter than its wrapper"},
      {calculated(column_type::longInteger), wrapped("\x01\x02\x03\x04").substr(0, 22),
       "a calculated value is longer than its wrapper"},
      {calculated(column_type::numeric), wrapped(std::string("\x02\0\0\0", 4)),
       "a calculated decimal is cut short"},
      {calculated(column_type::numeric),
       wrapped(std::string("\x12\0\x02\0\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20)),
       "a calculated decimal is out of range"},
      {calculated(0), wrapped("x"), "the table's properties give no result type for it"},
  };
  for (const auto& c : cases) {
    std::string out;
    const auto read = text(c.column, c.stored, out);
    ASSERT_FALSE(read) << c.reason;
    EXPECT_EQ(read.error().kind, Failure::damaged);
    EXPECT_EQ(read.error().message, c.reason);
  }
}

TEST_F(Values, AColumnOfATypeNoReaderKnowsFailsNamingItsType) {
  std::string out;
  const auto read =
      text(Column{.name = "Mystery", .type = 0x46, .length = 4, .fixed = true}, "abcd", out);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, Failure::unsupported);
  EXPECT_EQ(read.error().message, "Mystery has a type (70) that this program cannot read");

  const auto calculatedAsBytes = text(calculated(column_type::ole), wrapped("x"), out);
  ASSERT_FALSE(calculatedAsBytes);
  EXPECT_EQ(calculatedAsBytes.error().kind, Failure::unsupported);
  EXPECT_EQ(calculatedAsBytes.error().message,
            "Computed is calculated as a type (11) that this program cannot read");
}

}  // namespace
