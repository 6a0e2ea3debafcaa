// The set by which walks tell that they come back: every number keeps the place where it was
// first met, through the table's growth, zero and numbers that differ only in high bits alike.
#include "brimvale/mdb/seen_numbers.h"

#include <gtest/gtest.h>

using namespace brimvale::mdb;

namespace {

TEST(SeenNumbers, EachNumberKeepsWhereItWasFirstMet) {
  SeenNumbers seen;
  constexpr std::uint32_t count = 5000;  // past several growths of the table
  const auto number = [](std::uint32_t i) -> std::uint64_t {
    // Zero, small numbers, and numbers apart only in their high 32 bits.
    return i % 2 == 0 ? std::uint64_t{i} : std::uint64_t{i} << 32;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    ASSERT_EQ(seen.see(number(i), i + 100), std::nullopt) << i;
  }
  EXPECT_EQ(seen.size(), count);
  for (std::uint32_t i = 0; i < count; ++i) {
    ASSERT_EQ(seen.see(number(i), 7), i + 100) << i;  // met again: the first place stays
  }
  EXPECT_EQ(seen.size(), count);
  EXPECT_EQ(seen.see(std::uint64_t{count} << 33, 1), std::nullopt);
}

}  // namespace
