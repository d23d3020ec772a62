/*
 * Builds a six-slot table of small functions whose results reveal which slot ran, then switches
 * the processor tier and calls through the table. The selected tier is shared state outside the
 * table, so the fixture resets it after each test.
 */
#include "primitives/dispatch/dispatch_table.h"

#include <gtest/gtest.h>

namespace {

int32_t Tier0(int32_t x) { return x; }
int32_t Tier1(int32_t x) { return x + 100; }
int32_t Tier3(int32_t x) { return x + 300; }

constinit const PrimitiveDispatchTable<int32_t(int32_t)> kTable = {"Sample",
                                                                   {Tier0, Tier1, Tier1, Tier3, Tier3, Tier3}};

class DispatchTable : public ::testing::Test {
 protected:
  void TearDown() override { ResetProcessorSelection(); }
};

TEST_F(DispatchTable, EntryRunsTheCurrentTiersSlot) {
  EXPECT_EQ(CurrentProcessorTier(), 0);  // before any frame conversion
  EXPECT_EQ(kTable(5), 5);
  // Each code selects the tier at its index, and 69 is not among them.
  const int32_t codes[6] = {0, 65, 66, 67, 68, 70};
  const int32_t expected[6] = {5, 105, 105, 305, 305, 305};
  for (int tier = 0; tier < 6; ++tier) {
    ASSERT_EQ(SetProcessorTier(codes[tier]), StatusOk);
    EXPECT_EQ(CurrentProcessorTier(), tier);
    EXPECT_EQ(kTable(5), expected[tier]);
  }
}

TEST_F(DispatchTable, RealSlotsDifferFromTierZero) {
  const PrimitiveDispatchTable<int32_t(int32_t)> fallback = {"Fallback", {Tier0, Tier0, Tier0, Tier0, Tier0, Tier0}};
  for (int tier = 1; tier < 6; ++tier) {
    EXPECT_TRUE(kTable.IsRealSlot(tier));
    EXPECT_FALSE(fallback.IsRealSlot(tier));
  }
  // Slot 0 counts as real even though it is the function the other slots are compared with.
  EXPECT_TRUE(fallback.IsRealSlot(0));
}

}  // namespace
