// The value of one field as ADO hands it over, without COM: the VARIANT type code with its flag
// bits, the 8-byte value field, the rest of a DECIMAL, a counted UTF-16 text and an object.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brimvale {

// VARIANT type codes, compared as whole 16-bit words.
namespace vt {
inline constexpr std::uint16_t empty = 0;
inline constexpr std::uint16_t null = 1;
inline constexpr std::uint16_t i2 = 2;
inline constexpr std::uint16_t i4 = 3;
inline constexpr std::uint16_t r4 = 4;
inline constexpr std::uint16_t r8 = 5;
inline constexpr std::uint16_t cy = 6;
inline constexpr std::uint16_t date = 7;
inline constexpr std::uint16_t bstr = 8;
inline constexpr std::uint16_t dispatch = 9;
inline constexpr std::uint16_t error = 10;
inline constexpr std::uint16_t boolean = 11;
inline constexpr std::uint16_t variant = 12;
inline constexpr std::uint16_t unknown = 13;
inline constexpr std::uint16_t decimal = 14;
inline constexpr std::uint16_t i1 = 16;
inline constexpr std::uint16_t ui1 = 17;
inline constexpr std::uint16_t ui2 = 18;
inline constexpr std::uint16_t ui4 = 19;
inline constexpr std::uint16_t i8 = 20;
inline constexpr std::uint16_t ui8 = 21;
inline constexpr std::uint16_t int_ = 22;
inline constexpr std::uint16_t uint = 23;
inline constexpr std::uint16_t intPtr = 37;
inline constexpr std::uint16_t uintPtr = 38;
inline constexpr std::uint16_t array = 0x2000;
inline constexpr std::uint16_t byref = 0x4000;
}  // namespace vt

struct Variant {
  std::uint16_t vt = vt::empty;
  // The value field: integers in its low bytes, IEEE floats and OLE dates by their bits,
  // currency as the amount times 10,000, the low 64 bits of a decimal's 96-bit value.
  std::uint64_t bits = 0;
  // VT_DECIMAL only: the high 32 bits of the value, the power of ten it is divided by, the sign.
  std::uint32_t decimalHigh = 0;
  std::uint8_t decimalScale = 0;
  bool decimalNegative = false;
  // VT_BSTR: the counted UTF-16 text, which may hold zero units; nullopt is a null BSTR.
  // The view borrows from whoever built the Variant.
  std::optional<std::u16string_view> text;
  // VT_DISPATCH / VT_UNKNOWN: the object, whose first word is its method table.
  const void* object = nullptr;
};

inline Variant nullVariant() {
  return Variant{.vt = vt::null};
}

inline Variant integerVariant(std::uint16_t type, std::int64_t value) {
  return Variant{.vt = type, .bits = static_cast<std::uint64_t>(value)};
}

inline Variant doubleVariant(double value) {
  return Variant{.vt = vt::r8, .bits = std::bit_cast<std::uint64_t>(value)};
}

inline Variant floatVariant(float value) {
  return Variant{.vt = vt::r4, .bits = std::bit_cast<std::uint32_t>(value)};
}

inline Variant dateVariant(double dayNumber) {
  return Variant{.vt = vt::date, .bits = std::bit_cast<std::uint64_t>(dayNumber)};
}

inline Variant currencyVariant(std::int64_t tenThousandths) {
  return Variant{.vt = vt::cy, .bits = static_cast<std::uint64_t>(tenThousandths)};
}

inline Variant booleanVariant(bool value) {
  return Variant{.vt = vt::boolean, .bits = value ? 0xFFFFu : 0u};
}

inline Variant textVariant(std::u16string_view text) {
  return Variant{.vt = vt::bstr, .text = text};
}

}  // namespace brimvale
