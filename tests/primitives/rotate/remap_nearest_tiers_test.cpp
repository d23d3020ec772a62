// The nearest remap kernels of every vector tier against a brute-force copy:
// each output pixel takes the source pixel at the positions rounded to even,
// the bounded kernels skip positions outside their inclusive rectangle, and
// nothing else of the output changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/tiers/rotate/remap_nearest_tiers.h"
#include "rotate_test_image.h"

using rotate_test::TestImage;
using rotate_test::TypeName;

namespace {

using PlainFn = void (*)(const void*, int32_t, void*, const float*, const float*, int32_t);
using BoundedFn = void (*)(const void*, int32_t, void*, const float*, const float*, int32_t, int32_t, int32_t, int32_t,
                           int32_t);

// Plain and bounded kernels of one sample type and layout, both indexed by tier - 1.
struct Kernel {
  int32_t code;
  PlainFn plain[5];
  BoundedFn bounded[5];
};

// The first two arguments are pasted into the function names and the last two form the layout
// code, so they must describe the same format.
#define ZT_KERNEL(Type, Layout, layout, type)                                                               \
  {                                                                                                         \
    MakeRotateLayoutCode(layout, type),                                                                     \
        {RemapNearest##Type##Layout##_T1, RemapNearest##Type##Layout##_T2, RemapNearest##Type##Layout##_T3, \
         RemapNearest##Type##Layout##_T4, RemapNearest##Type##Layout##_T5},                                 \
    {                                                                                                       \
      RemapNearestBounded##Type##Layout##_T1, RemapNearestBounded##Type##Layout##_T2,                       \
          RemapNearestBounded##Type##Layout##_T3, RemapNearestBounded##Type##Layout##_T4,                   \
          RemapNearestBounded##Type##Layout##_T5                                                            \
    }                                                                                                       \
  }
#define ZT_KERNELS(Type, type)                                                                    \
  ZT_KERNEL(Type, Ch1, RotateLayoutC1, type), ZT_KERNEL(Type, Ch3, RotateLayoutC3, type),         \
      ZT_KERNEL(Type, Ch4, RotateLayoutC4, type), ZT_KERNEL(Type, Ch3of4, RotateLayoutAC4, type), \
      ZT_KERNEL(Type, Pl3, RotateLayoutP3, type), ZT_KERNEL(Type, Pl4, RotateLayoutP4, type)
// 18 entries, six layouts for each of three sample types.
const Kernel Kernels[] = {ZT_KERNELS(U8, RotateSampleU8), ZT_KERNELS(F32, RotateSampleF32),
                          ZT_KERNELS(U16, RotateSampleU16)};
#undef ZT_KERNELS
#undef ZT_KERNEL

TEST(RotateTierNearestRemap, PlainAndBoundedKernelsCopyTheNearestPixel) {
  constexpr int32_t W = 7, H = 5, Count = 40;
  // The upper bounds are inclusive, and the rectangle leaves a border of one pixel around it in
  // the 7 x 5 source.
  constexpr int32_t xMin = 1, yMin = 1, xMax = 5, yMax = 3;
  std::mt19937 rng(22110);
  for (const Kernel& k : Kernels) {
    TestImage src(k.code, W, H), dst(k.code, Count, 1);
    src.FillRandomBytes(rng);  // any bits: F32 samples are copied, never read as numbers
    dst.FillRandomBytes(rng);
    // For three-of-four pixels the fourth element must keep the random bytes of the output.
    const int32_t copied = RotateLayoutOf(k.code) == RotateLayoutAC4 ? 3 : src.Channels();
    for (bool bounded : {false, true}) {
      std::vector<float> xs(Count), ys(Count);
      // Half-way positions (ties to even) and random ones; the bounded runs
      // also reach past the rectangle and, by a little, past its bounds.
      std::uniform_real_distribution<float> px(bounded ? -2.0f : -0.49f, bounded ? W + 1.0f : W - 0.51f);
      std::uniform_real_distribution<float> py(bounded ? -2.0f : -0.49f, bounded ? H + 1.0f : H - 0.51f);
      for (int32_t i = 0; i < Count; ++i) {
        // The first six x positions 0.5 to 5.5 round to 0, 2, 2, 4, 4, 6, and y = 2.5 and 1.5 both
        // round to 2. Rounding halves up would pick other pixels.
        xs[i] = i < 6 ? 0.5f + i : px(rng);
        ys[i] = i < 6 ? (i % 2 ? 1.5f : 2.5f) : py(rng);
      }
      xs[6] = float(xMax), ys[6] = float(yMax);
      // 5.25 would round to column 5 inside the rectangle, but it is skipped because the bounds
      // apply to the position before rounding.
      xs[7] = xMax + 0.25f, ys[7] = 2.0f;
      xs[8] = std::nanf(""), ys[8] = 2.0f;
      // The plain kernels have no bounds test to reject NaN, so ordinary positions replace these
      // two.
      if (!bounded) xs[7] = 0.0f, xs[8] = 1.0f;

      TestImage expected(dst);
      for (int32_t i = 0; i < Count; ++i) {
        const float x = xs[i], y = ys[i];
        // Negated so that a NaN position fails the test and its pixel keeps the old bytes.
        if (bounded && !(x >= xMin && y >= yMin && x <= xMax && y <= yMax)) continue;
        // nearbyint follows the current rounding mode, which by default is to nearest with ties to
        // even.
        const int32_t cx = int32_t(std::nearbyint(x)), cy = int32_t(std::nearbyint(y));
        // Bytes are copied rather than values, so random float bit patterns, NaNs among them, stay
        // exact.
        for (int32_t e = 0; e < copied; ++e)
          std::memcpy(expected.ElementAddress(i, 0, e), src.ElementAddress(cx, cy, e), src.ElementBytes());
      }
      for (int32_t tier = 1; tier <= 5; ++tier) {
        TestImage out(dst);
        if (bounded)
          k.bounded[tier - 1](src.Arg(), src.Step(), out.Arg(), xs.data(), ys.data(), Count, xMin, yMin, xMax, yMax);
        else
          k.plain[tier - 1](src.Arg(), src.Step(), out.Arg(), xs.data(), ys.data(), Count);
        // The snapshots must match as a whole, which also covers skipped pixels and fourth
        // elements.
        EXPECT_TRUE(out.Snapshot() == expected.Snapshot())
            << TypeName(RotateTypeOf(k.code)) << " layout " << RotateLayoutOf(k.code) << (bounded ? " bounded" : "")
            << ", tier " << tier;
        // A count of 0 writes nothing. This uses the plain kernel in both passes.
        TestImage none(dst);
        k.plain[tier - 1](src.Arg(), src.Step(), none.Arg(), xs.data(), ys.data(), 0);
        EXPECT_TRUE(none.Snapshot() == dst.Snapshot());
      }
    }
  }
}

}  // namespace
