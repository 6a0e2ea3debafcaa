/*
 * Turns a typed value into the text of a cell, appended to a string the caller owns.
 * appendVariantText chooses by the value's kind, re-reads its 64 raw bits at that kind's width and
 * passes them to the formatter for integers, floats, scaled decimals, dates or object pointers.
 * The exported append functions use the same formatters, so a caller that already knows the kind
 * gets the same text without a Variant. Dates take two steps, from day number to calendar fields
 * and from fields to text, and a day number outside the supported years is written as a plain
 * number instead.
 */
#include "brimvale/core/variant_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "brimvale/core/utf16.h"

namespace brimvale {
namespace {

// Stands for a null object pointer and for a kind that appendVariantText has no case for, so that
// neither looks like an empty cell.
constexpr std::string_view noTextForm = "<nil>";

template <typename Int>
std::string integerText(Int value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

// Shortest round-trip digits come from to_chars' scientific form ("d.ddde+XX"); the layout
// around them is ours, so that it never depends on a locale or on printf's defaults.
template <typename Float>
std::string shortestFloatText(Float value) {
  // NaN and infinities must leave here: to_chars writes them without an exponent, and the code
  // below relies on finding an 'e'.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  std::string out = std::signbit(value) ? "-" : "";
  // The sign is already in place, so negative zero gives "-0".
  if (value == 0) return out + "0";

  char buffer[64];
  // The argument keeps its own type, so a float gets the shortest digits that identify a float:
  // 0.1f gives 1e-01, not the longer digits of its double value.
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific)
          .ptr;
  const std::string_view scientific(buffer, end - buffer);
  const auto e = scientific.find('e');
  std::string digits;
  for (const char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  const auto exponentText = scientific.substr(e + 1);
  // from_chars accepts a minus sign but not a plus sign, so a '+' has to be stepped over.
  std::from_chars(exponentText.data() + (exponentText[0] == '+' ? 1 : 0),
                  exponentText.data() + exponentText.size(), exponent);

  // 1234567 has exponent 6 and becomes "1.234567e+06"; 0.00001 has exponent -5 and becomes
  // "1e-05".
  if (exponent < -4 || exponent >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    // The exponent has at least two digits: 6 is written "06", while 100 stays "100".
    if (magnitude < 10) out += '0';
    out += integerText(magnitude);
  } else if (exponent < 0) {
    // 0.00125 arrives as digits "125" with exponent -3, so two zeros follow the point before the
    // digits.
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    // The point falls after exponent + 1 digits. 1500 has digits "15" and exponent 3, so two zeros
    // fill it up to four; 12.5 has digits "125" and exponent 1, so the point goes after "12".
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
      out += digits;
      out.append(integerDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, integerDigits);
      out += '.';
      out.append(digits, integerDigits);
    }
  }
  return out;
}

// Prints the first pointer-sized word stored in the object, not the object's own address. A
// non-null pointer must therefore refer to a live object of at least that size.
std::string objectText(const void* object, std::string_view open, std::string_view close) {
  if (object == nullptr) return std::string(noTextForm);
  std::uintptr_t methodTable = 0;
  std::memcpy(&methodTable, object, sizeof methodTable);
  // Two hex digits for each byte are the most there can be, and to_chars adds no terminator, so
  // the buffer needs no spare room.
  char digits[2 * sizeof methodTable];
  const auto end = std::to_chars(digits, digits + sizeof digits, methodTable, 16).ptr;
  std::string out(open);
  out += "0x";
  out.append(digits, end);
  out += close;
  return out;
}

// Keeps only the low bytes that T holds, whatever the upper ones contain; a signed T takes its
// sign from its own top bit, so 0xFFFF read as int16_t is -1.
template <typename T>
T low(std::uint64_t bits) {
  return static_cast<T>(bits);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
  // Moves the origin to 0000-03-01. With years that begin in March, the leap day is the last day
  // of its year and shifts no month.
  days += 719468;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so negative days are
  // lowered first to round down: -1 gives era -1 and day 146096 within it.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days before dividing by 365. Day 1460 is the leap day that ends the fourth
  // year: (1460 - 1) / 365 keeps it in year 3, where a plain division would give 4.
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March on have 153 days. Day 31 gives (155 + 2) / 153 = 1, which is April, and
  // the next line makes it day 1.
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  // January and February end a year that began in March, so they belong to the next calendar year.
  year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2));
}

void appendPadded(std::string& out, int value, int width) {
  const std::string digits = integerText(value);
  // A value longer than the width is written whole, never cut.
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

std::string floatText(double value) {
  return shortestFloatText(value);
}
std::string floatText(float value) {
  return shortestFloatText(value);
}

std::string scaledDecimalText(std::uint32_t high, std::uint64_t low, unsigned scale,
                              bool negative) {
  // Long division by ten over 32-bit limbs, most significant first: 32-bit targets have no
  // 128-bit integer type.
  std::uint32_t limbs[] = {high, static_cast<std::uint32_t>(low >> 32),
                           static_cast<std::uint32_t>(low)};
  std::string digits;
  bool more = true;
  // Each pass divides the whole number by ten and yields its last digit. The test comes after the
  // division, so zero still yields one "0".
  while (more) {
    std::uint64_t remainder = 0;
    more = false;
    for (std::uint32_t& limb : limbs) {
      // The remainder is below 10, so the quotient of this step fits in 32 bits again.
      const std::uint64_t current = (remainder << 32) | limb;
      limb = static_cast<std::uint32_t>(current / 10);
      remainder = current % 10;
      more = more || limb != 0;
    }
    digits += static_cast<char>('0' + remainder);
  }
  std::reverse(digits.begin(), digits.end());
  // Leaves at least one digit before the point: 5 with scale 3 becomes "0005" and then "0.005".
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');

  const std::size_t point = digits.size() - scale;
  // A view into digits, which must not change from here on. 12500 with scale 3 has the fraction
  // "500", trimmed to "5", and gives "12.5".
  std::string_view fraction = std::string_view(digits).substr(point);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);

  std::string out;
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  if (negative && !zero) out += '-';
  out.append(digits, 0, point);
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

std::optional<DateTime> oleDateToDateTime(double dayNumber) {
  // Years 100 to 9999, as OLE Automation defines its dates; the bounds keep the arithmetic
  // below far from overflow.
  constexpr double first = -657434.0;  // 0100-01-01
  constexpr double last = 2958466.0;   // 10000-01-01
  // Written as a negated test so that NaN fails it too; converting NaN to an integer below would
  // be undefined. The lower bound is one day wider because -657434.5 is still noon of day -657434.
  if (!(dayNumber > first - 1 && dayNumber < last)) return std::nullopt;

  // The whole part counts days from 1899-12-30, backwards below zero; the fraction's
  // magnitude is the time of that day either way. The seconds are rounded half away from zero,
  // as llround does, without its call: for x >= 0, x - floor(x) is exact.
  auto days = static_cast<std::int64_t>(dayNumber);
  const double fraction = std::fabs(dayNumber - static_cast<double>(days)) * 86400.0;
  auto seconds = static_cast<std::int64_t>(fraction);
  if (fraction - static_cast<double>(seconds) >= 0.5) ++seconds;
  // Rounding can reach a full day: 1.999999 gives 86399.9 seconds, rounded to 86400, which is
  // midnight of day 2. Time runs forward on negative days too, so the carry is always plus one.
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  // 25569 days lie between 1899-12-30 and 1970-01-01.
  const DateTime when = dateTimeOf(days - 25569, seconds);
  // Checked again after the carry, which can push the last half second of 9999 into year 10000.
  if (when.year < 100 || when.year > 9999) return std::nullopt;
  return when;
}

DateTime dateTimeOf(std::int64_t daysSince1970, std::int64_t secondOfDay) {
  DateTime when{};
  civilFromDays(daysSince1970, when.year, when.month, when.day);
  const auto second = static_cast<std::uint32_t>(secondOfDay);  // below 86400
  when.hour = static_cast<int>(second / 3600);
  when.minute = static_cast<int>(second / 60 % 60);
  when.second = static_cast<int>(second % 60);
  when.millisecond = 0;
  return when;
}

std::string dateTimeText(const DateTime& when) {
  std::string out;
  out.reserve(32);
  appendPadded(out, when.year, 4);
  out += '-';
  appendPadded(out, when.month, 2);
  out += '-';
  appendPadded(out, when.day, 2);
  out += ' ';
  appendPadded(out, when.hour, 2);
  out += ':';
  appendPadded(out, when.minute, 2);
  out += ':';
  appendPadded(out, when.second, 2);
  if (when.millisecond != 0) {
    std::string fraction;
    // Padding comes before trimming so that the place value survives: 50 becomes "050" and then
    // ".05". A non-zero value keeps the trimming from emptying the string.
    appendPadded(fraction, when.millisecond, 3);
    while (fraction.back() == '0') fraction.pop_back();
    out += '.';
    out += fraction;
  }
  out += " +0000 UTC";
  return out;
}

namespace {

template <typename Int>
void appendInteger(std::string& out, Int value) {
  // Written in place: no integer has more than 20 digits and a sign.
  const std::size_t at = out.size();
  // The callback returns the string's whole new length, not the count added, so it measures from
  // text; the characters before at are kept.
  out.resize_and_overwrite(at + 21, [&](char* text, std::size_t) {
    return static_cast<std::size_t>(std::to_chars(text + at, text + at + 21, value).ptr - text);
  });
}

// "00" to "99", so that two digits cost one copy.
constexpr auto digitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Two digits of 0 to 99.
char* putTwo(char* to, int value) {
  // The value must be within 0 to 99, or the copy reads outside the table; 7 copies the pair at
  // index 14, "07".
  std::memcpy(to, &digitPairs[2 * static_cast<std::size_t>(value)], 2);
  return to + 2;
}

// dateTimeText for the whole seconds that every date read from a database has: one fixed
// layout, written in place.
void appendWholeSecondDate(std::string& out, const DateTime& when) {
  constexpr std::size_t length = 29;  // "2024-03-15 12:00:00 +0000 UTC"
  const std::size_t at = out.size();
  out.resize_and_overwrite(at + length, [&](char* text, std::size_t) {
    char* to = text + at;
    // Two pairs hold the year, so it must lie within 0 to 9999; oleDateToDateTime lets through
    // only 100 to 9999.
    to = putTwo(to, when.year / 100);
    to = putTwo(to, when.year % 100);
    *to++ = '-';
    to = putTwo(to, when.month);
    *to++ = '-';
    to = putTwo(to, when.day);
    *to++ = ' ';
    to = putTwo(to, when.hour);
    *to++ = ':';
    to = putTwo(to, when.minute);
    *to++ = ':';
    to = putTwo(to, when.second);
    std::memcpy(to, " +0000 UTC", 10);
    return at + length;
  });
}

}  // namespace

void appendIntegerText(std::string& out, std::int64_t value) {
  appendInteger(out, value);
}

// Currency: ten-thousandths in a signed 64-bit integer, written exactly.
void appendCurrencyText(std::string& out, std::int64_t tenThousandths) {
  const bool negative = tenThousandths < 0;
  // Negated as unsigned, because the smallest signed value has no positive counterpart.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                           : static_cast<std::uint64_t>(tenThousandths);
  const auto fraction = static_cast<int>(magnitude % 10000);
  // A sign, at most 15 whole digits, a point and four digits.
  const std::size_t at = out.size();
  out.resize_and_overwrite(at + 21, [&](char* text, std::size_t) {
    char* to = text + at;
    if (negative) *to++ = '-';
    to = std::to_chars(to, text + at + 21, magnitude / 10000).ptr;
    // 12500 is 1 and 2500 ten-thousandths: ".2500" is trimmed to length 3, giving "1.25". With a
    // non-zero fraction the trimming stops before it reaches the point.
    if (fraction != 0) {
      *to = '.';
      putTwo(to + 1, fraction / 100);
      putTwo(to + 3, fraction % 100);
      std::size_t length = 5;
      while (to[length - 1] == '0') --length;
      to += length;
    }
    return static_cast<std::size_t>(to - text);
  });
}

void appendDateText(std::string& out, double dayNumber) {
  // Without a date the number itself is kept: 3000000 is past year 9999 and gives "3e+06".
  if (const auto when = oleDateToDateTime(dayNumber)) {
    if (when->millisecond == 0) return appendWholeSecondDate(out, *when);
    out += dateTimeText(*when);
    return;
  }
  out += floatText(dayNumber);
}

void appendFloatText(std::string& out, double value) {
  out += floatText(value);
}

void appendFloatText(std::string& out, float value) {
  out += floatText(value);
}

void appendVariantText(const Variant& value, std::string& out) {
  const std::uint64_t bits = value.bits;
  switch (value.vt) {
    case vt::empty:
    case vt::null:
      return;
    case vt::i2:
      return appendInteger(out, low<std::int16_t>(bits));
    case vt::i4:
    case vt::int_:
      return appendInteger(out, low<std::int32_t>(bits));
    case vt::r4:
      // Stays a float, so that the overload with float precision is chosen.
      return appendFloatText(out, std::bit_cast<float>(low<std::uint32_t>(bits)));
    case vt::r8:
      return appendFloatText(out, std::bit_cast<double>(bits));
    case vt::cy:
      return appendCurrencyText(out, low<std::int64_t>(bits));
    case vt::decimal:
      out += scaledDecimalText(value.decimalHigh, bits, value.decimalScale, value.decimalNegative);
      return;
    case vt::date:
      return appendDateText(out, std::bit_cast<double>(bits));
    case vt::bstr:
      if (value.text) appendUtf16AsUtf8(out, *value.text);
      return;
    case vt::dispatch:
      // Doubled braces tell a dispatch object from an unknown one, which gets single braces.
      out += objectText(value.object, "&{{", "}}");
      return;
    case vt::boolean:
      // Any non-zero 16-bit value counts as true, not just 0xFFFF.
      out += low<std::uint16_t>(bits) != 0 ? "true" : "false";
      return;
    case vt::unknown:
      out += objectText(value.object, "&{", "}");
      return;
    case vt::i1:
      return appendInteger(out, low<std::int8_t>(bits));
    case vt::ui1:
      return appendInteger(out, low<std::uint8_t>(bits));
    case vt::ui2:
      return appendInteger(out, low<std::uint16_t>(bits));
    case vt::ui4:
    case vt::uint:
      return appendInteger(out, low<std::uint32_t>(bits));
    case vt::i8:
    case vt::intPtr:
      return appendInteger(out, low<std::int64_t>(bits));
    case vt::ui8:
    case vt::uintPtr:
      return appendInteger(out, bits);
    default:
      out += noTextForm;
      return;
  }
}

std::string variantText(const Variant& value) {
  std::string out;
  appendVariantText(value, out);
  return out;
}

}  // namespace brimvale
