#include "brimvale/mdb/field_text.h"

#include <algorithm>
#include <array>
#include <bit>

#include "brimvale/core/variant_text.h"

namespace brimvale::mdb {
namespace {

// A little-endian integer of the span's width (1, 2, 4 or 8 bytes), as a 64-bit word.
std::uint64_t unsignedValue(Bytes bytes) {
  switch (bytes.size()) {
    case 1:
      return bytes[0];
    case 2:
      return le16(bytes, 0);
    case 4:
      return le32(bytes, 0);
    default:
      return le64(bytes, 0);
  }
}

// The same, signed, sign-extended to 64 bits.
std::uint64_t signExtended(Bytes bytes) {
  const std::uint64_t value = unsignedValue(bytes);
  const unsigned bits = 8 * static_cast<unsigned>(bytes.size());
  if (bits >= 64 || (value >> (bits - 1)) == 0) return value;
  return value | (~std::uint64_t{0} << bits);
}

constexpr Variant binaryVariant{.vt = vt::array | vt::ui1};

std::unexpected<Error> damaged(std::string_view why) {
  return std::unexpected(Error{std::string(why), Failure::damaged});
}

std::unexpected<Error> unreadableType(const Column& column) {
  return std::unexpected(Error{column.name + " has a type (" + std::to_string(column.type) +
                                   ") that this program cannot read",
                               Failure::unsupported});
}

// A calculated value's wrapper: 16 bytes, the value's length (4 bytes), the value, and a few
// bytes after it.
constexpr std::size_t wrapperLengthAt = 16;
constexpr std::size_t wrapperValueAt = 20;

std::expected<Bytes, std::string> unwrapped(Bytes wrapper) {
  if (wrapper.size() < wrapperValueAt) {
    return std::unexpected("a calculated value is shorter than its wrapper");
  }
  const std::uint32_t length = le32(wrapper, wrapperLengthAt);
  if (length > wrapper.size() - wrapperValueAt) {
    return std::unexpected("a calculated value is longer than its wrapper");
  }
  return wrapper.subspan(wrapperValueAt, length);
}

// A calculated Decimal: its length after these two bytes (0: to the end), the scale, the sign,
// then the magnitude in 4 to 16 bytes, most significant first: a leading 32-bit word where the
// length is no multiple of 8, then 64-bit words, each little-endian.
std::expected<Variant, std::string> calculatedDecimal(Bytes value) {
  if (value.size() < 4) return std::unexpected("a calculated decimal is cut short");
  const std::size_t stated = le16(value, 0);
  const std::size_t after = stated > 0 ? stated : value.size() - 2;  // the scale and sign too
  const std::size_t length = after < 2 ? 0 : std::min<std::size_t>((after - 2) / 4 * 4, 16);
  if (length == 0 || !fits(value, 4, length)) {
    return std::unexpected("a calculated decimal is cut short");
  }
  const std::uint8_t scale = value[2];
  if (scale > 28) return std::unexpected("a calculated decimal's scale is out of range");
  // The magnitude as 32-bit words, most significant first.
  std::array<std::uint32_t, 4> words{};
  std::size_t count = 0;
  std::size_t at = 4;
  if (length % 8 != 0) {
    words[count++] = le32(value, at);
    at += 4;
  }
  for (; at < 4 + length; at += 8) {
    words[count++] = le32(value, at + 4);
    words[count++] = le32(value, at);
  }
  // A DECIMAL holds 96 bits, as many as Access's 28 digits need.
  for (std::size_t i = 0; i + 3 < count; ++i) {
    if (words[i] != 0) return std::unexpected("a calculated decimal is out of range");
  }
  const auto word = [&](std::size_t fromEnd) {
    return fromEnd < count ? words[count - 1 - fromEnd] : 0u;
  };
  return Variant{.vt = vt::decimal,
                 .bits = (std::uint64_t{word(1)} << 32) | word(0),
                 .decimalHigh = word(2),
                 .decimalScale = scale,
                 .decimalNegative = value[3] != 0};
}

// Date/Time Extended: ASCII digits, days since 0001-01-01 (19), ":", seconds into the day
// (12) and ten-millionths of a second (7), then ":7" and a zero byte. Written as a Date/Time
// of the same moment is: rounded to the nearest second, half a second up.
std::expected<void, std::string> extendedDateText(Bytes stored, std::string& out) {
  constexpr std::size_t dayDigits = 19;
  constexpr std::size_t secondDigits = 12;
  constexpr std::size_t fractionDigits = 7;
  constexpr std::size_t length = dayDigits + 1 + secondDigits + fractionDigits;
  const auto number = [&](std::size_t from, std::size_t digits) -> std::optional<std::int64_t> {
    std::int64_t value = 0;
    for (std::size_t i = from; i < from + digits; ++i) {
      if (stored[i] < '0' || stored[i] > '9') return std::nullopt;
      value = value * 10 + (stored[i] - '0');
    }
    return value;
  };
  const auto days = stored.size() >= length ? number(0, dayDigits) : std::nullopt;
  const auto seconds = days ? number(dayDigits + 1, secondDigits) : std::nullopt;
  const auto fraction =
      seconds ? number(dayDigits + 1 + secondDigits, fractionDigits) : std::nullopt;
  // 9999-12-31 is day 3652058.
  constexpr std::int64_t lastDay = 3652058;
  constexpr std::int64_t day = 86400;
  if (!fraction || stored[dayDigits] != ':' || *days > lastDay || *seconds >= day) {
    return std::unexpected("a Date/Time Extended value is not in the form Access stores");
  }
  std::int64_t dayNumber = *days;
  std::int64_t second = *seconds + (*fraction >= 5'000'000 ? 1 : 0);
  if (second == day) {
    second = 0;
    ++dayNumber;
  }
  // 0001-01-01 is 719162 days before 1970-01-01.
  constexpr std::int64_t toUnixDays = 719162;
  if (dayNumber > lastDay) {
    // Past 9999-12-31 23:59:59 once rounded, where a Date/Time gives its day number.
    constexpr std::int64_t toOleDays = 693593;  // 0001-01-01 to 1899-12-30
    appendVariantText(
        dateVariant(static_cast<double>(*days - toOleDays) +
                    (static_cast<double>(*seconds) + static_cast<double>(*fraction) / 1e7) /
                        static_cast<double>(day)),
        out);
    return {};
  }
  out += dateTimeText(dateTimeOf(dayNumber - toUnixDays, second));
  return {};
}

}  // namespace

std::expected<std::optional<Variant>, std::string> fixedVariant(std::uint8_t type,
                                                                std::uint8_t scale, Bytes stored) {
  struct Layout {
    std::uint16_t vt;
    std::size_t width;
    bool isSigned;
  };
  Layout layout{};
  switch (type) {
    case column_type::byte:
      layout = {vt::ui1, 1, false};
      break;
    case column_type::integer:
      layout = {vt::i2, 2, true};
      break;
    case column_type::longInteger:
      layout = {vt::i4, 4, true};
      break;
    case column_type::largeNumber:
      layout = {vt::i8, 8, true};
      break;
    case column_type::money:
      layout = {vt::cy, 8, true};
      break;
    case column_type::single:
      layout = {vt::r4, 4, false};
      break;
    case column_type::doublePrecision:
      layout = {vt::r8, 8, false};
      break;
    case column_type::dateTime:
      layout = {vt::date, 8, false};
      break;
    case column_type::numeric:
      layout = {vt::decimal, 17, false};
      break;
    default:
      return std::nullopt;
  }
  if (stored.size() < layout.width) return std::unexpected("a value is shorter than its type");
  const Bytes bytes = stored.first(layout.width);
  if (type != column_type::numeric) {
    return Variant{.vt = layout.vt,
                   .bits = layout.isSigned ? signExtended(bytes) : unsignedValue(bytes)};
  }
  // A sign byte (0x80 for negative), then the 128-bit magnitude as four little-endian words,
  // the most significant first. Access keeps to 28 digits, which fit the 96 bits of a DECIMAL.
  if (le32(bytes, 1) != 0) return std::unexpected("a decimal value is out of range");
  if (scale > 28) return std::unexpected("a decimal column's scale is out of range");
  return Variant{.vt = vt::decimal,
                 .bits = (std::uint64_t{le32(bytes, 9)} << 32) | le32(bytes, 13),
                 .decimalHigh = le32(bytes, 5),
                 .decimalScale = scale,
                 .decimalNegative = (bytes[0] & 0x80) != 0};
}

void guidText(Bytes stored, std::string& out) {
  // Byte order of the text: the first three groups are little-endian numbers.
  constexpr std::array<int, 16> order = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  constexpr std::string_view hex = "0123456789ABCDEF";
  out += '{';
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    const std::uint8_t byte = stored[static_cast<std::size_t>(order[i])];
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
  }
  out += '}';
}

FieldText::FieldText(Pages& pages, const CodePageText& codePage)
    : jet3_(pages.format().jet3), codePage_(codePage), longValues_(pages) {}

void FieldText::appendStoredText(Bytes stored, std::string& out) const {
  if (jet3_) {
    codePage_.appendUtf8(stored, out);
  } else {
    appendUnicodeText(stored, out);
  }
}

Result<void> FieldText::text(const Column& column, const Row& row, std::string& out) {
  out.clear();
  return appendText(column, row, out);
}

Result<void> FieldText::appendText(const Column& column, const Row& row, std::string& out) {
  const std::size_t at = out.size();
  auto appended = valueText(column, row, out);
  if (!appended) out.resize(at);
  return appended;
}

Result<void> FieldText::valueText(const Column& column, const Row& row, std::string& out) {
  if (!column.calculated && !column_type::known(column.type)) return unreadableType(column);
  // A Yes/No value has no bytes: its bit in the null mask is the value, never NULL.
  if (column.type == column_type::boolean && !column.calculated) {
    out += row.present(column) ? "true" : "false";
    return {};
  }
  const FieldBytes stored = row.field(column);
  if (stored.state == FieldBytes::State::outsideRow) return damaged(outsideRow);
  if (stored.state == FieldBytes::State::null) return {};
  if (column.calculated) return calculatedText(column, stored.bytes, out);
  return typedText(column.type, column.scale, stored.bytes, out);
}

Result<void> FieldText::typedText(std::uint8_t type, std::uint8_t scale, Bytes stored,
                                  std::string& out) {
  switch (type) {
    case column_type::text:
      appendStoredText(stored, out);
      return {};
    case column_type::memo: {
      const auto value = longValues_.read(stored);
      if (!value) return damaged(value.error());
      appendStoredText(*value, out);
      return {};
    }
    case column_type::guid:
      if (stored.size() < 16) return damaged("a value is shorter than its type");
      guidText(stored, out);
      return {};
    case column_type::extendedDateTime:
      if (auto read = extendedDateText(stored, out); !read) return damaged(read.error());
      return {};
    default:
      break;
  }
  // The numbers and dates of every account table, written from their bytes without a Variant
  // in between: the same text, for less work on each record.
  const auto needs = [&](std::size_t width) { return stored.size() >= width; };
  switch (type) {
    case column_type::byte:
      if (!needs(1)) break;
      appendIntegerText(out, stored[0]);
      return {};
    case column_type::integer:
      if (!needs(2)) break;
      appendIntegerText(out, static_cast<std::int16_t>(le16(stored, 0)));
      return {};
    case column_type::longInteger:
      if (!needs(4)) break;
      appendIntegerText(out, static_cast<std::int32_t>(le32(stored, 0)));
      return {};
    case column_type::money:
      if (!needs(8)) break;
      appendCurrencyText(out, static_cast<std::int64_t>(le64(stored, 0)));
      return {};
    case column_type::dateTime:
      if (!needs(8)) break;
      appendDateText(out, std::bit_cast<double>(le64(stored, 0)));
      return {};
    default:
      break;
  }
  const auto number = fixedVariant(type, scale, stored);
  if (!number) return damaged(number.error());
  // Binary, OLE objects, attachments and other types without a text of their own arrive as
  // bytes, which have none.
  appendVariantText(number->value_or(binaryVariant), out);
  return {};
}

Result<void> FieldText::calculatedText(const Column& column, Bytes stored, std::string& out) {
  const std::uint8_t type = column.resultType;
  if (type == 0) return damaged("the table's properties give no result type for it");
  if (!column_type::known(type) || type == column_type::ole || type == column_type::binary ||
      type == column_type::complexKey) {
    return fail(column.name + " is calculated as a type (" + std::to_string(type) +
                    ") that this program cannot read",
                Failure::unsupported);
  }
  // A long result is a long value that holds the wrapper.
  Bytes wrapper = stored;
  if (type == column_type::memo) {
    const auto value = longValues_.read(stored);
    if (!value) return damaged(value.error());
    wrapper = *value;
  }
  const auto value = unwrapped(wrapper);
  if (!value) return damaged(value.error());
  if (value->empty()) return {};  // no value computed: NULL
  switch (type) {
    case column_type::boolean:
      out += (*value)[0] != 0 ? "true" : "false";
      return {};
    case column_type::text:
    case column_type::memo:
      appendStoredText(*value, out);
      return {};
    case column_type::numeric: {
      const auto decimal = calculatedDecimal(*value);
      if (!decimal) return damaged(decimal.error());
      appendVariantText(*decimal, out);
      return {};
    }
    default:
      return typedText(type, column.scale, *value, out);
  }
}

}  // namespace brimvale::mdb
