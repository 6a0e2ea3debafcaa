/*
 * Compares variantText with exact expected strings over tables of typed values: whole numbers,
 * text, scaled decimals, floats, dates, object pointers and type codes that come out as "<nil>".
 * The mixed cases stand in one table at namespace level, while floats and dates have tables inside
 * their own tests and go in through doubleVariant, floatVariant and dateVariant. The calendar
 * functions dateTimeOf and dateTimeText are also called directly, one over a long run of days and
 * the other for its milliseconds. The tests share only constant data, so their order doesn't
 * matter.
 */
#include "brimvale/core/variant_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace brimvale;

namespace {

struct Case {
  const char* name;
  Variant value;
  // A std::string rather than a char pointer, because one expected text holds a zero byte in the
  // middle and has to be compared at its full length of 3.
  std::string text;
};

// The magnitude is high * 2^64 + low, divided by 10^scale: low 125000 with scale 4 is 12.5. The
// sign is kept apart from the magnitude, so a negative zero can be built; its expected text is
// plain "0".
Variant decimalVariant(std::uint32_t high, std::uint64_t low, std::uint8_t scale, bool negative) {
  return Variant{.vt = vt::decimal,
                 .bits = low,
                 .decimalHigh = high,
                 .decimalScale = scale,
                 .decimalNegative = negative};
}

// Rows with raw `bits` check which bytes a type reads: i2 takes the low 16 bits, so FFFF gives -1
// whatever the high half holds. Currency counts ten-thousandths, so 155000 is 15.5. The "28 nines"
// row is 10^28 - 1, spread over the high 32 and low 64 bits. An unpaired surrogate becomes U+FFFD,
// the bytes EF BF BD. The expected text of "bstr" is split in two because a hex escape would
// otherwise swallow the following "e" as one more digit.
const Case cases[] = {
    {"empty", Variant{}, ""},
    {"null", nullVariant(), ""},
    {"i2", integerVariant(vt::i2, -32768), "-32768"},
    {"i2 reads only its low bytes", Variant{.vt = vt::i2, .bits = 0xFFFF0000'0000FFFF}, "-1"},
    {"i4 negative", integerVariant(vt::i4, -5), "-5"},
    {"int", integerVariant(vt::int_, 2147483647), "2147483647"},
    {"i1 byte FF", Variant{.vt = vt::i1, .bits = 0xFF}, "-1"},
    {"ui1 byte FF", Variant{.vt = vt::ui1, .bits = 0xFF}, "255"},
    {"ui2", Variant{.vt = vt::ui2, .bits = 0xFFFF}, "65535"},
    {"ui4", Variant{.vt = vt::ui4, .bits = 0xFFFFFFFF}, "4294967295"},
    {"uint", Variant{.vt = vt::uint, .bits = 0xFFFFFFFF}, "4294967295"},
    {"i8 smallest", integerVariant(vt::i8, std::numeric_limits<std::int64_t>::min()),
     "-9223372036854775808"},
    {"ui8 largest", Variant{.vt = vt::ui8, .bits = ~0ull}, "18446744073709551615"},
    {"int ptr", integerVariant(vt::intPtr, -7), "-7"},
    {"uint ptr", Variant{.vt = vt::uintPtr, .bits = ~0ull}, "18446744073709551615"},
    {"zero", integerVariant(vt::i4, 0), "0"},
    {"bool true", booleanVariant(true), "true"},
    {"bool 1", Variant{.vt = vt::boolean, .bits = 1}, "true"},
    {"bool false", booleanVariant(false), "false"},
    {"bstr", textVariant(u"z\u00f6e"),
     "z\xc3\xb6"
     "e"},
    {"bstr empty", textVariant(u""), ""},
    {"bstr null", Variant{.vt = vt::bstr}, ""},
    {"bstr zero unit", textVariant(std::u16string_view(u"a\0b", 3)), std::string("a\0b", 3)},
    {"bstr ascii runs around others", textVariant(u"abcdefg\u00e9hijk\U0001F600wxyz\u4e2d"),
     "abcdefg\xC3\xA9hijk\xF0\x9F\x98\x80wxyz\xE4\xB8\xAD"},
    {"bstr surrogate pair", textVariant(u"\U0001F600"), "\xF0\x9F\x98\x80"},
    {"bstr lone high at end", textVariant(std::u16string_view(u"a\xD800", 2)), "a\xEF\xBF\xBD"},
    {"bstr lone high then text", textVariant(std::u16string_view(u"\xD800x", 2)), "\xEF\xBF\xBDx"},
    {"bstr lone low", textVariant(std::u16string_view(u"\xDC00", 1)), "\xEF\xBF\xBD"},
    {"currency", currencyVariant(155000), "15.5"},
    {"currency negative", currencyVariant(-27500), "-2.75"},
    {"currency smallest unit", currencyVariant(1), "0.0001"},
    {"currency whole", currencyVariant(10000000000), "1000000"},
    {"currency zero", currencyVariant(0), "0"},
    {"currency largest", currencyVariant(std::numeric_limits<std::int64_t>::max()),
     "922337203685477.5807"},
    {"currency smallest", currencyVariant(std::numeric_limits<std::int64_t>::min()),
     "-922337203685477.5808"},
    {"decimal", decimalVariant(0, 125000, 4, false), "12.5"},
    {"decimal negative zero", decimalVariant(0, 0, 2, true), "0"},
    {"decimal 28 nines", decimalVariant(0x204FCE5E, 0x3E25026110000000 - 1, 0, false),
     "9999999999999999999999999999"},
    {"decimal all scale", decimalVariant(0, 5, 28, true), "-0.0000000000000000000000000005"},
    {"array", Variant{.vt = vt::array | vt::ui1}, "<nil>"},
    {"byref", Variant{.vt = vt::byref | vt::i4}, "<nil>"},
    {"error code", Variant{.vt = vt::error}, "<nil>"},
    {"variant", Variant{.vt = vt::variant}, "<nil>"},
    {"code 15", Variant{.vt = 15}, "<nil>"},
    {"record", Variant{.vt = 36}, "<nil>"},
    {"above 38", Variant{.vt = 64}, "<nil>"},
    {"null dispatch", Variant{.vt = vt::dispatch}, "<nil>"},
    {"null unknown", Variant{.vt = vt::unknown}, "<nil>"},
};

TEST(VariantText, EachTypeCode) {
  // EXPECT rather than ASSERT, so one wrong row doesn't hide the rest; the streamed name tells
  // which row failed.
  for (const Case& c : cases) EXPECT_EQ(variantText(c.value), c.text) << c.name;
}

// The same object prints with two pairs of braces as dispatch and with one as unknown; a null
// pointer of either type gives "<nil>" in the table above.
TEST(VariantText, ObjectsShowTheirMethodTable) {
  struct FakeObject {
    std::uintptr_t methodTable;
  };
  // The variants hold only this object's address, so it has to outlive both calls.
  const FakeObject object{0x7ffe12ab};
  EXPECT_EQ(variantText(Variant{.vt = vt::dispatch, .object = &object}), "&{{0x7ffe12ab}}");
  EXPECT_EQ(variantText(Variant{.vt = vt::unknown, .object = &object}), "&{0x7ffe12ab}");
}

// Plain notation holds from 0.0001 up to just under a million; 1000000 and 0.00009 already take an
// exponent of at least two digits. The digits are the fewest that read back as the same value,
// which is why 0.1 + 0.2 needs seventeen of them.
TEST(VariantText, FloatForms) {
  const struct {
    double value;
    const char* text;
  } doubles[] = {
      {12.5, "12.5"},
      {100000, "100000"},
      {999999, "999999"},
      {999999.5, "999999.5"},
      {1000000, "1e+06"},
      {1500000, "1.5e+06"},
      {1234567, "1.234567e+06"},
      {0.0001, "0.0001"},
      {0.00009, "9e-05"},
      {1e100, "1e+100"},
      {-2.75, "-2.75"},
      {0, "0"},
      {-0.0, "-0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {120, "120"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& c : doubles) {
    EXPECT_EQ(variantText(doubleVariant(c.value)), c.text) << c.text;
  }

  // Floats need their own shortest form: widened to double first, 0.1f would print as
  // 0.10000000149011612.
  const struct {
    float value;
    const char* text;
  } floats[] = {
      {0.1f, "0.1"},
      {16777216.0f, "1.6777216e+07"},
      {1e-05f, "1e-05"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {-0.0f, "-0"},
  };
  for (const auto& c : floats) {
    EXPECT_EQ(variantText(floatVariant(c.value)), c.text) << c.text;
  }
}

// Day 0 is 1899-12-30. For a negative number the whole part counts days back, but the fraction
// still runs forward within the day: -1.25 is one day back, then 06:00. So -0.5 and 0.5 name the
// same moment. Rounding comes before the range check: 2958465.99999999 would round up into the
// year 10000, so it prints as a number.
TEST(VariantText, Dates) {
  const struct {
    double dayNumber;
    const char* text;
  } dates[] = {
      {0, "1899-12-30 00:00:00 +0000 UTC"},
      {45366, "2024-03-15 00:00:00 +0000 UTC"},
      {45366.5, "2024-03-15 12:00:00 +0000 UTC"},
      {0.5, "1899-12-30 12:00:00 +0000 UTC"},
      {-1.25, "1899-12-29 06:00:00 +0000 UTC"},
      {-0.5, "1899-12-30 12:00:00 +0000 UTC"},
      {-657434, "0100-01-01 00:00:00 +0000 UTC"},
      {2958465.999988426, "9999-12-31 23:59:59 +0000 UTC"},
      {60.0, "1900-02-28 00:00:00 +0000 UTC"},
      {61.0, "1900-03-01 00:00:00 +0000 UTC"},
      // Rounded to the nearest whole second, as Windows does.
      {45366 + (3723.25 / 86400), "2024-03-15 01:02:03 +0000 UTC"},
      {45366 + (3723.75 / 86400), "2024-03-15 01:02:04 +0000 UTC"},
      {45366.99999999, "2024-03-16 00:00:00 +0000 UTC"},
      // Outside the years 100 to 9999: the day number itself.
      {-700000.5, "-700000.5"},
      {2958466, "2.958466e+06"},
      {2958465.99999999, "2.95846599999999e+06"},
      {-657435, "-657435"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
  };
  for (const auto& c : dates) {
    EXPECT_EQ(variantText(dateVariant(c.dayNumber)), c.text) << c.dayNumber;
  }
}

// Every day from 400 years before the year 0 to 9999-12-31, against a calendar that counts
// forward one day at a time (proleptic Gregorian); the seconds of a day at its edges.
TEST(VariantText, EveryDayOfTheCalendar) {
  // Also right for the negative years used here, since the remainder of an exact multiple is 0 for
  // either sign: -400 is a leap year, -100 is not.
  const auto leap = [](int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; };
  const auto length = [&](int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
  };
  int year = -400;
  int month = 3;
  int day = 1;
  // 719468 days lie between 0000-03-01 and 1970-01-01, and 146097 days make up 400 Gregorian
  // years. This number and the three starting values above must name the same day, or the first
  // comparison fails.
  std::int64_t since1970 = -719468 - 146097;  // -0400-03-01
  for (; year < 10000; ++since1970) {
    const DateTime when = dateTimeOf(since1970, 0);
    // ASSERT stops at the first wrong day; an error in the calendar rule could otherwise report
    // millions of failures.
    ASSERT_EQ(when.year, year) << since1970;
    ASSERT_EQ(when.month, month) << since1970;
    ASSERT_EQ(when.day, day) << since1970;
    // The expected date moves on only after the comparison, in step with since1970, and rolls over
    // at the end of a month and of a year.
    if (++day > length(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  const DateTime last = dateTimeOf(0, 86399);
  EXPECT_EQ((std::array{last.hour, last.minute, last.second}), (std::array{23, 59, 59}));
  // 12 * 3600 + 34 * 60 + 56 = 45296, with three different parts so that swapped fields would
  // show.
  const DateTime noon = dateTimeOf(0, 45296);
  EXPECT_EQ((std::array{noon.hour, noon.minute, noon.second}), (std::array{12, 34, 56}));
}

// The fraction is three digits wide before its trailing zeros go, so 250 becomes .25 while 7 keeps
// its leading zeros as .007.
TEST(VariantText, MillisecondsDropTheirTrailingZeros) {
  const struct {
    int millisecond;
    const char* text;
  } cases[] = {{500, "2024-03-15 01:02:03.5 +0000 UTC"},
               {250, "2024-03-15 01:02:03.25 +0000 UTC"},
               {125, "2024-03-15 01:02:03.125 +0000 UTC"},
               {7, "2024-03-15 01:02:03.007 +0000 UTC"}};
  for (const auto& c : cases) {
    EXPECT_EQ(dateTimeText(DateTime{2024, 3, 15, 1, 2, 3, c.millisecond}), c.text);
  }
}

}  // namespace
