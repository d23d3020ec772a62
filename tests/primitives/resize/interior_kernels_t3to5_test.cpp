// The interior kernels of tiers 3 to 5 slot by slot against the tier-0
// table: tier 3 and tiers 4-5 give the same bytes; nearest and the integer
// linear kernels equal tier 0, the single-precision families stay within
// one unit of an integer sample and a few float units of tier 0; nothing
// outside the written elements (the fourth element of 3-of-4 pixels, row
// slack, guards of the row buffers) changes.
#include <gtest/gtest.h>

#include <cmath>

#include "interior_kernels_t3to5_harness.h"

namespace rsz35 {

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name(); }

namespace {

struct Compared {
  int64_t differing = 0;  // elements where tier 0 and tier 3 differ
  double worst = 0;       // largest difference (integers) or relative difference (floats)
};

template <typename T>
Compared CompareWith0(const Outcome& o) {
  Compared r;
  const size_t n = o.before.size() / sizeof(T);
  for (size_t i = 0; i < n; ++i) {
    T a, b;
    std::memcpy(&a, o.dst[0].data() + i * sizeof(T), sizeof(T));
    std::memcpy(&b, o.dst[1].data() + i * sizeof(T), sizeof(T));
    if (std::memcmp(&a, &b, sizeof(T)) == 0) continue;
    ++r.differing;
    double d = std::fabs(static_cast<double>(a) - static_cast<double>(b));
    if constexpr (std::is_same_v<T, float>) d /= std::max(1.0, std::fabs(static_cast<double>(a)));
    r.worst = std::max(r.worst, d);
  }
  return r;
}

Compared CompareWith0(const Case& c, const Outcome& o) {
  switch (c.type) {
    case U8:
      return CompareWith0<uint8_t>(o);
    case U16:
      return CompareWith0<uint16_t>(o);
    case S16:
      return CompareWith0<int16_t>(o);
    case F32:
      return CompareWith0<float>(o);
  }
  return {};
}

// Elements outside the written ones keep the bytes they had.
bool OnlyWrittenChanged(const Case& c, const Outcome& o, int which) {
  const int32_t es = ElementSize(c.type);
  const int32_t stride = c.layout.plane ? 1 : c.layout.pixelStride;
  const int32_t channels = c.layout.plane ? 1 : c.layout.channels;
  const int32_t rowElements = o.dstStepBytes / es;
  std::vector<bool> written(o.before.size() / es, false);
  for (int32_t y = 0; y < c.dstH; ++y)
    for (int32_t x = 0; x < c.dstW; ++x)
      for (int32_t ch = 0; ch < channels; ++ch)
        written[static_cast<size_t>(y) * rowElements + static_cast<size_t>(x) * stride + ch] = true;
  for (size_t e = 0; e < written.size(); ++e)
    if (!written[e] && std::memcmp(o.before.data() + e * es, o.dst[which].data() + e * es, es) != 0) return false;
  return true;
}

std::vector<Layout> LayoutsOf(Family f) {
  (void)f;
  return {{4, 4, false}, {3, 3, false}, {3, 4, false}, {1, 1, true}};
}

std::vector<Type> TypesOf(Family f) {
  if (f == Family::CubicByFactor || f == Family::Lanczos3ByFactor) return {U8, U16, F32};
  return {U8, U16, F32, S16};
}

// Sizes that reach every tail of the vector loops, up and down.
struct Size {
  int32_t srcW, srcH, dstW, dstH;
};

const Size kSizes[] = {
    {8, 8, 1, 1},   {9, 8, 2, 3},   {10, 9, 3, 2},    {12, 10, 5, 7},  {16, 12, 7, 9},
    {9, 9, 17, 19}, {11, 8, 33, 9}, {40, 30, 13, 11}, {64, 48, 21, 5}, {13, 50, 9, 6},
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  uint32_t seed = 1;
  const Family families[] = {Family::Nearest, Family::Linear,           Family::CubicByFactor,
                             Family::Cubic,   Family::Lanczos3ByFactor, Family::Lanczos3};
  for (Family f : families)
    for (Type t : TypesOf(f))
      for (const Layout& l : LayoutsOf(f))
        for (const Size& s : kSizes)
          for (bool bottomUp : {false, true}) {
            Case c{f, t, l, s.srcW, s.srcH, s.dstW, s.dstH, bottomUp};
            c.seed = seed++;
            if (f == Family::Lanczos3ByFactor) {
              // The region's place: at the corner, one in, two or more in.
              const int32_t at = static_cast<int32_t>(c.seed % 3);
              c.regionX = at;
              c.regionY = (at + 1) % 3;
              c.singleRowAdvance = s.dstH >= s.srcH - c.regionY && c.seed % 2 == 0;
            }
            cases.push_back(c);
          }
  // Lanczos-3 by factor on regions at the image's right and bottom edges:
  // only one to three readable columns (every column an edge column) and
  // one or two rows down to the last.
  for (Type t : TypesOf(Family::Lanczos3ByFactor))
    for (const Layout& l : LayoutsOf(Family::Lanczos3ByFactor))
      for (int32_t left : {1, 2, 3})
        for (int32_t below : {1, 2, 4}) {
          Case c{Family::Lanczos3ByFactor, t, l, 12, 10, 7, 5, left == 2};
          c.regionX = 12 - left;
          c.regionY = 10 - below;
          c.singleRowAdvance = below == 4;
          c.seed = seed++;
          cases.push_back(c);
        }
  return cases;
}

class InteriorKernelsT3to5 : public ::testing::TestWithParam<Case> {};

TEST_P(InteriorKernelsT3to5, MatchTierZeroAndEachOther) {
  const Case& c = GetParam();
  const Outcome o = RunCase(c);
  EXPECT_TRUE(o.guardsIntact[0]);
  EXPECT_TRUE(o.guardsIntact[1]) << "tier 3 wrote past a row buffer or before the destination";
  EXPECT_TRUE(o.guardsIntact[2]) << "tiers 4-5 wrote past a row buffer or before the destination";
  EXPECT_NE(o.dst[1], o.before) << "nothing written";
  EXPECT_EQ(o.dst[1], o.dst[2]) << "tier 3 and tiers 4-5 differ";
  EXPECT_TRUE(OnlyWrittenChanged(c, o, 1));
  EXPECT_TRUE(OnlyWrittenChanged(c, o, 2));
  const Compared r = CompareWith0(c, o);
  const bool exact = c.family == Family::Nearest || (c.family == Family::Linear && c.type != F32);
  if (exact)
    EXPECT_EQ(r.differing, 0);
  else if (c.type == F32)
    // The group form's K is one unit below a third: its cubic term can be
    // off by a unit of the float of the differences (up to about 2e-4 on these samples).
    EXPECT_LE(r.worst, c.family == Family::CubicByFactor ? 5e-4 : 2e-5);
  else
    EXPECT_LE(r.worst, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Slots, InteriorKernelsT3to5, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.Name(); });

TEST(InteriorKernelTablesT3to5, EverySlotHoldsAKernel) {
  for (int which = 1; which < 3; ++which) {
    const ResizeKernelTable& t = TableOf(which);
    const void* const* slots = reinterpret_cast<const void* const*>(&t);
    for (size_t i = 0; i < sizeof(ResizeKernelTable) / sizeof(void*); ++i)
      EXPECT_NE(slots[i], nullptr) << "table " << which << " slot " << i;
  }
  EXPECT_EQ(sizeof(ResizeKernelTable) / sizeof(void*), 48u);
}

}  // namespace
}  // namespace rsz35
