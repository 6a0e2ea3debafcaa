/*
 * Reads a table description from JSON and serves it through the AccountTable interface, so that a
 * conversion can run without a database. The text is read whole, its long integers are put in
 * quotes, and only then is it parsed. The table keeps the parsed document and a row position that
 * starts at the first row. A caller looks up column positions by name, then alternates isEOF,
 * fieldText and moveNext. Each cell becomes a Variant according to its column's type, and
 * variantText turns that into the field's text.
 */
#include "tests/core/json_table.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <unordered_map>

#include "brimvale/core/utf16.h"
#include "brimvale/core/variant.h"
#include "brimvale/core/variant_text.h"
#include "tests/support/file_bytes.h"

namespace testing_support {
namespace {

using brimvale::Variant;
using nlohmann::json;
namespace vt = brimvale::vt;

// Text cells are arrays of code point numbers, not JSON strings, so a fixture spells out each
// character exactly. An empty array gives empty text.
std::u16string codePointsToUtf16(const json& points) {
  std::u16string text;
  for (const auto& point : points) brimvale::appendCodePoint(text, point.get<char32_t>());
  return text;
}

// An integer of up to 96 bits as sign and magnitude; beyond 64 bits it arrives as a string
// (see quoteBigIntegers). No 128-bit type: 32-bit targets lack one.
struct BigInteger {
  // The value is high * 2^64 + low, negated when negative is set.
  bool negative = false;
  std::uint32_t high = 0;
  std::uint64_t low = 0;
};

BigInteger bigInteger(const json& value) {
  // Unsigned comes first because is_number_integer is true for unsigned numbers too, and reading
  // those as int64_t would spoil values above 2^63 - 1.
  if (value.is_number_unsigned()) return {false, 0, value.get<std::uint64_t>()};
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    // Negating after the cast to unsigned avoids signed overflow for the smallest int64_t. For -5
    // the cast gives 2^64 - 5, and 0 minus that wraps to 5.
    return {v < 0, 0, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v)};
  }
  const std::string digits = value.get<std::string>();
  BigInteger result{digits[0] == '-'};
  for (const char c : digits) {
    if (c == '-') continue;
    // (high:low) = (high:low) * 10 + digit, low half in two 32-bit pieces.
    std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
    // Each 32-bit piece times 10 plus a carry fits in 64 bits, so nothing is lost between pieces.
    // With low = 0xFFFFFFFF and digit 5, lowLow is 42949672955: the carry is 9, 0xFFFFFFFB stays,
    // and low becomes 0x9FFFFFFFB.
    std::uint64_t lowLow = (result.low & 0xFFFFFFFF) * 10 + carry;
    carry = lowLow >> 32;
    std::uint64_t lowHigh = (result.low >> 32) * 10 + carry;
    carry = lowHigh >> 32;
    result.high = static_cast<std::uint32_t>(result.high * 10 + carry);
    result.low = (lowHigh << 32) | (lowLow & 0xFFFFFFFF);
  }
  return result;
}

// For values that fit in 64 signed bits; high is not looked at. The subtraction is done unsigned,
// so a magnitude of 2^63 comes out as the smallest int64_t.
std::int64_t smallInteger(const json& value) {
  const BigInteger v = bigInteger(value);
  return v.negative ? static_cast<std::int64_t>(0 - v.low) : static_cast<std::int64_t>(v.low);
}

// Floating-point cells hold their bit pattern as hex text, which keeps them free of decimal
// rounding: "3FF0000000000000" is the double 1.0.
std::uint64_t hexBits(const json& value) {
  return std::stoull(value.get<std::string>(), nullptr, 16);
}

// nlohmann reads integers above 64 bits as doubles; keep them exact by quoting long ones.
std::string quoteBigIntegers(const std::string& text) {
  // Every integer of 18 digits fits in 64 bits, so quoting starts at 19. Only array elements
  // match, as a bracket or comma must stand before the number. The lookahead leaves the following
  // comma unconsumed, so it can open the match for the next long number.
  static const std::regex longNumber(R"(([\[,]\s*)(-?\d{19,})(?=\s*[,\]]))");
  return std::regex_replace(text, longNumber, "$1\"$2\"");
}

class JsonTable final : public brimvale::AccountTable {
 public:
  explicit JsonTable(json description) : description_(std::move(description)) {
    const auto& columns = description_["columns"];
    for (std::size_t i = 0; i < columns.size(); ++i) {
      index_[columns[i]["name"].get<std::string>()] = i;  // a later duplicate wins
    }
  }

  // The lookup is exact, case included, so "username" does not find "Username".
  std::optional<std::size_t> fieldPosition(std::string_view name) const override {
    const auto position = index_.find(std::string(name));
    if (position == index_.end()) return std::nullopt;
    return position->second;
  }
  std::vector<std::string> fieldNames() const override {
    std::vector<std::string> names;
    // Taken from the description, not from index_, to keep the table's column order and any
    // duplicate names.
    for (const json& column : description_["columns"]) names.push_back(column["name"]);
    return names;
  }
  void fieldText(std::size_t position, std::string& text) override {
    const json& column = description_["columns"][position];
    const json& value = description_["rows"][row_][position];
    // Holds the UTF-16 text of a text or GUID cell, and is declared here so that it outlives the
    // Variant made from it.
    std::u16string storage;
    text = brimvale::variantText(variantOf(column, value, storage));
  }

  // With no rows this is true from the start, before any moveNext.
  brimvale::Result<bool> isEOF() override { return row_ >= description_["rows"].size(); }
  brimvale::Result<void> moveNext() override {
    ++row_;
    return {};
  }

 private:
  static Variant variantOf(const json& column, const json& value, std::u16string& storage) {
    const std::string type = column["type"].get<std::string>();
    // Comes before the null check on purpose: a null in a BOOLEAN column gives false, not a null
    // Variant.
    if (type == "BOOLEAN") return brimvale::booleanVariant(value.is_boolean() && value.get<bool>());
    if (value.is_null()) return brimvale::nullVariant();
    if (type == "TEXT" || type == "MEMO") {
      storage = codePointsToUtf16(value);
      return brimvale::textVariant(storage);
    }
    if (type == "GUID") {
      std::string guid = value.get<std::string>();
      std::transform(guid.begin(), guid.end(), guid.begin(), ::toupper);
      storage = brimvale::utf8ToUtf16(guid);
      return brimvale::textVariant(storage);
    }
    if (type == "BYTE") return brimvale::integerVariant(vt::ui1, value.get<std::int64_t>());
    if (type == "INT") return brimvale::integerVariant(vt::i2, value.get<std::int64_t>());
    if (type == "LONG") return brimvale::integerVariant(vt::i4, value.get<std::int64_t>());
    if (type == "BIG_INT") return brimvale::integerVariant(vt::i8, smallInteger(value));
    if (type == "MONEY") return brimvale::currencyVariant(smallInteger(value));
    if (type == "FLOAT") return Variant{.vt = vt::r4, .bits = hexBits(value)};
    if (type == "DOUBLE") return Variant{.vt = vt::r8, .bits = hexBits(value)};
    if (type == "SHORT_DATE_TIME") return Variant{.vt = vt::date, .bits = hexBits(value)};
    if (type == "NUMERIC") {
      const BigInteger unscaled = bigInteger(value);
      // The cell holds the digits without a decimal point and the column holds the scale, 0 if it
      // names none: 12345 with scale 2 stands for 123.45.
      return Variant{.vt = vt::decimal,
                     .bits = unscaled.low,
                     .decimalHigh = unscaled.high,
                     .decimalScale = static_cast<std::uint8_t>(column.value("scale", 0)),
                     .decimalNegative = unscaled.negative};
    }
    // Carries the type alone, without the cell's content.
    return Variant{.vt = vt::array | vt::ui1};  // BINARY, OLE
  }

  json description_;
  std::unordered_map<std::string, std::size_t> index_;
  std::size_t row_ = 0;
};

}  // namespace

brimvale::Result<std::unique_ptr<brimvale::AccountTable>> openJsonTable(const std::string& path) {
  const std::string text = readBytes(path);
  if (text.empty()) return brimvale::fail("cannot read " + path);
  // Quoting has to come before parsing, because afterwards the long integers would already be
  // rounded.
  return std::make_unique<JsonTable>(json::parse(quoteBigIntegers(text)));
}

}  // namespace testing_support
