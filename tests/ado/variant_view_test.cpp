// VARIANTs made by the system's own conversions, seen through the plain view and turned into
// text by the core: every part of the value must arrive.
#include <gtest/gtest.h>

#include "brimvale/ado/variant_view.h"
#include "brimvale/core/variant_text.h"

using namespace brimvale;

namespace {

// A VARIANT that the system parsed from text, as ADO would hand it over.
VariantReply parsed(const wchar_t* text, VARTYPE type) {
  // The type and the payload go in through separate receive() calls, so both calls must reach the
  // same VARIANT and the second must leave the type set by the first in place.
  VariantReply source;
  V_VT(source.receive()) = VT_BSTR;
  V_BSTR(source.receive()) = SysAllocString(text);
  VariantReply converted;
  // Naming US English fixes the decimal separator as a point. With the machine's own locale,
  // "15.5" could fail to parse or mean another number where the comma is the separator.
  const HRESULT result = VariantChangeTypeEx(converted.receive(), source.receive(),
                                             MAKELCID(0x0409, SORT_DEFAULT), 0, type);
  // A fatal ASSERT_EQ returns without a value and so cannot stand in a function that returns one;
  // after a failed conversion the caller's type check reports as well.
  EXPECT_EQ(result, S_OK) << "converting to type " << type;
  return converted;
}

struct Case {
  const wchar_t* text;
  VARTYPE type;
  const char* expected;
};

void PrintTo(const Case& c, std::ostream* out) {
  // The cast keeps one byte of each unit, which is enough for the ASCII digits, signs and points
  // used as inputs here.
  for (const wchar_t* unit = c.text; *unit != 0; ++unit) *out << static_cast<char>(*unit);
  *out << " as type " << c.type;
}

class SystemValues : public ::testing::TestWithParam<Case> {};

TEST_P(SystemValues, KeepEveryPart) {
  const VariantReply value = parsed(GetParam().text, GetParam().type);
  EXPECT_EQ(V_VT(&value.get()), GetParam().type);
  EXPECT_EQ(variantText(variantView(value.get())), GetParam().expected);
}

// The values sit at the edges of their types. VT_CY is a 64-bit count of ten-thousandths, hence
// four decimals. 79228162514264337593543950335 is 2^96 - 1, which fills all three 32-bit parts of
// a DECIMAL, and the 28-decimal value needs its largest scale. "-12.3400" must lose its trailing
// zeros, and 0.1 as VT_R4 must not show the digits that widening to double adds.
INSTANTIATE_TEST_SUITE_P(
    All, SystemValues,
    ::testing::Values(
        Case{L"15.5", VT_CY, "15.5"}, Case{L"-123456789012.3456", VT_CY, "-123456789012.3456"},
        Case{L"-12.3400", VT_DECIMAL, "-12.34"},
        Case{L"79228162514264337593543950335", VT_DECIMAL, "79228162514264337593543950335"},
        Case{L"0.0000000000000000000000000001", VT_DECIMAL, "0.0000000000000000000000000001"},
        Case{L"-9223372036854775808", VT_I8, "-9223372036854775808"},
        Case{L"18446744073709551615", VT_UI8, "18446744073709551615"}, Case{L"-5", VT_I2, "-5"},
        Case{L"255", VT_UI1, "255"}, Case{L"0.1", VT_R4, "0.1"}, Case{L"12.5", VT_R8, "12.5"},
        Case{L"-1", VT_BOOL, "true"}, Case{L"0", VT_BOOL, "false"}));

TEST(VariantView, DateKeepsItsDayNumber) {
  VariantReply value;
  V_VT(value.receive()) = VT_DATE;
  // Day 0 is 1899-12-30, so 45366 whole days reach 2024-03-15 and the fraction .5 adds twelve
  // hours.
  V_DATE(value.receive()) = 45366.5;  // 2024-03-15 noon
  EXPECT_EQ(variantText(variantView(value.get())), "2024-03-15 12:00:00 +0000 UTC");
}

TEST(VariantView, TextKeepsItsOwnLength) {
  VariantReply value;
  V_VT(value.receive()) = VT_BSTR;
  // The explicit length carries the text past its embedded NUL, where SysAllocString would stop
  // after "a". The lone surrogate has no UTF-8 form and becomes the three bytes of U+FFFD: 1 + 1 +
  // 1 + 3 = 6.
  V_BSTR(value.receive()) = SysAllocStringLen(L"a\0b\xD800", 4);
  const Variant view = variantView(value.get());
  ASSERT_TRUE(view.text);
  EXPECT_EQ(view.text->size(), 4u);
  EXPECT_EQ(variantText(view), std::string("a\0b\xEF\xBF\xBD", 6));
}

TEST(VariantView, NullTextIsAbsent) {
  VariantReply value;
  V_VT(value.receive()) = VT_BSTR;
  V_BSTR(value.receive()) = nullptr;
  EXPECT_FALSE(variantView(value.get()).text);
  EXPECT_EQ(variantText(variantView(value.get())), "");
}

TEST(VariantView, NullAndEmptyHaveNoText) {
  VariantReply empty;
  EXPECT_EQ(variantText(variantView(empty.get())), "");
  VariantReply null;
  V_VT(null.receive()) = VT_NULL;
  EXPECT_EQ(variantText(variantView(null.get())), "");
}

TEST(VariantView, ArrayHasNoTextForm) {
  VariantReply value;
  V_VT(value.receive()) = VT_ARRAY | VT_UI1;
  // An array gives "<nil>", which keeps it distinct from the empty text of VT_NULL and VT_EMPTY.
  V_ARRAY(value.receive()) = SafeArrayCreateVector(VT_UI1, 0, 4);
  EXPECT_EQ(variantText(variantView(value.get())), "<nil>");
}

TEST(VariantView, ObjectIsShownByItsMethodTable) {
  // Any object will do; the recordset's text is its method table's address.
  IUnknown* object = nullptr;
  ASSERT_EQ(CreateBindCtx(0, reinterpret_cast<IBindCtx**>(&object)), S_OK);
  VariantReply value;
  V_VT(value.receive()) = VT_UNKNOWN;
  V_UNKNOWN(value.receive()) = object;
  const Variant view = variantView(value.get());
  EXPECT_EQ(view.object, object);
  char expected[40];
  // A COM object begins with the pointer to its method table, so its first pointer-sized word is
  // the expected address.
  std::snprintf(expected, sizeof expected, "&{0x%llx}",
                static_cast<unsigned long long>(*reinterpret_cast<const std::uintptr_t*>(object)));
  EXPECT_EQ(variantText(view), expected);
}

TEST(VariantReply, TakingTheObjectLeavesTheReplyEmpty) {
  IBindCtx* object = nullptr;
  ASSERT_EQ(CreateBindCtx(0, &object), S_OK);
  VariantReply value;
  V_VT(value.receive()) = VT_UNKNOWN;
  V_UNKNOWN(value.receive()) = object;
  EXPECT_FALSE(value.takeDispatch()) << "not an IDispatch";
  EXPECT_EQ(V_VT(&value.get()), VT_UNKNOWN);
}

}  // namespace
