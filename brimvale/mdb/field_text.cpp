#include "brimvale/mdb/field_text.h"

#include <array>

#include "brimvale/core/variant_text.h"

namespace brimvale::mdb {
namespace {

// Signed value of a little-endian integer of the span's width, as a 64-bit word.
std::uint64_t signExtended(Bytes bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
  const unsigned bits = 8 * static_cast<unsigned>(bytes.size());
  if (bits >= 64 || (value >> (bits - 1)) == 0) return value;
  return value | (~std::uint64_t{0} << bits);
}

std::uint64_t unsignedValue(Bytes bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

constexpr Variant binaryVariant{.vt = vt::array | vt::ui1};

}  // namespace

std::expected<std::optional<Variant>, std::string> fixedVariant(const Column& column,
                                                                Bytes stored) {
  struct Layout {
    std::uint16_t vt;
    std::size_t width;
    bool isSigned;
  };
  Layout layout{};
  switch (column.type) {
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
  if (column.type != column_type::numeric) {
    return Variant{.vt = layout.vt,
                   .bits = layout.isSigned ? signExtended(bytes) : unsignedValue(bytes)};
  }
  // A sign byte (0x80 for negative), then the 128-bit magnitude as four little-endian words,
  // the most significant first. Access keeps to 28 digits, which fit the 96 bits of a DECIMAL.
  if (le32(bytes, 1) != 0) return std::unexpected("a decimal value is out of range");
  if (column.scale > 28) return std::unexpected("a decimal column's scale is out of range");
  return Variant{.vt = vt::decimal,
                 .bits = (std::uint64_t{le32(bytes, 9)} << 32) | le32(bytes, 13),
                 .decimalHigh = le32(bytes, 5),
                 .decimalScale = column.scale,
                 .decimalNegative = (bytes[0] & 0x80) != 0};
}

void guidText(Bytes stored, std::string& out) {
  // Byte order of the text: the first three groups are little-endian numbers.
  constexpr std::array<int, 16> order = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  constexpr std::string_view hex = "0123456789ABCDEF";
  out.clear();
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

void FieldText::storedText(Bytes stored, std::string& out) const {
  if (jet3_) {
    codePage_.toUtf8(stored, out);
  } else {
    unicodeTextToUtf8(stored, out);
  }
}

std::expected<void, std::string> FieldText::text(const Column& column, const Row& row,
                                                 std::string& out) {
  out.clear();
  // A Yes/No value has no bytes: its bit in the null mask is the value, never NULL.
  if (column.type == column_type::boolean) {
    out = row.present(column) ? "true" : "false";
    return {};
  }
  const FieldBytes stored = row.field(column);
  if (stored.state == FieldBytes::State::outsideRow)
    return std::unexpected(std::string(outsideRow));
  if (stored.state == FieldBytes::State::null) return {};
  const FieldBytes* const field = &stored;
  switch (column.type) {
    case column_type::text:
      storedText(field->bytes, out);
      return {};
    case column_type::memo: {
      const auto value = longValues_.read(field->bytes);
      if (!value) return std::unexpected(value.error());
      storedText(*value, out);
      return {};
    }
    case column_type::guid:
      if (field->bytes.size() < 16) return std::unexpected("a value is shorter than its type");
      guidText(field->bytes, out);
      return {};
    default:
      break;
  }
  const auto number = fixedVariant(column, field->bytes);
  if (!number) return std::unexpected(number.error());
  // Binary, OLE objects, attachments and other types without a text of their own arrive as
  // bytes, which have none.
  appendVariantText(number->value_or(binaryVariant), out);
  return {};
}

}  // namespace brimvale::mdb
