/*
 * Flattens a VARIANT into the plain Variant struct and reads integer replies of differing widths
 * as one 64-bit type. Neither function takes ownership or changes the source.
 */
#include "brimvale/ado/variant_view.h"

#include <cstring>

namespace brimvale {

Variant variantView(const VARIANT& value) noexcept {
  Variant view;
  view.vt = V_VT(&value);
  if (view.vt == VT_DECIMAL) {
    // A DECIMAL fills the whole VARIANT, its first word being the type code.
    const DECIMAL& decimal = value.decVal;
    // The magnitude has 96 bits, split into Lo64 and Hi32, with scale counting decimal places:
    // 12.34 has Lo64 1234, Hi32 0 and scale 2.
    view.bits = decimal.Lo64;
    view.decimalHigh = decimal.Hi32;
    view.decimalScale = decimal.scale;
    view.decimalNegative = (decimal.sign & DECIMAL_NEG) != 0;
    return view;
  }
  static_assert(sizeof value.llVal == sizeof view.bits);
  // Copies all eight bytes of the union whatever the type, so for a narrower type only the bytes
  // that vt covers carry the value.
  std::memcpy(&view.bits, &value.llVal, sizeof view.bits);
  if (view.vt == VT_BSTR && V_BSTR(&value) != nullptr) view.text = bstrView(V_BSTR(&value));
  if (view.vt == VT_DISPATCH) view.object = V_DISPATCH(&value);
  if (view.vt == VT_UNKNOWN) view.object = V_UNKNOWN(&value);
  return view;
}

std::optional<std::int64_t> integerValue(const VARIANT& value) noexcept {
  switch (V_VT(&value)) {
    case VT_I1:
      return V_I1(&value);
    case VT_UI1:
      return V_UI1(&value);
    case VT_I2:
      return V_I2(&value);
    case VT_UI2:
      return V_UI2(&value);
    case VT_I4:
      return V_I4(&value);
    case VT_UI4:
      return V_UI4(&value);
    case VT_INT:
      return V_INT(&value);
    case VT_UINT:
      return V_UINT(&value);
    case VT_I8:
      return V_I8(&value);
    case VT_UI8:
      return static_cast<std::int64_t>(V_UI8(&value));
    // Booleans, floating-point numbers and by-reference integers end here too, as no conversion is
    // tried.
    default:
      return std::nullopt;
  }
}

}  // namespace brimvale
