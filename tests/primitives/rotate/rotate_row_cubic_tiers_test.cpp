// The cubic row and remap kernels of the vector tiers against a scalar model
// of their defined arithmetic: positions rounded to float from the stepped
// double positions, a 4 x 4 window slid inwards at the edges, 8-bit samples
// with the 14-bit Lagrange weights of 1/512-pixel steps, 16-bit and float
// samples with the weight polynomials in single precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "primitives/tiers/rotate/remap_cubic_tiers.h"
#include "primitives/tiers/rotate/rotate_tiers.h"
#include "rotate_row_mappings.h"
#include "rotate_test_image.h"

using rotate_test::AllLayoutCodes;
using rotate_test::TestImage;
using rotate_test::TypeName;

namespace {

const RotateTierRowKernel* const TierTables[] = {RotateRowTable_T1, RotateRowTable_T2, RotateRowTable_T3,
                                                 RotateRowTable_T4, RotateRowTable_T5};

// Lagrange basis on the nodes 0..3 at u, in product form.
double Basis(int32_t k, double u) {
  double v = 1.0;
  for (int32_t j = 0; j < 4; ++j)
    if (j != k) v *= (u - j) / double(k - j);
  return v;
}

int32_t Start(float v, int32_t last) {
  int32_t i = static_cast<int32_t>(v);
  if (i > last - 2) i = last - 2;
  return i > 0 ? i - 1 : 0;
}

double ModelCubic(TestImage& src, float x, float y, int32_t e) {
  const int32_t bx = Start(x, src.Width() - 1), by = Start(y, src.Height() - 1);
  if (src.Type() == RotateSampleU8) {
    const int32_t kx = static_cast<int32_t>(std::nearbyint(512.0f * (x - float(bx))));
    const int32_t ky = static_cast<int32_t>(std::nearbyint(512.0f * (y - float(by))));
    int32_t v = 0;
    for (int32_t r = 0; r < 4; ++r) {
      int32_t s = 0;
      for (int32_t j = 0; j < 4; ++j)
        s += int32_t(src.Get(bx + j, by + r, e)) * int32_t(std::lround(16384.0 * Basis(j, kx / 512.0)));
      v += (s >> 8) * int32_t(std::lround(16384.0 * Basis(r, ky / 512.0)));
    }
    v = (v + 524288) >> 20;
    return v < 0 ? 0 : v > 255 ? 255 : v;
  }
  const float C0[4] = {0, 1, 0, 0}, C1[4] = {-1.0f / 3, -0.5f, 1, -1.0f / 6};
  const float C2[4] = {0.5f, -1, 0.5f, 0}, C3[4] = {-1.0f / 6, 0.5f, -0.5f, 1.0f / 6};
  auto weights = [&](float p, int32_t b, float* w) {
    const float t = (p - float(b)) - 1.0f, t2 = t * t, t3 = t * t2;
    for (int32_t j = 0; j < 4; ++j) w[j] = (t3 * C3[j] + t2 * C2[j]) + (t * C1[j] + C0[j]);
  };
  float wx[4], wy[4], h[4];
  weights(x, bx, wx);
  weights(y, by, wy);
  for (int32_t r = 0; r < 4; ++r) {
    auto p = [&](int32_t j) { return float(src.Get(bx + j, by + r, e)); };
    h[r] = (p(0) * wx[0] + p(1) * wx[1]) + (p(2) * wx[2] + p(3) * wx[3]);
  }
  const float v = (h[1] * wy[1] + h[3] * wy[3]) + (h[0] * wy[0] + h[2] * wy[2]);
  if (src.Type() == RotateSampleF32) return v;
  const double n = std::nearbyint(v);
  return n < 0 ? 0 : n > 65535 ? 65535 : n;
}

TEST(RotateTierCubicRows, MatchTheScalarModelInEveryTierLayoutAndType) {
  std::mt19937 rng(22105);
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
      spans[5] = {4, 2};  // an empty row among filled ones

      TestImage expected(dst);
      double bx = c[1] * firstRow + c[2], by = firstRow * c[4] + c[5];
      for (int32_t y = firstRow; y <= lastRow; ++y) {
        const RowSpan span = spans[y - firstRow];
        double px = c[0] * span.first + bx, py = span.first * c[3] + by;
        for (int32_t x = span.first; x <= span.last; ++x) {
          const int32_t written = RotateLayoutOf(code) == RotateLayoutAC4 ? 3 : src.Channels();
          for (int32_t e = 0; e < written; ++e) expected.Set(x, y, e, ModelCubic(src, float(px), float(py), e));
          px += c[0];
          py += c[3];
        }
        bx += c[1];
        by += c[4];
      }

      std::vector<float> work(2 * Side);
      for (int32_t tier = 1; tier <= 5; ++tier) {
        TestImage out(dst);
        void* planes[4];
        std::memcpy(planes, out.Planes(), sizeof(planes));
        void* rowArg;
        void* rowPlanes[4] = {};
        if (out.Planar()) {
          for (int32_t p = 0; p < out.Channels(); ++p)
            rowPlanes[p] = static_cast<uint8_t*>(planes[p]) + ptrdiff_t(firstRow) * out.Step();
          rowArg = rowPlanes;
        } else {
          rowArg = static_cast<uint8_t*>(out.Arg()) + ptrdiff_t(firstRow) * out.Step();
        }
        TierTables[tier - 1][3 * RotateTableIndex(code) + 2](src.Arg(), rowArg, src.Step(), out.Step(), firstRow,
                                                             lastRow, spans.data(), c, W - 1, H - 1, work.data());
        EXPECT_TRUE(out.Snapshot() == expected.Snapshot()) << m.what << ", " << TypeName(RotateTypeOf(code))
                                                           << " layout " << RotateLayoutOf(code) << ", tier " << tier;
      }
    }
  }
}

// Direct remap calls: integral positions copy the sample, a step edge
// sampled half-way gives the mid value, the acceptance bounds are inclusive,
// and the fourth element of three-of-four pixels is never written.
TEST(RotateTierCubicRemap, EdgeCases) {
  constexpr int32_t W = 6, H = 5;
  const int32_t c1 = MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU8);
  TestImage src(c1, W, H);
  std::mt19937 rng(3);
  src.FillRandomValues(rng, 255);
  std::vector<float> xs, ys;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) xs.push_back(float(x)), ys.push_back(float(y));
  const int32_t n = int32_t(xs.size());
  std::vector<uint8_t> out(n);
  RemapCubicU8Ch1_T3(src.Arg(), src.Step(), out.data(), xs.data(), ys.data(), n, -1, -1, W, H, W - 1, H - 1);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(out[i], src.Get(i % W, i / W, 0)) << i;

  // A step 0, 0, 255, 255 half-way between taps 1 and 2.
  TestImage step(c1, 4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) step.Set(x, y, 0, x < 2 ? 0 : 255);
  const float hx = 1.5f, hy = 1.0f;
  uint8_t mid = 0;
  RemapCubicU8Ch1_T1(step.Arg(), step.Step(), &mid, &hx, &hy, 1, -1, -1, 4, 4, 3, 3);
  EXPECT_EQ(mid, 128);

  // Bounds: x = xMax is accepted, just above it skipped; count 0 writes nothing.
  const float bx[3] = {float(W), std::nextafter(float(W), 100.0f), -1.0f};
  const float by[3] = {2.0f, 2.0f, 2.0f};
  uint8_t three[3] = {7, 7, 7};
  RemapCubicU8Ch1_T4(src.Arg(), src.Step(), three, bx, by, 3, -1, -1, W, H, W - 1, H - 1);
  EXPECT_EQ(three[0], src.Get(W - 1, 2, 0));  // the last column's weight is 16384
  EXPECT_EQ(three[1], 7);
  EXPECT_EQ(three[2], src.Get(0, 2, 0));
  uint8_t untouched = 9;
  RemapCubicU8Ch1_T2(src.Arg(), src.Step(), &untouched, bx, by, 0, -1, -1, W, H, W - 1, H - 1);
  EXPECT_EQ(untouched, 9);

  // U16: integral positions exact; x = xMax extrapolates with (-1, 4, -6, 4).
  const int32_t u16 = MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU16);
  TestImage wide(u16, W, H);
  wide.FillRandomValues(rng, 20000);
  std::vector<uint16_t> out16(n);
  RemapCubicU16Packed_T5(wide.Arg(), wide.Step(), out16.data(), xs.data(), ys.data(), n, -1, -1, W, H, W - 1, H - 1, 1,
                         1);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(out16[i], wide.Get(i % W, i / W, 0)) << i;
  for (int32_t x = 0; x < W; ++x) wide.Set(x, 1, 0, 1000.0 * x + 5000);
  const float ex = float(W), ey = 1.0f;
  uint16_t beyond = 0;
  RemapCubicU16Packed_T1(wide.Arg(), wide.Step(), &beyond, &ex, &ey, 1, -1, -1, W, H, W - 1, H - 1, 1, 1);
  EXPECT_EQ(beyond, 1000 * W + 5000);  // a straight line extrapolates exactly

  // Three of four: element 3 keeps its value.
  const int32_t ac4 = MakeRotateLayoutCode(RotateLayoutAC4, RotateSampleF32);
  TestImage four(ac4, W, H), dst4(ac4, n, 1);
  four.FillRandomValues(rng, 255);
  dst4.FillValue(-3.0);
  RemapCubicF32Packed_T3(four.Arg(), four.Step(), dst4.Arg(), xs.data(), ys.data(), n, -1, -1, W, H, W - 1, H - 1, 4,
                         3);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(dst4.Get(i, 0, 3), -3.0) << i;
    if (i % W < W - 2 && i / W < H - 2) {
      EXPECT_EQ(dst4.Get(i, 0, 1), four.Get(i % W, i / W, 1)) << i;
    }
  }
}

}  // namespace
