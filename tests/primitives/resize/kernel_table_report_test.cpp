// The interior kernel tables of the vector tiers, group by group: which slots
// hold a kernel of the table's own tier and which still hold the tier-0
// kernel. A tier table lists here when it exists; none may keep a tier-0
// kernel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "primitives/resize/kernels/resize_kernel_table.h"

namespace {

constexpr int kSlots = 48;
static_assert(sizeof(ResizeKernelTable) == kSlots * sizeof(void*), "48 entry points, no padding");

struct Group {
  const char* name;
  int first, count;
};

const Group kGroups[] = {
    {"nearest, 3 channels", 0, 4},
    {"nearest, one plane", 4, 4},
    {"nearest, 4 channels", 8, 4},
    {"linear, packed", 12, 4},
    {"linear, one plane", 16, 4},
    {"cubic by factor, packed", 20, 3},
    {"cubic by factor, one plane", 23, 3},
    {"cubic, packed", 26, 4},
    {"cubic, one plane", 30, 4},
    {"Lanczos-3 by factor, packed", 34, 3},
    {"Lanczos-3 by factor, one plane", 37, 3},
    {"Lanczos-3, packed", 40, 4},
    {"Lanczos-3, one plane", 44, 4},
};

struct TierTable {
  const char* name;
  const ResizeKernelTable* table;
};

// Every vector tier's table.
const TierTable kTierTables[] = {
    {"ResizeKernelTableT1", &ResizeKernelTableT1},
    {"ResizeKernelTableT2", &ResizeKernelTableT2},
};

struct Slots {
  const void* p[kSlots];
};

Slots SlotsOf(const ResizeKernelTable& t) {
  Slots s;
  std::memcpy(s.p, &t, sizeof t);
  return s;
}

TEST(ResizeKernelTableReport, EverySlotHoldsItsOwnTier) {
  const Slots t0 = SlotsOf(ResizeKernelTableT0);
  const char* types[] = {"u8", "u16", "f32", "s16"};
  for (const TierTable& tt : kTierTables) {
    const Slots s = SlotsOf(*tt.table);
    std::printf("%s (own: a kernel of this tier; T0: the tier-0 kernel)\n", tt.name);
    int own = 0;
    for (const Group& g : kGroups) {
      std::string line;
      for (int i = 0; i < g.count; ++i) {
        const int slot = g.first + i;
        const bool mine = s.p[slot] != nullptr && s.p[slot] != t0.p[slot];
        own += mine;
        line += std::string(" ") + types[i] + (mine ? " own" : " T0 ");
        EXPECT_TRUE(mine) << tt.name << " slot " << slot << " (" << g.name << ", " << types[i]
                          << ") holds the tier-0 kernel";
      }
      std::printf("  %-32s%s\n", g.name, line.c_str());
    }
    std::printf("  %d of %d slots hold kernels of their own tier\n", own, kSlots);
  }
}

// Slots 30, 32 and 33 hold one build serving both tiers; every other slot of
// tier 1 differs from tier 2's. The nearest S16 slots hold the U16 kernel.
TEST(ResizeKernelTableReport, TiersOneAndTwoShareOnlyTheOnePlaneCubicBuilds) {
  const Slots t1 = SlotsOf(ResizeKernelTableT1), t2 = SlotsOf(ResizeKernelTableT2);
  for (int slot = 0; slot < kSlots; ++slot) {
    const bool shared = slot == 30 || slot == 32 || slot == 33;
    EXPECT_EQ(t1.p[slot] == t2.p[slot], shared) << "slot " << slot;
  }
  for (const Slots* s : {&t1, &t2})
    for (int group : {0, 4, 8}) EXPECT_EQ(s->p[group + 3], s->p[group + 1]) << "nearest group at " << group;
}

}  // namespace
