// The allocation count itself: it must see a BSTR that stays and one that goes, or the tests
// that rely on it would prove nothing.
#include <gtest/gtest.h>

#include "brimvale/ado/com_owners.h"
#include "tests/ado/allocation_count.h"

namespace {

TEST(AllocationCount, SeesBstrsComeAndGo) {
  fake_com::AllocationCount count;
  ASSERT_TRUE(count.active());
  BSTR kept = SysAllocString(L"kept");
  {
    brimvale::Bstr owned(u"owned");
    EXPECT_EQ(count.live(), 2);
  }
  EXPECT_EQ(count.live(), 1);
  SysFreeString(kept);
  EXPECT_EQ(count.live(), 0);
}

}  // namespace
