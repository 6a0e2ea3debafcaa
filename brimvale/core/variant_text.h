// How a field value becomes the text of a cell. Every value has a text; empty means no value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brimvale/core/variant.h"

namespace brimvale {

std::string variantText(const Variant& value);

// The same, appended to `out`: the form the readers use, which reuses `out`'s storage.
void appendVariantText(const Variant& value, std::string& out);

// Shortest round-trip digits at the value's own precision, exponent form from 1e+06 and
// below 1e-04, "NaN", "+Inf", "-Inf"; never the machine's regional settings.
std::string floatText(double value);
std::string floatText(float value);

// The exact decimal text of value / 10^scale: no grouping, no trailing fraction zeros,
// "-" only in front of a non-zero value. `high:low` is the 96-bit (or narrower) magnitude.
std::string scaledDecimalText(std::uint32_t high, std::uint64_t low, unsigned scale, bool negative);

struct DateTime {
  int year, month, day, hour, minute, second, millisecond;
};

// The calendar fields of a moment given as whole days since 1970-01-01 (proleptic Gregorian,
// negative before) and whole seconds into that day (below 86400).
DateTime dateTimeOf(std::int64_t daysSince1970, std::int64_t secondOfDay);

// The OLE Automation day number as calendar fields, rounded to the nearest whole second as
// Windows rounds it; nullopt outside the years 100 to 9999 and for NaN and infinities.
std::optional<DateTime> oleDateToDateTime(double dayNumber);

// "2024-03-15 12:00:00 +0000 UTC", with ".5" style milliseconds when there are any.
std::string dateTimeText(const DateTime& when);

// The texts of the value kinds that a database's columns hold, appended to `out`, each exactly
// as appendVariantText writes a Variant of that kind: a reader that knows the kind from the
// column calls them without building a Variant.
void appendIntegerText(std::string& out, std::int64_t value);
void appendCurrencyText(std::string& out, std::int64_t tenThousandths);  // VT_CY
void appendDateText(std::string& out, double dayNumber);                 // VT_DATE
void appendFloatText(std::string& out, double value);                    // VT_R8
void appendFloatText(std::string& out, float value);                     // VT_R4

}  // namespace brimvale
