#include "brimvale/mdb/mdb_value.h"

#include <array>

namespace brimvale {
namespace {

std::uint64_t littleEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// Signed value of a little-endian integer of `width` bytes, as a 64-bit two's complement word.
std::uint64_t signExtended(std::span<const std::uint8_t> bytes) {
  const std::uint64_t value = littleEndian(bytes);
  const unsigned bits = 8 * static_cast<unsigned>(bytes.size());
  if (bits >= 64 || (value >> (bits - 1)) == 0) return value;
  return value | (~std::uint64_t{0} << bits);
}

std::uint32_t word32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(littleEndian(bytes.subspan(at, 4)));
}

}  // namespace

std::expected<Variant, std::string> numericVariant(int columnType,
                                                   std::span<const std::uint8_t> stored,
                                                   unsigned scale) {
  struct Layout {
    std::uint16_t vt;
    std::size_t width;
    bool isSigned;
  };
  Layout layout{};
  switch (columnType) {
    case MDB_BYTE:
      layout = {vt::ui1, 1, false};
      break;
    case MDB_INT:
      layout = {vt::i2, 2, true};
      break;
    case MDB_LONGINT:
      layout = {vt::i4, 4, true};
      break;
    case mdbLargeNumber:
      layout = {vt::i8, 8, true};
      break;
    case MDB_MONEY:
      layout = {vt::cy, 8, true};
      break;
    case MDB_FLOAT:
      layout = {vt::r4, 4, false};
      break;
    case MDB_DOUBLE:
      layout = {vt::r8, 8, false};
      break;
    case MDB_DATETIME:
      layout = {vt::date, 8, false};
      break;
    case MDB_NUMERIC:
      layout = {vt::decimal, 17, false};
      break;
    default:
      return std::unexpected("its type has no number form");
  }
  if (stored.size() < layout.width) return std::unexpected("it is shorter than its type");
  const auto bytes = stored.first(layout.width);
  if (columnType != MDB_NUMERIC) {
    return Variant{.vt = layout.vt,
                   .bits = layout.isSigned ? signExtended(bytes) : littleEndian(bytes)};
  }
  // A sign byte (0x80 for negative), then the 128-bit magnitude as four little-endian words,
  // the most significant first. Access keeps to 28 digits, which fit the 96 bits of a DECIMAL.
  if (word32(bytes, 1) != 0) return std::unexpected("its decimal value is out of range");
  if (scale > 28) return std::unexpected("its decimal scale is out of range");
  return Variant{.vt = vt::decimal,
                 .bits = (std::uint64_t{word32(bytes, 9)} << 32) | word32(bytes, 13),
                 .decimalHigh = word32(bytes, 5),
                 .decimalScale = static_cast<std::uint8_t>(scale),
                 .decimalNegative = (bytes[0] & 0x80) != 0};
}

void guidText(std::span<const std::uint8_t, 16> stored, std::u16string& out) {
  // Byte order of the text: the first three groups are little-endian numbers.
  constexpr std::array<int, 16> order = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  constexpr std::u16string_view hex = u"0123456789ABCDEF";
  out.clear();
  out += u'{';
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += u'-';
    const std::uint8_t byte = stored[order[i]];
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
  }
  out += u'}';
}

MdbValueDecoder::MdbValueDecoder(MdbHandle& database)
    : codePageText_(database.f->jet_version == MDB_VER_JET3),
      codePage_(database.f->code_page),
      longValues_(database) {}

std::expected<Variant, std::string> MdbValueDecoder::textVariantOf(
    std::span<const std::uint8_t> stored) {
  if (codePageText_) {
    codePage_.decode(stored, text_);
  } else {
    decodeUnicodeText(stored, text_);
  }
  return textVariant(text_);
}

std::expected<Variant, std::string> MdbValueDecoder::decode(const MdbColumn& column,
                                                            const RawField& field) {
  // A Yes/No value has no bytes: the row's null bit is the value itself.
  if (column.col_type == MDB_BOOL) return booleanVariant(!field.isNull);
  if (field.isNull) return nullVariant();
  switch (column.col_type) {
    case MDB_TEXT:
      return textVariantOf(field.bytes);
    case MDB_MEMO:
      if (auto read = longValues_.read(field.bytes, longValue_); !read) {
        return std::unexpected(read.error());
      }
      return textVariantOf(longValue_);
    case MDB_REPID:
      if (field.bytes.size() < 16) return std::unexpected("it is shorter than its type");
      guidText(field.bytes.first<16>(), text_);
      return textVariant(text_);
    case MDB_BINARY:
    case MDB_OLE:
      return Variant{.vt = vt::array | vt::ui1};
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case mdbLargeNumber:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_NUMERIC:
      // libmdb reads a decimal's precision and scale into each other's places.
      return numericVariant(column.col_type, field.bytes, static_cast<unsigned>(column.col_prec));
    default:
      // Attachments and other types this reader cannot show: bytes without a text form.
      return Variant{.vt = vt::array | vt::ui1};
  }
}

}  // namespace brimvale
