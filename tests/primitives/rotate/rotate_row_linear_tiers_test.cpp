// The linear row kernels of the vector tiers against a scalar model of their
// defined arithmetic: 14-bit weights rounded to even for 8-bit samples,
// single precision in the member's own order for 16-bit and float samples,
// the last column and row taken as the base's right and lower neighbours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "primitives/tiers/rotate/rotate_tiers.h"
#include "rotate_row_mappings.h"
#include "rotate_test_image.h"

using rotate_test::AllLayoutCodes;
using rotate_test::TestImage;
using rotate_test::TypeName;

namespace {

// Indexed by tier - 1. Each table holds three kernels per layout code, and the linear one is at
// offset 1.
const RotateTierRowKernel* const TierTables[] = {RotateRowTable_T1, RotateRowTable_T2, RotateRowTable_T3,
                                                 RotateRowTable_T4, RotateRowTable_T5};

// ix and iy must already be moved back from the last column and row, since the right and lower
// neighbours are read without a check. The fractions then run up to and including 1.
double ModelPixel(TestImage& src, int32_t ix, int32_t iy, double fx, double fy, int32_t e) {
  const double p00 = src.Get(ix, iy, e), p01 = src.Get(ix + 1, iy, e);
  const double p10 = src.Get(ix, iy + 1, e), p11 = src.Get(ix + 1, iy + 1, e);
  if (src.Type() == RotateSampleU8) {
    const int32_t wx = static_cast<int32_t>(std::nearbyint(fx * 16384.0));
    const int32_t wy = static_cast<int32_t>(std::nearbyint(fy * 16384.0));
    const int32_t t = (int32_t(p00) * (16384 - wx) + int32_t(p01) * wx) >> 8;
    const int32_t b = (int32_t(p10) * (16384 - wx) + int32_t(p11) * wx) >> 8;
    // 524288 is half of 1 << 20, so halves round up: 0 and 255 half-way give t = 8160, and 8160 *
    // 16384 + 524288 shifted by 20 is 128. The remap kernels add 33 instead and give 127.
    return (t * (16384 - wy) + b * wy + 524288) >> 20;
  }
  // The fractions are narrowed to float before 1 - gx is formed. Subtracting in double first could
  // round differently.
  const float gx = float(fx), gy = float(fy), hx = 1.0f - gx, hy = 1.0f - gy;
  const float a = float(p00), b = float(p01), c = float(p10), d = float(p11);
  float v;
  // The grouping depends on layout and type, and each form has its own rounding, so they cannot be
  // merged: one-channel float blends rows first, one-channel 16-bit columns first, and the others
  // interpolate by differences.
  if (src.Layout() == RotateLayoutC1 && src.Type() == RotateSampleF32) {
    const float t = a * hx + b * gx, u = c * hx + d * gx;
    v = t * hy + u * gy;
  } else if (src.Layout() == RotateLayoutC1) {
    const float l = a * hy + c * gy, r = b * hy + d * gy;
    v = l * hx + r * gx;
  } else {
    const float t = a + gx * (b - a), u = c + gx * (d - c);
    v = t + gy * (u - t);
  }
  // Float results stay unrounded, and 16-bit results go to the nearest integer with ties to even.
  return src.Type() == RotateSampleF32 ? double(v) : std::nearbyint(v);
}

TEST(RotateTierLinearRows, MatchTheScalarModelInEveryTierLayoutAndType) {
  std::mt19937 rng(22107);
  constexpr int32_t W = 9, H = 7, Side = 16;
  for (int32_t index = 0; index < RotateTableSize; ++index) {
    const int32_t code = AllLayoutCodes(index);
    for (const rotate_test::Mapping& m : rotate_test::kRowMappings) {
      TestImage src(code, W, H), dst(code, Side, Side);
      src.FillRandomValues(rng, RotateTypeOf(code) == RotateSampleU16 ? 65535 : 255);
      dst.FillRandomBytes(rng);
      // Destination rows 1..14; the model steps the positions as the kernels do.
      const double* c = m.inverse;
      const int32_t firstRow = 1, lastRow = Side - 2;
      std::vector<RowSpan> spans = rotate_test::BruteForceRowSpans(c, W, H, Side, firstRow, lastRow);
      // Spans are inclusive, so a first column above the last one means no pixels. Entry 5 belongs
      // to destination row 6, as the spans start at firstRow.
      spans[5] = {4, 3};  // an empty row among filled ones

      TestImage expected(dst);
      // Positions are built by repeated addition, not by multiplying for every pixel. The two
      // differ in the last bits, which can change a base or a weight and break the exact
      // comparison.
      double bx = firstRow * c[1] + c[2], by = firstRow * c[4] + c[5];
      for (int32_t y = firstRow; y <= lastRow; ++y) {
        const RowSpan span = spans[y - firstRow];
        double px = span.first * c[0] + bx, py = span.first * c[3] + by;
        for (int32_t x = span.first; x <= span.last; ++x) {
          int32_t ix = static_cast<int32_t>(px), iy = static_cast<int32_t>(py);
          // A position exactly on the last column, 8, becomes base 7 with fraction 1, so the blend
          // yields the last sample without reading column 9.
          if (ix == W - 1) ix = W - 2;
          if (iy == H - 1) iy = H - 2;
          const int32_t written = RotateLayoutOf(code) == RotateLayoutAC4 ? 3 : src.Channels();
          for (int32_t e = 0; e < written; ++e) expected.Set(x, y, e, ModelPixel(src, ix, iy, px - ix, py - iy, e));
          px += c[0];
          py += c[3];
        }
        bx += c[1];
        by += c[4];
      }

      for (int32_t tier = 1; tier <= 5; ++tier) {
        TestImage out(dst);
        void* planes[4];
        std::memcpy(planes, out.Planes(), sizeof(planes));
        void* rowArg;
        void* rowPlanes[4] = {};
        // The kernel expects the address of the first destination row, not of the image. For
        // planar images every plane pointer is therefore advanced by firstRow rows, and for packed
        // ones the single address is.
        if (out.Planar()) {
          for (int32_t p = 0; p < out.Channels(); ++p)
            rowPlanes[p] = static_cast<uint8_t*>(planes[p]) + ptrdiff_t(firstRow) * out.Step();
          rowArg = rowPlanes;
        } else {
          rowArg = static_cast<uint8_t*>(out.Arg()) + ptrdiff_t(firstRow) * out.Step();
        }
        // Offset 1 selects the linear kernel. It runs with a null work buffer, while the cubic
        // kernel at offset 2 is given one of 2 * Side floats.
        TierTables[tier - 1][3 * RotateTableIndex(code) + 1](src.Arg(), rowArg, src.Step(), out.Step(), firstRow,
                                                             lastRow, spans.data(), c, W - 1, H - 1, nullptr);
        // The whole image is compared, so writes to rows 0 and 15 or outside the spans also fail.
        EXPECT_TRUE(out.Snapshot() == expected.Snapshot()) << m.what << ", " << TypeName(RotateTypeOf(code))
                                                           << " layout " << RotateLayoutOf(code) << ", tier " << tier;
      }
    }
  }
}

// Two neighbours half-way: 8-bit results round halves up, 16-bit results
// to even.
TEST(RotateTierLinearRows, HalfWayRounding) {
  struct Case {
    int32_t type;
    double left, right, expected;
  } cases[] = {
      {RotateSampleU8, 0, 255, 128}, {RotateSampleU8, 2, 3, 3},  {RotateSampleU8, 1, 2, 2},
      {RotateSampleU16, 2, 3, 2},    {RotateSampleU16, 1, 2, 2}, {RotateSampleU16, 0, 65535, 32768},
      {RotateSampleF32, 1, 2, 1.5},
  };
  // Maps destination (0, 0) to source (0.5, 0): c[2] = 0.5 is the shift in x. The weight is split
  // evenly between the two columns, and the lower row gets none.
  const double inverse[6] = {1.0, 0.0, 0.5, 0.0, 1.0, 0.0};
  const RowSpan span{0, 0};
  for (const Case& k : cases)
    for (int32_t layout : {RotateLayoutC1, RotateLayoutC3}) {
      const int32_t code = MakeRotateLayoutCode(RotateLayout(layout), RotateSampleType(k.type));
      TestImage src(code, 2, 2), dst(code, 1, 1);
      // All channels and both rows get the same pair of values, so checking element 0 is enough
      // for the expected value.
      for (int32_t e = 0; e < src.Channels(); ++e)
        for (int32_t y = 0; y < 2; ++y) {
          src.Set(0, y, e, k.left);
          src.Set(1, y, e, k.right);
        }
      for (const RotateTierRowKernel* table : TierTables) {
        table[3 * RotateTableIndex(code) + 1](src.Arg(), dst.Arg(), src.Step(), dst.Step(), 0, 0, &span, inverse, 1, 1,
                                              nullptr);
        EXPECT_EQ(dst.Get(0, 0, 0), k.expected) << TypeName(k.type) << " " << k.left << " " << k.right;
      }
    }
}

}  // namespace
