// The constant-offset cubic kernels of every vector tier: one set of weights
// a call, windows that follow each other along a run or come through row
// pointers, against the Lagrange weights written out and the worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "primitives/tiers/rotate/remap_cubic_tiers.h"

namespace {

using U8RunFn = void (*)(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, double, double);
using U8IndirectFn = void (*)(const uint8_t* const*, int32_t, int32_t, uint8_t* const*, int32_t, int32_t, double,
                              double);
using F32RunFn = void (*)(const float*, int32_t, int32_t, float*, int32_t, float, float);
using F32IndirectFn = void (*)(const float* const*, int32_t, int32_t, float* const*, int32_t, int32_t, float, float);
// Entry i of this table and the three below holds tier i + 1, so one loop index selects the same
// tier in each.
const U8RunFn U8Run[] = {ShiftCubicU8Run_T1, ShiftCubicU8Run_T2, ShiftCubicU8Run_T3, ShiftCubicU8Run_T4,
                         ShiftCubicU8Run_T5};
const U8IndirectFn U8Indirect[] = {ShiftCubicU8Indirect_T1, ShiftCubicU8Indirect_T2, ShiftCubicU8Indirect_T3,
                                   ShiftCubicU8Indirect_T4, ShiftCubicU8Indirect_T5};
const F32RunFn F32Run[] = {ShiftCubicF32Run_T1, ShiftCubicF32Run_T2, ShiftCubicF32Run_T3, ShiftCubicF32Run_T4,
                           ShiftCubicF32Run_T5};
const F32IndirectFn F32Indirect[] = {ShiftCubicF32Indirect_T1, ShiftCubicF32Indirect_T2, ShiftCubicF32Indirect_T3,
                                     ShiftCubicF32Indirect_T4, ShiftCubicF32Indirect_T5};

// Q14 Lagrange weight of tap j (nodes 0..3) at u, in product form.
int32_t Q14(int32_t j, double u) {
  double v = 1.0;
  for (int32_t k = 0; k < 4; ++k)
    if (k != j) v *= (u - k) / double(j - k);
  // At u = 1.5 the four taps give -1024, 9216, 9216 and -1024, which add up to 16384, the
  // fixed-point value of 1.
  return int32_t(std::lround(16384.0 * v));
}

uint8_t ModelU8(const uint8_t* window, int32_t step, int32_t tap, double wxPos, double wyPos) {
  // Positions snap to steps of 1/512 before the weights are computed: 0.37 * 512 = 189.44 becomes
  // 189/512.
  const double u = std::nearbyint(wxPos * 512) / 512, w = std::nearbyint(wyPos * 512) / 512;
  int32_t v = 0;
  for (int32_t r = 0; r < 4; ++r) {
    int32_t s = 0;
    for (int32_t j = 0; j < 4; ++j) s += window[r * step + j * tap] * Q14(j, u);
    // Dropping 8 bits turns the Q14 row sum into Q6, and the Q14 row weight brings the total to
    // Q20. The cut happens per row, before the vertical sum, so moving it would change the last
    // unit of some results.
    v += (s >> 8) * Q14(r, w);
  }
  // Adds half of 2^20 to round to nearest, then clamps, because negative weights can push the sum
  // below 0 or above 255.
  v = (v + 524288) >> 20;
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Here tx and ty count from tap 1, unlike the positions of ModelU8, which count from tap 0: an
// offset of 0 returns the sample at row 1, tap 1. Each weight is a cubic polynomial whose
// coefficients for tap j stand in column j of C0 to C3.
float ModelF32(const float* window, int32_t stepFloats, int32_t tap, float tx, float ty) {
  const float C0[4] = {0, 1, 0, 0}, C1[4] = {-1.0f / 3, -0.5f, 1, -1.0f / 6};
  const float C2[4] = {0.5f, -1, 0.5f, 0}, C3[4] = {-1.0f / 6, 0.5f, -0.5f, 1.0f / 6};
  float wx[4], wy[4], h[4];
  for (int32_t j = 0; j < 4; ++j) {
    wx[j] = (tx * tx * tx * C3[j] + tx * tx * C2[j]) + (tx * C1[j] + C0[j]);
    wy[j] = (ty * ty * ty * C3[j] + ty * ty * C2[j]) + (ty * C1[j] + C0[j]);
  }
  for (int32_t r = 0; r < 4; ++r) {
    const float* row = window + r * stepFloats;
    h[r] = (row[0] * wx[0] + row[tap] * wx[1]) + (row[2 * tap] * wx[2] + row[3 * tap] * wx[3]);
  }
  // The tests compare floats for exact equality, so the grouping of these sums matters: another
  // order of additions could round differently.
  return (h[1] * wy[1] + h[3] * wy[3]) + (h[0] * wy[0] + h[2] * wy[2]);
}

TEST(RotateTierShiftCubic, RunsMatchTheWrittenOutWeights) {
  std::mt19937 rng(22112);
  // Output i reads a window starting at sample i with taps 3 apart. The last one starts at 29 and
  // ends at 29 + 3 * 3 = 38, inside the 48-sample row.
  constexpr int32_t Stride = 3, Count = 30, Step = 48;
  std::vector<uint8_t> src8(Step * 4);
  std::vector<float> src32(Step * 4);
  for (auto& v : src8) v = uint8_t(rng());
  for (auto& v : src32) v = float(rng() % 1000) / 7.0f;
  for (double pos : {0.0, 1.0, 1.5, 2.0, 2.7, 3.0, 0.37}) {
    for (int32_t tier = 0; tier < 5; ++tier) {
      std::vector<uint8_t> out8(Count);
      U8Run[tier](src8.data(), Step, Stride, out8.data(), Count, pos, 3.0 - pos);
      for (int32_t i = 0; i < Count; ++i) EXPECT_EQ(out8[i], ModelU8(src8.data() + i, Step, Stride, pos, 3.0 - pos));
      // At whole positions one weight is 1 and the others are 0, so x = 1 and y = 3 - 1 = 2 must
      // copy a source sample exactly.
      if (pos == 1.0) {
        for (int32_t i = 0; i < Count; ++i) EXPECT_EQ(out8[i], src8[2 * Step + i + Stride]);  // row 2, tap 1
      }
      std::vector<float> out32(Count);
      const float t = float(pos - 1.0);
      // The float kernels take the row step in bytes, hence Step * 4, while ModelF32 takes it in
      // floats.
      F32Run[tier](src32.data(), Step * 4, Stride, out32.data(), Count, t, -t);
      for (int32_t i = 0; i < Count; ++i) EXPECT_EQ(out32[i], ModelF32(src32.data() + i, Step, Stride, t, -t));
    }
  }
}

TEST(RotateTierShiftCubic, WorkedValuesAndClamping) {
  // Taps 0, 0, 255, 255 in every row, sampled on row 1.
  uint8_t rise[4][4], fall[4][4];
  for (auto& r : rise) r[0] = r[1] = 0, r[2] = r[3] = 255;
  for (auto& r : fall) r[0] = r[1] = 255, r[2] = r[3] = 0;
  // Each expected value differs from what out held before the call, so a kernel that writes
  // nothing fails.
  uint8_t out = 7;
  ShiftCubicU8Run_T1(&rise[0][0], 4, 1, &out, 1, 1.5, 1.0);
  // The taps give 255 * (9216 - 1024) / 16384 = 127.5, which rounds up to 128.
  EXPECT_EQ(out, 128);
  ShiftCubicU8Run_T4(&rise[0][0], 4, 1, &out, 1, 2.5, 1.0);
  // The last two weights at 2.5 are 15360 and 5120, so the unclamped value is 255 * 20480 / 16384
  // = 318.75.
  EXPECT_EQ(out, 255);
  ShiftCubicU8Run_T5(&fall[0][0], 4, 1, &out, 1, 2.5, 1.0);
  // The first two weights are 1024 and -5120, which gives 255 * -4096 / 16384 = -63.75 before
  // clamping.
  EXPECT_EQ(out, 0);
}

TEST(RotateTierShiftCubic, IndirectKernelsGoFromTheLastEntryToTheFirst) {
  std::mt19937 rng(7);
  constexpr int32_t Step = 16;
  std::vector<uint8_t> a(Step * 4), b(Step * 4);
  std::vector<float> fa(Step * 4), fb(Step * 4);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(rng()), b[i] = uint8_t(rng());
  for (size_t i = 0; i < fa.size(); ++i) fa[i] = float(rng() % 500), fb[i] = float(rng() % 500);
  for (int32_t tier = 0; tier < 5; ++tier) {
    // Both outputs land on one sample: entry 0, written last, decides it.
    uint8_t shared8[8] = {};
    const uint8_t* rows8[2] = {a.data(), b.data()};
    uint8_t* outs8[2] = {shared8, shared8};
    U8Indirect[tier](rows8, Step, 5, outs8, 3, 2, 1.25, 2.0);
    EXPECT_EQ(shared8[3], ModelU8(a.data() + 5, Step, 1, 1.25, 2.0));
    float shared32[8] = {};
    const float* rows32[2] = {fa.data(), fb.data()};
    float* outs32[2] = {shared32, shared32};
    // The source offset is in bytes and the output offset in floats: 12 bytes lead to fa.data() +
    // 3, and 3 leads to shared32[3].
    F32Indirect[tier](rows32, Step * 4, 12, outs32, 3, 2, 0.25f, -0.5f);
    EXPECT_EQ(shared32[3], ModelF32(fa.data() + 3, Step, 1, 0.25f, -0.5f));
  }
}

}  // namespace
