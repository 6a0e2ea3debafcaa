// variantText over any Variant: any type code with its flag bits, any value bits, any UTF-16
// text, an object that is null or real. Its text is always valid UTF-8 and matches the value,
// checked here by means other than the ones it uses.
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/core/variant_text.h"
#include "tests/fuzz/csv_dialect.h"
#include "tests/fuzz/fuzz_check.h"

using brimvale::Variant;
using fuzz_support::require;
namespace vt = brimvale::vt;

namespace {

// Input layout: type code (2 bytes), value bits (8), decimal high word (4), decimal scale (1),
// flags (1: negative decimal, has text, has object), then the text as little-endian units.
constexpr std::size_t headerSize = 16;

// Copies the bytes because the header's fields sit at offsets such as 2 and 10, where a direct
// read through a cast pointer could be misaligned. The value takes the machine's own byte order,
// and the caller must have sizeof(T) bytes there.
template <typename T>
T take(const std::uint8_t* bytes) {
  T value{};
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The leading byte carries the length mark and the top bits, and each following byte carries six
// more. For example, U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Surrogates are not
// refused here; expectedText replaces them before it calls.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string expectedText(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    const bool lowNext = i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    if (high && lowNext) {
      // Each half of a pair gives ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200
      // = U+1F600.
      appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      // The low half is already used; without this step it would be read again as an unpaired
      // surrogate.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // Each unpaired surrogate gets its own U+FFFD, so two high ones in a row give two.
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

// Shortest round trip: the text reads back as the very same value at its own precision.
template <typename Float>
void checkFloat(const std::string& text, Float value) {
  // Only NaN differs from itself. It must be handled before the comparison of bits, which needs a
  // number that was read back.
  if (value != value) return require(text == "NaN", "NaN text", text);
  if (value == static_cast<Float>(1.0 / 0.0)) return require(text == "+Inf", "+Inf text", text);
  if (value == static_cast<Float>(-1.0 / 0.0)) return require(text == "-Inf", "-Inf text", text);
  Float back{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
  // Reading must stop exactly at the end of the text, so trailing characters after a valid number
  // fail.
  require(error == std::errc() && end == text.data() + text.size(), "float text unreadable", text);
  // Comparing bits tells -0 from 0, which == would not. Widening a float to double is exact, so
  // one comparison serves both types.
  require(std::bit_cast<std::uint64_t>(static_cast<double>(back)) ==
              std::bit_cast<std::uint64_t>(static_cast<double>(value)),
          "float text reads back as another value", text);
}

std::string currencyText(std::int64_t tenThousandths) {
  const bool negative = tenThousandths < 0;
  // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude does
  // not fit in a signed one.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(tenThousandths) : tenThousandths;
  std::string out = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  // Adding 10000 keeps the leading zeros of the fraction. For -10500 the whole part is 1 and the
  // remainder 500, so "10500" loses its first digit to give "0500", is trimmed to "05", and the
  // result is "-1.05".
  std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

// Checks the form alone, not the number against the value's bits, high word and scale. "0.5" and
// "-12" pass; "05", ".5", "1." and "1.50" do not.
bool isDecimalText(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  // A leading zero is allowed only when it is the whole part's single digit.
  if (whole.size() > 1 && whole[0] == '0') return false;
  if (point == std::string_view::npos) return true;
  const std::string_view fraction = text.substr(point + 1);
  return !fraction.empty() && fraction.find_first_not_of("0123456789") == std::string_view::npos &&
         fraction.back() != '0';
}

// "YYYY-MM-DD HH:MM:SS[.fff] +0000 UTC".
bool isDateText(std::string_view text) {
  // 29 is the 19 characters of date and time plus the 10 of the suffix. This check also keeps the
  // indexing below within the text.
  if (text.size() < 29 || !text.ends_with(" +0000 UTC")) return false;
  const std::string_view pattern = "dddd-dd-dd dd:dd:dd";
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A 'd' in the pattern stands for any digit; every other character must match itself.
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
  }
  // Longer text must have a fraction, which starts right after the seconds.
  return text.size() == 29 || text[19] == '.';
}

// The text checked against the value by other means than variantText's own.
void checkText(const Variant& value, std::uintptr_t methodTable, const std::string& text) {
  const std::uint64_t bits = value.bits;
  // The whole type code is compared, so a known code with an extra flag bit set matches no case
  // and falls to the default.
  switch (value.vt) {
    case vt::empty:
    case vt::null:
      return require(text.empty(), "empty or null value has text", text);
    case vt::bstr:
      return require(text == (value.text ? expectedText(*value.text) : ""), "BSTR text", text);
    case vt::i1:
      // Narrow types use only the low bits of the value and ignore the rest: low byte 0xFF is -1
      // here and 255 for ui1.
      return require(text == std::to_string(std::int8_t(bits)), "I1", text);
    case vt::ui1:
      return require(text == std::to_string(std::uint8_t(bits)), "UI1", text);
    case vt::i2:
      return require(text == std::to_string(std::int16_t(bits)), "I2", text);
    case vt::ui2:
      return require(text == std::to_string(std::uint16_t(bits)), "UI2", text);
    case vt::i4:
    case vt::int_:
      return require(text == std::to_string(std::int32_t(bits)), "I4", text);
    case vt::ui4:
    case vt::uint:
      return require(text == std::to_string(std::uint32_t(bits)), "UI4", text);
    case vt::i8:
    case vt::intPtr:
      return require(text == std::to_string(std::int64_t(bits)), "I8", text);
    case vt::ui8:
    case vt::uintPtr:
      return require(text == std::to_string(bits), "UI8", text);
    case vt::boolean:
      // Any nonzero value in the low 16 bits counts as true, not just 1 or 0xFFFF; bits of 0x10000
      // give false.
      return require(text == (std::uint16_t(bits) ? "true" : "false"), "BOOL", text);
    case vt::r4:
      return checkFloat(text, std::bit_cast<float>(std::uint32_t(bits)));
    case vt::r8:
      return checkFloat(text, std::bit_cast<double>(bits));
    case vt::cy:
      return require(text == currencyText(std::int64_t(bits)), "CY", text);
    case vt::decimal:
      return require(isDecimalText(text), "DECIMAL", text);
    case vt::date:
      // Text not in date form must be the plain number that reads back as the same double.
      if (!isDateText(text)) checkFloat(text, std::bit_cast<double>(bits));
      return;
    case vt::dispatch:
    case vt::unknown: {
      if (value.object == nullptr) return require(text == "<nil>", "null object", text);
      // A 64-bit word needs at most 16 hex digits; to_chars adds no terminator, so the end pointer
      // sets the length.
      char digits[17];
      const auto end = std::to_chars(digits, digits + sizeof digits, methodTable, 16).ptr;
      const std::string hex(digits, end);
      const std::string expected =
          value.vt == vt::dispatch ? "&{{0x" + hex + "}}" : "&{0x" + hex + "}";
      return require(text == expected, "object text", text);
    }
    default:
      return require(text == "<nil>", "type code without a text form", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input shorter than the header leaves the remaining fields zero, so even empty input makes a
  // complete Variant.
  std::uint8_t header[headerSize] = {};
  if (size > 0) std::memcpy(header, data, std::min(size, headerSize));
  std::u16string units;
  // An odd last byte is dropped, since a unit needs two.
  for (std::size_t i = headerSize; i + 1 < size; i += 2) {
    units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }

  const std::uint8_t flags = header[15];
  // A real object whose first word, its method table, is taken from the input.
  const std::uintptr_t object[2] = {take<std::uintptr_t>(header + 2), 0};
  // The value bits and the object's first word both start at header + 2, so they overlap. `text`
  // is a view of `units` and `object` points to the local array; both must stay unchanged until
  // the checks are done. With the text flag set and no units, the text is present but empty,
  // unlike the absent text without the flag.
  const Variant value{
      .vt = take<std::uint16_t>(header),
      .bits = take<std::uint64_t>(header + 2),
      .decimalHigh = take<std::uint32_t>(header + 10),
      .decimalScale = header[14],
      .decimalNegative = (flags & 1) != 0,
      .text = (flags & 2) ? std::optional<std::u16string_view>(units) : std::nullopt,
      .object = (flags & 4) ? object : nullptr,
  };

  const std::string text = brimvale::variantText(value);
  require(fuzz_support::isValidUtf8(text), "text is not valid UTF-8", text);

  // object[0] is passed even when the object is null; checkText uses it only for a real object.
  checkText(value, object[0], text);
  return 0;
}
