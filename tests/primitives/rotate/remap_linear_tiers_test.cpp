// The linear remap kernels of every vector tier against a scalar model of
// their defined arithmetic (14-bit weights limited to 16384 and an added 33
// for 8-bit samples; single precision, the one-channel float kernel's last
// pixel columns first), their bounded variants, and the worked values of the
// blend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/tiers/rotate/remap_linear_tiers.h"
#include "rotate_test_image.h"

using rotate_test::TestImage;
using rotate_test::TypeName;

namespace {

using LinearFn = void (*)(const void*, int32_t, void*, const float*, const float*, int32_t, int32_t, int32_t);
using BoundedFn = void (*)(const void*, int32_t, void*, const float*, const float*, int32_t, int32_t, int32_t, int32_t,
                           int32_t);

// One entry per sample type and layout. Both arrays are indexed by tier - 1, so index 0 holds the
// _T1 kernel and index 4 the _T5 kernel.
struct Kernel {
  int32_t code;
  LinearFn tiers[5];
  BoundedFn bounded[5];
};

// Builds one Kernel initializer. Type and Layout are name fragments pasted into the function
// names, while layout and type are the enum values that form the code. Ch3of4 with RotateLayoutAC4
// and U8 gives RemapLinearU8Ch3of4_T1, for example. The two pairs must agree, or a kernel would
// run on images of another format.
#define ZT_KERNEL(Type, Layout, layout, type)                                                            \
  {                                                                                                      \
    MakeRotateLayoutCode(layout, type),                                                                  \
        {RemapLinear##Type##Layout##_T1, RemapLinear##Type##Layout##_T2, RemapLinear##Type##Layout##_T3, \
         RemapLinear##Type##Layout##_T4, RemapLinear##Type##Layout##_T5},                                \
    {                                                                                                    \
      RemapLinearBounded##Type##Layout##_T1, RemapLinearBounded##Type##Layout##_T2,                      \
          RemapLinearBounded##Type##Layout##_T3, RemapLinearBounded##Type##Layout##_T4,                  \
          RemapLinearBounded##Type##Layout##_T5                                                          \
    }                                                                                                    \
  }
// Expands to the six layouts of one sample type: packed one, three and four channels, three of
// four, and three or four planes.
#define ZT_KERNELS(Type, type)                                                                    \
  ZT_KERNEL(Type, Ch1, RotateLayoutC1, type), ZT_KERNEL(Type, Ch3, RotateLayoutC3, type),         \
      ZT_KERNEL(Type, Ch4, RotateLayoutC4, type), ZT_KERNEL(Type, Ch3of4, RotateLayoutAC4, type), \
      ZT_KERNEL(Type, Pl3, RotateLayoutP3, type), ZT_KERNEL(Type, Pl4, RotateLayoutP4, type)
// Three sample types times six layouts, 18 entries. The tests loop over the table and take the
// format from the code, so the order of the entries does not matter.
const Kernel Kernels[] = {ZT_KERNELS(U8, RotateSampleU8), ZT_KERNELS(F32, RotateSampleF32),
                          ZT_KERNELS(U16, RotateSampleU16)};
#undef ZT_KERNELS
#undef ZT_KERNEL

// lastX, lastY: the last column and row of the blend; bounded: no lowering
// of the weights and rows first for every one-channel float pixel.
double Model(TestImage& src, float x, float y, int32_t e, bool last, int32_t lastX, int32_t lastY,
             bool bounded = false) {
  // The cast truncates towards zero, which equals the floor for the non-negative positions that
  // reach the model.
  int32_t ix = int32_t(x), iy = int32_t(y);
  // A base on the last column steps back by one so that ix + 1 stays inside the image. The
  // fraction is taken afterwards and grows to match: with lastX = 6, x = 6 gives ix = 5 and fx =
  // 1, which puts the full weight on column 6.
  if (ix == lastX) --ix;
  if (iy == lastY) --iy;
  if (bounded) last = false;
  const float fx = x - float(ix), fy = y - float(iy);
  const double p00 = src.Get(ix, iy, e), p01 = src.Get(ix + 1, iy, e);
  const double p10 = src.Get(ix, iy + 1, e), p11 = src.Get(ix + 1, iy + 1, e);
  if (src.Type() == RotateSampleU8) {
    // The limit matters for positions beyond the last column or row, where the fraction exceeds 1.
    // Bounded positions stop at lastX and lastY, so their fraction is at most 1 and their weight
    // at most 16384 without it.
    const float limit = bounded ? 1e9f : 16384.0f;
    const int32_t wx = int32_t(std::nearbyint(std::fmin(fx * 16384.0f, limit)));
    const int32_t wy = int32_t(std::nearbyint(std::fmin(fy * 16384.0f, limit)));
    // The shift by 8 drops low bits before the vertical blend and so keeps the sums within 32
    // bits: t is at most 255 * 16384 >> 8 = 16320, and 16320 * 16384 is about 267 million.
    const int32_t t = (int32_t(p00) * (16384 - wx) + int32_t(p01) * wx) >> 8;
    const int32_t b = (int32_t(p10) * (16384 - wx) + int32_t(p11) * wx) >> 8;
    return (t * (16384 - wy) + b * wy + 33) >> 20;
  }
  const float a = float(p00), b = float(p01), c = float(p10), d = float(p11);
  // The three forms below are equal in exact arithmetic but round differently in single precision.
  // Since the results are compared for equality, the order of operations and the grouping must
  // stay as written.
  const float hx = 1.0f - fx, hy = 1.0f - fy;
  float v;
  // One channel, not the last pixel: blend along the rows first, then between them.
  if (src.Layout() == RotateLayoutC1 && !last) {
    v = (a * hx + b * fx) * hy + (c * hx + d * fx) * fy;
  } else if (src.Layout() == RotateLayoutC1) {
    // One channel, last pixel of an unbounded call: blend down the columns first, then across.
    v = (a * hy + c * fy) * hx + (b * hy + d * fy) * fx;
  } else {
    // The other layouts interpolate by differences, which needs one multiplication per step
    // instead of two and has its own rounding.
    const float t = a + fx * (b - a), u = c + fx * (d - c);
    v = t + fy * (u - t);
  }
  // 16-bit results: the low 16 bits of the value rounded to even.
  return src.Type() == RotateSampleU16 ? double(uint16_t(int32_t(std::nearbyint(v)))) : double(v);
}

TEST(RotateTierLinearRemap, MatchesTheScalarModelInEveryTier) {
  // 37 is not a multiple of 2, 4, 8 or 16, so a kernel that works in groups of such a size also
  // has to handle a remainder.
  constexpr int32_t W = 7, H = 5, Count = 37;
  // A constant seed repeats the same samples and positions on every run with the same library, so
  // a failure can be reproduced.
  std::mt19937 rng(22109);
  for (const Kernel& k : Kernels) {
    TestImage src(k.code, W, H), dst(k.code, Count, 1);
    src.FillRandomValues(rng, RotateTypeOf(k.code) == RotateSampleU16 ? 65535 : 255);
    // The output starts as random bytes and the expected image is a copy of it, so a write to an
    // element the model leaves alone shows up as a difference.
    dst.FillRandomBytes(rng);
    std::vector<float> xs(Count), ys(Count);
    std::uniform_real_distribution<float> px(0.0f, W - 0.001f), py(0.0f, H - 0.001f);
    for (int32_t i = 0; i < Count; ++i) xs[i] = px(rng), ys[i] = py(rng);
    xs[0] = W - 1, ys[0] = 2;             // the last column
    xs[1] = 3, ys[1] = H - 1;             // the last row
    // The bases move back to 5 and 3, so the fractions are 1.5 and 1.75. Eight-bit weights are
    // limited to 16384, while the other types extrapolate. A 16-bit value can then leave its range
    // and wrap: 98302.5 rounds to 98302 and keeps 32766.
    xs[2] = W - 0.5f, ys[2] = H - 0.25f;  // beyond both
    xs[3] = 2, ys[3] = 1;                 // on a sample
    // The three-of-four layout leaves the fourth element of each pixel as it was in the output.
    const int32_t written = RotateLayoutOf(k.code) == RotateLayoutAC4 ? 3 : src.Channels();
    TestImage expected(dst);
    for (int32_t i = 0; i < Count; ++i)
      for (int32_t e = 0; e < written; ++e)
        expected.Set(i, 0, e, Model(src, xs[i], ys[i], e, i == Count - 1, W - 1, H - 1));
    for (int32_t tier = 1; tier <= 5; ++tier) {
      TestImage out(dst);
      k.tiers[tier - 1](src.Arg(), src.Step(), out.Arg(), xs.data(), ys.data(), Count, W - 1, H - 1);
      EXPECT_TRUE(out.Snapshot() == expected.Snapshot())
          << TypeName(RotateTypeOf(k.code)) << " layout " << RotateLayoutOf(k.code) << ", tier " << tier;
      // A count of 0 must leave the output unchanged.
      TestImage none(dst);
      k.tiers[tier - 1](src.Arg(), src.Step(), none.Arg(), xs.data(), ys.data(), 0, W - 1, H - 1);
      EXPECT_TRUE(none.Snapshot() == dst.Snapshot());
    }
  }
}

// The added 33 is far below half of 1 << 20, so halves are cut off: 0 and 255 half-way give 127.
// It still matters just below a whole number. In the fifth case t = 63, b = 65 and the vertical
// sum is 1048574, two short of 1048576; adding 33 lifts the result from 0 to 1.
TEST(RotateTierLinearRemap, EightBitBlendTruncatesAfterAddingThirtyThree) {
  struct Case {
    uint8_t p00, p01, p10, p11;
    float fx, fy;
    uint8_t expected;
  } cases[] = {
      {0, 255, 0, 255, 0.5f, 0.0f, 127},
      {2, 3, 2, 3, 0.5f, 0.0f, 2},
      {254, 255, 254, 255, 0.5f, 0.0f, 254},
      {0, 0, 255, 255, 0.0f, 0.5f, 127},
      {0, 1, 3, 1, 16200.0f / 16384, 8191.0f / 16384, 1},
      {9, 200, 9, 200, 1.5f, 0.0f, 200},  // past the last column: the last column's sample
  };
  for (const Case& c : cases) {
    const uint8_t image[2][2] = {{c.p00, c.p01}, {c.p10, c.p11}};
    // Base (0, 0) of a 2 x 2 source: the last-column rule moves a base of 1 back to 0.
    const float x = c.fx, y = c.fy;
    uint8_t out = 0;
    // The row step is 2 bytes, the count 1, and the last column and row are both 1.
    RemapLinearU8Ch1_T2(image, 2, &out, &x, &y, 1, 1, 1);
    EXPECT_EQ(out, c.expected) << int(c.p00) << " " << int(c.p01) << " " << c.fx << " " << c.fy;
  }
}

TEST(RotateTierLinearRemap, BoundedKernelsBlendInsideTheirRectangleOnly) {
  constexpr int32_t W = 7, H = 6, Count = 41;
  // The rectangle lies strictly inside the 7 x 6 image, so there are real pixels on every side
  // that a kernel could wrongly use.
  constexpr int32_t xMin = 1, yMin = 1, xMax = 4, yMax = 3;
  std::mt19937 rng(22111);
  for (const Kernel& k : Kernels) {
    TestImage src(k.code, W, H), dst(k.code, Count, 1);
    src.FillRandomValues(rng, RotateTypeOf(k.code) == RotateSampleU16 ? 65535 : 255);
    dst.FillRandomBytes(rng);
    std::vector<float> xs(Count), ys(Count);
    // The range reaches past the image on all sides, so the random positions can fall inside or
    // outside the rectangle.
    std::uniform_real_distribution<float> px(-1.0f, W + 0.5f), py(-1.0f, H + 0.5f);
    for (int32_t i = 0; i < Count; ++i) xs[i] = px(rng), ys[i] = py(rng);
    // Both corners and points on the right and lower bounds are accepted. The points just outside
    // and the NaN position are skipped.
    const float edges[][2] = {{xMin, yMin},      {xMax, yMax},       {xMax, 2.5f},       {2.5f, yMax},
                              {xMax + 0.25f, 2}, {xMin - 0.001f, 2}, {std::nanf(""), 2}, {2, 2}};
    for (int32_t i = 0; i < 8; ++i) xs[i] = edges[i][0], ys[i] = edges[i][1];
    const int32_t written = RotateLayoutOf(k.code) == RotateLayoutAC4 ? 3 : src.Channels();
    // The expected pixels have to be computed before the source is overwritten below, because the
    // model reads the same image.
    TestImage expected(dst);
    for (int32_t i = 0; i < Count; ++i) {
      const float x = xs[i], y = ys[i];
      // The test is written as a negated acceptance so that NaN, for which every comparison is
      // false, is skipped too.
      if (!(x >= xMin && y >= yMin && x <= xMax && y <= yMax)) continue;
      for (int32_t e = 0; e < written; ++e) expected.Set(i, 0, e, Model(src, x, y, e, false, xMax, yMax, true));
    }
    // Columns right of xMax and rows below yMax are never read.
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        if (x > xMax || y > yMax)
          for (int32_t e = 0; e < src.Channels(); ++e)
            src.Set(x, y, e,
                    RotateTypeOf(k.code) == RotateSampleF32 ? std::nan("") : 255);  // a changed result shows a read
    for (int32_t tier = 1; tier <= 5; ++tier) {
      TestImage out(dst);
      // The source now holds the changed pixels outside the rectangle. In float images a NaN
      // spreads through the blend even with a weight of 0.
      k.bounded[tier - 1](src.Arg(), src.Step(), out.Arg(), xs.data(), ys.data(), Count, xMin, yMin, xMax, yMax);
      EXPECT_TRUE(out.Snapshot() == expected.Snapshot())
          << TypeName(RotateTypeOf(k.code)) << " layout " << RotateLayoutOf(k.code) << ", tier " << tier;
      TestImage none(dst);
      // xMin = 3 lies above xMax = 2, so the rectangle is empty and no pixel may be written.
      k.bounded[tier - 1](src.Arg(), src.Step(), none.Arg(), xs.data(), ys.data(), Count, 3, 0, 2, yMax);
      EXPECT_TRUE(none.Snapshot() == dst.Snapshot());
    }
  }
}

TEST(RotateTierLinearRemap, SixteenBitResultsRoundHalfWayToEven) {
  // The exact blends are 0.5, 1.5 and 65534.5, all representable in single precision, so the final
  // rounding alone decides the result.
  const struct { uint16_t left, right, expected; } cases[] = {{0, 1, 0}, {1, 2, 2}, {65534, 65535, 65534}};
  for (const auto& c : cases) {
    const uint16_t image[2][2] = {{c.left, c.right}, {c.left, c.right}};
    const float x = 0.5f, y = 0.0f;
    // One packed and one planar kernel, which share a signature but blend in different forms.
    for (LinearFn run : {RemapLinearU16Ch1_T1, RemapLinearU16Pl3_T5}) {
      uint16_t out = 7;
      const void* planes[3] = {image, image, image};
      uint16_t o1 = 7, o2 = 7;
      void* outs[3] = {&out, &o1, &o2};
      // Planar kernels take arrays of plane pointers where packed ones take the image address. The
      // three source planes are the same image, and the first output plane is the one checked.
      const bool planar = run == RemapLinearU16Pl3_T5;
      run(planar ? static_cast<const void*>(planes) : image, 4, planar ? static_cast<void*>(outs) : &out, &x, &y, 1, 1,
          1);
      EXPECT_EQ(out, c.expected) << c.left << " " << c.right;
    }
  }
}

}  // namespace
