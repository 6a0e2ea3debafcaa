// The core's own day-number conversion against the system's VariantTimeToSystemTime over a
// sweep of day numbers: the output must not depend on which one a build uses.
#include <gtest/gtest.h>

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "brimvale/core/variant_text.h"

using namespace brimvale;

namespace {

std::optional<SYSTEMTIME> systemDate(double dayNumber) {
  SYSTEMTIME when{};
  if (!VariantTimeToSystemTime(dayNumber, &when)) return std::nullopt;
  return when;
}

std::string text(const SYSTEMTIME& when) {
  return dateTimeText(DateTime{when.wYear, when.wMonth, when.wDay, when.wHour, when.wMinute,
                               when.wSecond, when.wMilliseconds});
}

std::vector<double> sweep() {
  std::vector<double> days;
  // Every day's noon and a few awkward times, over the whole range, in steps.
  for (double day = -657434; day <= 2958465; day += 97) {
    for (const double fraction : {0.0, 0.5, 0.25, 0.999988425925926, 1.0 / 86400, 0.1}) {
      days.push_back(day + (day < 0 ? -fraction : fraction));
    }
  }
  // Times near whole seconds, where the rounding decides.
  std::mt19937_64 random(20240315);
  std::uniform_real_distribution<double> anyDay(-657434.0, 2958465.0);
  for (int i = 0; i < 20000; ++i) days.push_back(anyDay(random));
  for (int second = 0; second < 86400; second += 7) {
    for (const double offset : {-0.4, -0.2, 0.2, 0.4}) {
      days.push_back(45366 + (second + offset) / 86400.0);
      days.push_back(-45366 - (second + offset) / 86400.0);
    }
  }
  // Around the ends of the range and of the epoch.
  for (const double edge : {-657434.0, -657434.5, -657434.99999, 0.0, -0.5, -1.0, -1.5, 1.0,
                            2958465.0, 2958465.5, 2958465.99998}) {
    days.push_back(edge);
  }
  return days;
}

TEST(DateSweep, AgreesWithTheSystemWhereBothAcceptTheValue) {
  int compared = 0;
  for (const double day : sweep()) {
    const auto ours = oleDateToDateTime(day);
    const auto system = systemDate(day);
    if (!ours || !system) continue;
    ++compared;
    EXPECT_EQ(dateTimeText(*ours), text(*system)) << "day number " << std::setprecision(17) << day;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(compared, 100000);
}

// Values that one side takes and the other does not; the core rejects them on purpose.
TEST(DateSweep, DifferencesAreTheIntendedOnes) {
  int onlyOurs = 0;
  int onlySystem = 0;
  for (const double day : sweep()) {
    if (oleDateToDateTime(day) && !systemDate(day)) ++onlyOurs;
    if (!oleDateToDateTime(day) && systemDate(day)) ++onlySystem;
  }
  EXPECT_EQ(onlyOurs, 0) << "the core accepts no day number that the system rejects";
  EXPECT_EQ(onlySystem, 0) << "nor rejects one inside the range";

  // Intended differences: wine's VariantTimeToSystemTime reads 2958465.99999999 as the year
  // 10000 and NaN as 1899-12-30; the core has no date text for a year outside 100 to 9999 nor
  // for NaN, and writes their number instead.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double day : {2958465.99999999, nan}) {
    EXPECT_FALSE(oleDateToDateTime(day)) << day;
    const auto system = systemDate(day);
    std::cout << "system reads " << std::setprecision(17) << day << " as "
              << (system ? text(*system) : "no date") << "\n";
  }
  EXPECT_EQ(variantText(dateVariant(nan)), "NaN");
  EXPECT_EQ(variantText(dateVariant(2958465.99999999)), "2.95846599999999e+06");
}

}  // namespace
