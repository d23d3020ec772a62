#include "primitives/tier_check/tier_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "primitives/tier_check/dispatch_census.h"
#include "primitives/tier_check/row_builders.h"

namespace tier_check {
namespace {

class TierCheck : public ::testing::TestWithParam<size_t> {};

TEST_P(TierCheck, EveryRealSlotMatchesTierZero) {
  const TierCheckRow& row = AllRows()[GetParam()];
  for (const std::string& f : CheckTierZero(row)) ADD_FAILURE() << f;
  std::string real = "0";
  for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
    if (!row.isReal(tier)) continue;
    real += " " + std::to_string(tier);
    for (const std::string& f : CompareWithTierZero(row, tier)) ADD_FAILURE() << f;
  }
  RecordProperty("real_slots", real);
}

INSTANTIATE_TEST_SUITE_P(Rows, TierCheck, ::testing::Range<size_t>(0, AllRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return AllRows()[info.param].name; });

// Lists, per entry, which slots hold a build of their own and which still hold tier 0.
TEST(TierCheckReport, RealSlots) {
  std::map<std::string, std::string> entries;
  for (const TierCheckRow& row : AllRows()) {
    const std::string entry = row.name.substr(0, row.name.find('_'));
    std::string slots;
    for (int32_t tier = 1; tier < kProcessorTierCount; ++tier)
      slots += row.isReal(tier) ? " T" + std::to_string(tier) : " --";
    entries[entry] = slots;
  }
  int real = 0;
  for (const auto& [name, slots] : entries) {
    std::printf("%-34s T0%s\n", name.c_str(), slots.c_str());
    real += static_cast<int>(std::count(slots.begin(), slots.end(), 'T'));
  }
  std::printf("%zu entries, %d real slots of tiers 1 to 5 (-- holds the tier-0 variant)\n", entries.size(), real);
  EXPECT_GE(entries.size(), 55u);
}

// The harness itself must see a wrong byte, a wrong status and a write past the picture.
PrimitiveStatus Fill0(uint8_t v, uint8_t* d, int32_t s, int32_t w, int32_t h) {
  if (!d) return StatusNullPointer;
  if (w < 1 || h < 1) return StatusBadSize;
  for (int32_t r = 0; r < h; ++r) std::memset(d + static_cast<ptrdiff_t>(r) * s, v, static_cast<size_t>(w));
  return StatusOk;
}
PrimitiveStatus FillWrongByte(uint8_t v, uint8_t* d, int32_t s, int32_t w, int32_t h) {
  const PrimitiveStatus st = Fill0(v, d, s, w, h);
  if (st == StatusOk && w == 17) d[0] ^= 1;
  return st;
}
PrimitiveStatus FillWrongStatus(uint8_t v, uint8_t* d, int32_t s, int32_t w, int32_t h) {
  return w < 1 ? StatusOk : Fill0(v, d, s, w, h);
}
PrimitiveStatus FillPastTheEnd(uint8_t v, uint8_t* d, int32_t s, int32_t w, int32_t h) {
  const PrimitiveStatus st = Fill0(v, d, s, w, h);
  if (st == StatusOk && w == 33) std::memset(d + static_cast<ptrdiff_t>(h - 1) * s, v, static_cast<size_t>(w) + 16);
  return st;
}

constinit const PrimitiveDispatchTable<PrimitiveStatus(uint8_t, uint8_t*, int32_t, int32_t, int32_t)> kFaulty =
    MakeDispatchTable("Faulty", Fill0, FillWrongByte, FillWrongStatus, nullptr, FillPastTheEnd);

TEST(TierCheckHarness, SeesEveryKindOfFault) {
  const TierCheckRow row = LeadingValueRow("Faulty", kFaulty, uint8_t{9}, Layout::Bytes(1));
  EXPECT_TRUE(CheckTierZero(row).empty());
  EXPECT_TRUE(row.isReal(1) && row.isReal(2) && row.isReal(4));
  EXPECT_FALSE(row.isReal(3));  // a slot left out holds tier 0
  EXPECT_TRUE(row.isReal(5));   // slot 5 holds the tier-4 build
  auto mentions = [](const std::vector<std::string>& faults, const char* what) {
    return std::any_of(faults.begin(), faults.end(),
                       [&](const std::string& f) { return f.find(what) != std::string::npos; });
  };
  EXPECT_TRUE(mentions(CompareWithTierZero(row, 1), "byte"));
  EXPECT_TRUE(mentions(CompareWithTierZero(row, 2), "status"));
  EXPECT_TRUE(mentions(CompareWithTierZero(row, 4), "guard"));

  // A model that states tier 1's own arithmetic takes tier 0's place.
  TierCheckRow modelled = row;
  modelled.model = [](int32_t, const TierCase& c) {
    CaseBuffers b(c);
    GuardedBuffer& p = b.InOut(Layout::Bytes(1));
    return b.Finish(FillWrongByte(9, p.Origin(), p.Step(), c.width, c.height));
  };
  EXPECT_TRUE(CompareWithTierZero(modelled, 1).empty());
  // A tolerance of one absorbs the flipped low bit.
  TierCheckRow tolerant = row;
  tolerant.tolerance = 1;
  EXPECT_TRUE(CompareWithTierZero(tolerant, 1).empty());
}

// A table that holds a build of its own in some slot must have a row, or that
// build would never be compared with tier 0.
TEST(TierCheckCoverage, EveryTableWithARealSlotHasARow) {
  std::set<const void*> checked;
  for (const TierCheckRow& row : AllRows()) {
    if (const void* table = CheckedTable(row)) checked.insert(table);
  }
  std::string error;
  const std::vector<LinkedTable> tables = LinkedDispatchTables(&error);
  ASSERT_TRUE(error.empty()) << error;
  std::set<const void*> linked;
  for (const LinkedTable& table : tables) {
    linked.insert(table.address);
    if (!table.hasRealSlot || checked.count(table.address)) continue;
    ADD_FAILURE() << "the dispatch table " << table.name << " (" << table.symbol
                  << ") holds a build of its own but no tier-check row covers it";
  }
  // The census does see the tables: every table a row checks is among them.
  for (const void* table : checked) EXPECT_TRUE(linked.count(table)) << "a checked table the census missed";
  EXPECT_GE(linked.size(), 55u);
}

// Tier 5 runs tier 4's code: in every table slot 5 holds a build of its own
// exactly when slot 4 does, so tier 5 never falls back to tier 0 behind tier 4
// nor carries code tier 4 lacks.
TEST(TierCheckCoverage, TierFiveRunsWhereTierFourRuns) {
  std::string error;
  const std::vector<LinkedTable> tables = LinkedDispatchTables(&error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_GE(tables.size(), 55u);
  for (const LinkedTable& table : tables) {
    PrimitiveDispatchTable<void()> read;  // the layout every table shares, whatever its signature
    std::memcpy(&read, table.address, sizeof read);
    EXPECT_EQ(read.IsRealSlot(4), read.IsRealSlot(5)) << table.name;
  }
}

}  // namespace
}  // namespace tier_check
