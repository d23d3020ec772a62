// Report of the tier-3 and tiers 4-5 kernel tables: each of the 48 slots is
// named after the kernel it holds, which must be a build of the table's own
// tier group (_T3 or _T3to5 in tier 3, _T4to5 or _T3to5 in tiers 4 and 5)
// and of the slot's family, layout and sample type.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/tiers/resize_interior/resize_interior_t3to5.h"

namespace {

// Expands to an address and name pair for the map. Used inside ZT_TIER_KERNELS, the suffix is
// pasted before the name is turned into a string, so the text reads ResizeNearestRowsU8Ch4_T3 and
// not the unpasted form.
#define ZT_K(name) \
  { reinterpret_cast<const void*>(&name), #name }
// The 37 kernels that exist once per tier group, with s as the suffix. Together with the 8 shared
// _T3to5 kernels that makes 45 for each table; the other 3 of the 48 slots are the S16 nearest
// ones, which repeat the U16 kernels.
#define ZT_TIER_KERNELS(s)                                                                                            \
  ZT_K(ResizeNearestRowsU8Ch4##s), ZT_K(ResizeNearestRowsU16Ch4##s), ZT_K(ResizeNearestRowsF32Ch4##s),                \
      ZT_K(ResizeLinearRowsPackedU8##s), ZT_K(ResizeLinearRowsPackedU16##s), ZT_K(ResizeLinearRowsPackedF32##s),      \
      ZT_K(ResizeLinearRowsPackedS16##s), ZT_K(ResizeLinearRowsPlaneU8##s), ZT_K(ResizeLinearRowsPlaneU16##s),        \
      ZT_K(ResizeLinearRowsPlaneF32##s), ZT_K(ResizeLinearRowsPlaneS16##s), ZT_K(ResizeCubicRowsPackedByFactorU8##s), \
      ZT_K(ResizeCubicRowsPackedByFactorU16##s), ZT_K(ResizeCubicRowsPackedByFactorF32##s),                           \
      ZT_K(ResizeCubicRowsPlaneByFactorU8##s), ZT_K(ResizeCubicRowsPlaneByFactorU16##s),                              \
      ZT_K(ResizeCubicRowsPlaneByFactorF32##s), ZT_K(ResizeCubicRowsPackedU8##s), ZT_K(ResizeCubicRowsPackedU16##s),  \
      ZT_K(ResizeCubicRowsPackedS16##s), ZT_K(ResizeCubicRowsPlaneU8##s), ZT_K(ResizeCubicRowsPlaneU16##s),           \
      ZT_K(ResizeCubicRowsPlaneS16##s), ZT_K(ResizeLanczos3RowsPackedByFactorU8##s),                                  \
      ZT_K(ResizeLanczos3RowsPackedByFactorU16##s), ZT_K(ResizeLanczos3RowsPackedByFactorF32##s),                     \
      ZT_K(ResizeLanczos3RowsPlaneByFactorU8##s), ZT_K(ResizeLanczos3RowsPlaneByFactorU16##s),                        \
      ZT_K(ResizeLanczos3RowsPlaneByFactorF32##s), ZT_K(ResizeLanczos3RowsPackedU8##s),                               \
      ZT_K(ResizeLanczos3RowsPackedU16##s), ZT_K(ResizeLanczos3RowsPackedF32##s),                                     \
      ZT_K(ResizeLanczos3RowsPackedS16##s), ZT_K(ResizeLanczos3RowsPlaneU8##s), ZT_K(ResizeLanczos3RowsPlaneU16##s),  \
      ZT_K(ResizeLanczos3RowsPlaneF32##s), ZT_K(ResizeLanczos3RowsPlaneS16##s)

// Maps a kernel's address back to its name, which relies on different kernels having different
// addresses. It holds both tier groups, so a kernel placed in the wrong table is reported under
// its real name rather than as unknown. The map is built on the first call and then reused.
const std::map<const void*, std::string>& KernelNames() {
  static const std::map<const void*, std::string> names = {
      ZT_TIER_KERNELS(_T3),
      ZT_TIER_KERNELS(_T4to5),
      ZT_K(ResizeNearestRowsU8Ch3_T3to5),
      ZT_K(ResizeNearestRowsU16Ch3_T3to5),
      ZT_K(ResizeNearestRowsF32Ch3_T3to5),
      ZT_K(ResizeNearestRowsU8Ch1_T3to5),
      ZT_K(ResizeNearestRowsU16Ch1_T3to5),
      ZT_K(ResizeNearestRowsF32Ch1_T3to5),
      ZT_K(ResizeCubicRowsPackedF32_T3to5),
      ZT_K(ResizeCubicRowsPlaneF32_T3to5),
  };
  return names;
}
#undef ZT_TIER_KERNELS
#undef ZT_K

// Slot -> the kernel name without its tier suffix, as the table layout says.
std::string Expected(int slot) {
  struct Group {
    int first, members;
    const char* prefix;
    const char* suffix;
  };
  // Each group starts where the previous one ends, and the last ends at 48. The by-factor groups
  // have three members because they have no S16 kernel. A change to the member order of
  // ResizeKernelTable must be repeated here.
  static const Group groups[] = {
      {0, 4, "ResizeNearestRows", "Ch3"},
      {4, 4, "ResizeNearestRows", "Ch1"},
      {8, 4, "ResizeNearestRows", "Ch4"},
      {12, 4, "ResizeLinearRowsPacked", ""},
      {16, 4, "ResizeLinearRowsPlane", ""},
      {20, 3, "ResizeCubicRowsPackedByFactor", ""},
      {23, 3, "ResizeCubicRowsPlaneByFactor", ""},
      {26, 4, "ResizeCubicRowsPacked", ""},
      {30, 4, "ResizeCubicRowsPlane", ""},
      {34, 3, "ResizeLanczos3RowsPackedByFactor", ""},
      {37, 3, "ResizeLanczos3RowsPlaneByFactor", ""},
      {40, 4, "ResizeLanczos3RowsPacked", ""},
      {44, 4, "ResizeLanczos3RowsPlane", ""},
  };
  // The order is that of the slots within a group, since the distance from the group's start is
  // the index.
  static const char* types[] = {"U8", "U16", "F32", "S16"};
  for (const Group& g : groups)
    if (slot >= g.first && slot < g.first + g.members) {
      const int type = slot - g.first;
      // The three nearest groups fill slots 0 to 11.
      const bool nearest = g.first < 12;
      // The nearest groups hold their U16 member for S16 too.
      return std::string(g.prefix) + (nearest && type == 3 ? "U16" : types[type]) + g.suffix;
    }
  return "";
}

void Report(const char* title, const ResizeKernelTable& table, const std::string& own) {
  // Reads the table as a plain array of pointers, which holds only while it consists of nothing
  // but pointer-sized slots.
  const void* const* slots = reinterpret_cast<const void* const*>(&table);
  std::cout << title << "\n";
  for (int slot = 0; slot < 48; ++slot) {
    const auto it = KernelNames().find(slots[slot]);
    // The placeholder matches no expected name, so an unlisted or null slot is printed and also
    // fails the check below.
    const std::string name = it == KernelNames().end() ? std::string("(unknown)") : it->second;
    std::cout << "  " << slot << ": " << name << "\n";
    const std::string expected = Expected(slot);
    // Either suffix is accepted for each slot, so a kernel may move between a build of its own
    // tier and the shared one without a change here.
    const bool ownTier = name == expected + own || name == expected + "_T3to5";
    EXPECT_TRUE(ownTier) << title << " slot " << slot << " holds " << name << ", expected " << expected << own << " or "
                         << expected << "_T3to5";
  }
}

TEST(KernelTableReportT3to5, EverySlotHoldsAKernelOfItsTierGroup) {
  // Must come first and must be fatal: Report reads 48 pointers whatever the real size is, so a
  // smaller table would be read past its end.
  ASSERT_EQ(sizeof(ResizeKernelTable), 48 * sizeof(void*));
  Report("ResizeKernelTable_T3", ResizeKernelTable_T3, "_T3");
  Report("ResizeKernelTable_T4to5", ResizeKernelTable_T4to5, "_T4to5");
}

}  // namespace
