// Roundings of the tier-3 and tiers 4-5 interior kernels at the values where
// their single-precision forms show: the weight-table cubic's ties to even
// (where tier 0 rounds halves up), the Lagrange group form against the
// single form, the Lanczos-3 bias of 0x3F000002 with truncation, and the
// float linear form a + (b - a) * w.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <cstdint>
#include <vector>

#include "primitives/resize/kernels/resize_kernel_table.h"

namespace {

const ResizeKernelTable* const kTiers[] = {&ResizeKernelTable_T3, &ResizeKernelTable_T4to5};

// One output of the weight-table cubic plane kernel on a 4 x 4 source whose
// row 1 holds `upper` and row 2 `lower`, with row weights (0, w1, w2, 0).
template <typename T>
T CubicVertical(const ResizeKernelTable& t, int type, T upper, T lower, float w1, float w2) {
  std::vector<T> src(16, T{0});
  for (int x = 0; x < 4; ++x) {
    src[4 + x] = upper;
    src[8 + x] = lower;
  }
  const int32_t rowOffsets[1] = {4};
  const int32_t colOffsets[1] = {1};
  alignas(16) const float colWeights[4] = {0, 1, 0, 0};
  const float rowWeights[4] = {0, w1, w2, 0};
  alignas(16) float r0[4], r1[4], r2[4], r3[4];
  T out{};
  t.cubicPlane[type](src.data(), &out, 4, 1, 1, 1, rowOffsets, colOffsets, rowWeights, colWeights, r0, r1, r2, r3);
  return out;
}

TEST(InteriorKernelRoundingT3to5, WeightTableCubicRoundsTiesToEven) {
  for (const ResizeKernelTable* t : kTiers) {
    EXPECT_EQ(CubicVertical<uint8_t>(*t, 0, 2, 3, 0.5f, 0.5f), 2);  // 2.5
    EXPECT_EQ(CubicVertical<uint8_t>(*t, 0, 3, 4, 0.5f, 0.5f), 4);  // 3.5
    EXPECT_EQ(CubicVertical<uint8_t>(*t, 0, 10, 255, 1.0f, -0.5f), 0);
    EXPECT_EQ(CubicVertical<uint16_t>(*t, 1, 2, 3, 0.5f, 0.5f), 2);
    EXPECT_EQ(CubicVertical<uint16_t>(*t, 1, 65535, 1, 1.0f, 0.6f), 65535);
    EXPECT_EQ(CubicVertical<int16_t>(*t, 3, -2, -3, 0.5f, 0.5f), -2);  // -2.5
    EXPECT_EQ(CubicVertical<int16_t>(*t, 3, -3, -4, 0.5f, 0.5f), -4);  // -3.5
    EXPECT_EQ(CubicVertical<int16_t>(*t, 3, 20000, 20000, 1.0f, 1.0f), 32767);
    EXPECT_EQ(CubicVertical<int16_t>(*t, 3, -20000, -20000, 1.0f, 1.0f), -32768);
    EXPECT_EQ(CubicVertical<float>(*t, 2, 0.0f, 255.0f, 1.0f, 1.125f), 286.875f);  // not limited
  }
  // A sum that is not a number (only weights that no driver makes give one)
  // converts to -2^31: the tier-3 unsigned 16-bit narrowing through the
  // signed range answers 65535 there, the unsigned pack of tiers 4 and 5 0.
  const float nan = std::nanf("");
  EXPECT_EQ(CubicVertical<uint16_t>(ResizeKernelTable_T3, 1, 7, 7, nan, 0.0f), 65535);
  EXPECT_EQ(CubicVertical<uint16_t>(ResizeKernelTable_T4to5, 1, 7, 7, nan, 0.0f), 0);
  // Tier 0 adds 0.5000001 and truncates: the tie goes up there.
  EXPECT_EQ(CubicVertical<uint8_t>(ResizeKernelTableT0, 0, 2, 3, 0.5f, 0.5f), 3);
}

// The Lagrange plane kernel by factor on a 4-row source whose columns all
// hold the ring values (v0, v1, v2, v3) top to bottom; column fractions 0,
// row fraction t; `width` outputs.
std::vector<uint8_t> LagrangeColumnProfile(const ResizeKernelTable& t, const uint8_t (&v)[4], float fraction,
                                           int32_t width) {
  const int32_t srcW = width + 3;
  std::vector<uint8_t> src(static_cast<size_t>(4 * srcW));
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t x = 0; x < srcW; ++x) src[static_cast<size_t>(r * srcW + x)] = v[r];
  const int32_t rowOffsets[1] = {srcW};
  std::vector<int32_t> colOffsets(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) colOffsets[static_cast<size_t>(x)] = x + 1;
  alignas(16) float colFractions[16] = {};
  const float rowFractions[1] = {fraction};
  alignas(16) float b[4][16];
  std::vector<uint8_t> out(static_cast<size_t>(width), 0);
  t.cubicPlaneByFactor[0](src.data(), out.data(), srcW, width, width, 1, rowOffsets, colOffsets.data(), rowFractions,
                          colFractions, b[0], b[1], b[2], b[3]);
  return out;
}

TEST(InteriorKernelRoundingT3to5, LagrangeGroupFormAgainstSingleForm) {
  for (const ResizeKernelTable* t : kTiers) {
    // Exact value 44.5: the group form computes 44.49999237, the single form 44.5.
    EXPECT_EQ(LagrangeColumnProfile(*t, {102, 120, 31, 149}, 1.5f, 5), (std::vector<uint8_t>{44, 44, 44, 44, 45}));
    EXPECT_EQ(LagrangeColumnProfile(*t, {0, 255, 255, 0}, 0.5f, 5), std::vector<uint8_t>(5, 255));
    EXPECT_EQ(LagrangeColumnProfile(*t, {255, 0, 0, 255}, 0.5f, 5), std::vector<uint8_t>(5, 0));
    EXPECT_EQ(LagrangeColumnProfile(*t, {7, 9, 11, 200}, 2.0f, 6), std::vector<uint8_t>(6, 200));
    EXPECT_EQ(LagrangeColumnProfile(*t, {7, 9, 11, 200}, -1.0f, 3), std::vector<uint8_t>(3, 7));
  }
}

// One output of the Lanczos-3 plane kernel: column weights pick the centre
// column; the rows hold `values` and the row weights are `w`.
template <typename T>
T Lanczos3Vertical(const ResizeKernelTable& t, int type, const T (&values)[6], const float (&w)[6]) {
  T src[36];
  for (int r = 0; r < 6; ++r)
    for (int x = 0; x < 6; ++x) src[r * 6 + x] = values[r];
  const int32_t rowOffsets[1] = {12};
  const int32_t colOffsets[1] = {2};
  alignas(16) const float colWeights[6] = {0, 0, 1, 0, 0, 0};
  alignas(16) float b[6][4];
  T out{};
  t.lanczos3Plane[type](src, &out, 6, 1, 1, 1, rowOffsets, colOffsets, w, colWeights, b[0], b[1], b[2], b[3], b[4],
                        b[5]);
  return out;
}

TEST(InteriorKernelRoundingT3to5, Lanczos3VerticalBiasAndTruncation) {
  const float half[6] = {0, 0, 0.5f, 0, 0, 0};
  const float tenth[6] = {0, 0, 0.1f, 0, 0, 0};
  const float minusTenth[6] = {0, 0, -0.1f, 0, 0, 0};
  for (const ResizeKernelTable* t : kTiers) {
    EXPECT_EQ(Lanczos3Vertical<uint8_t>(*t, 0, {0, 0, 25, 0, 0, 0}, half), 13);      // 12.5
    EXPECT_EQ(Lanczos3Vertical<uint8_t>(*t, 0, {0, 0, 124, 0, 0, 0}, tenth), 12);    // 12.4
    EXPECT_EQ(Lanczos3Vertical<uint8_t>(*t, 0, {0, 0, 9, 0, 0, 0}, minusTenth), 0);  // -0.9
    EXPECT_EQ(Lanczos3Vertical<uint8_t>(*t, 0, {0, 0, 255, 0, 0, 0}, {0, 0, 1.0f, 0, 0, 0.003f}), 255);
    EXPECT_EQ(Lanczos3Vertical<uint16_t>(*t, 1, {0, 0, 65535, 0, 0, 0}, {0, 0, 1.0f, 0, 0, 0.001f}), 65535);
    EXPECT_EQ(Lanczos3Vertical<uint16_t>(*t, 1, {0, 0, 2001, 0, 0, 0}, half), 1001);  // 1000.5
    EXPECT_EQ(Lanczos3Vertical<int16_t>(*t, 3, {0, 0, 5, 0, 0, 0}, half), 3);         // 2.5
    EXPECT_EQ(Lanczos3Vertical<int16_t>(*t, 3, {0, 0, -5, 0, 0, 0}, half), -3);       // -2.5
    EXPECT_EQ(Lanczos3Vertical<int16_t>(*t, 3, {0, 0, -16, 0, 0, 0}, tenth), -2);     // -1.6
    EXPECT_EQ(Lanczos3Vertical<int16_t>(*t, 3, {0, 0, 20000, 20000, 0, 0}, {0, 0, 1, 1, 0, 0}), 32767);
  }
}

// The float linear plane kernel on one 2 x 2 source; `across` receives the
// filtered upper row.
float LinearF32(const ResizeKernelTable& t, float a, float b, float colWeight, float rowWeight,
                float* across = nullptr) {
  const float src[4] = {a, b, a, b};
  const int32_t rowOffsets[1] = {0};
  const int32_t colOffsets[1] = {0};
  alignas(16) float r0[4], r1[4];
  float out = -1;
  t.linearPlane[2](src, &out, 2, 1, 1, 1, rowOffsets, colOffsets, &rowWeight, &colWeight, r0, r1);
  if (across) *across = r1[0];  // the first row filtered, now the upper one
  return out;
}

TEST(InteriorKernelRoundingT3to5, FloatLinearInterpolatesAcrossAsAPlusDifference) {
  const float tiny = std::ldexp(1.0f, -25);
  for (const ResizeKernelTable* t : kTiers) {
    EXPECT_EQ(LinearF32(*t, 1.0f, tiny, 1.0f, 0.0f), 0.0f);  // b - a rounds to -1
    float across = 0;
    LinearF32(*t, -3.0e38f, 3.0e38f, 0.5f, 0.0f, &across);
    EXPECT_TRUE(std::isinf(across));  // the difference overflows single precision
    EXPECT_EQ(LinearF32(*t, 5.0f, 7.0f, 0.0f, 0.0f), 5.0f);
  }
  EXPECT_EQ(LinearF32(ResizeKernelTableT0, 1.0f, tiny, 1.0f, 0.0f), tiny);
}

TEST(InteriorKernelRoundingT3to5, LinearU8WorkedExample) {
  const uint8_t src[4] = {10, 20, 30, 40};
  const int32_t rowOffsets[1] = {0};
  const int32_t colOffsets[1] = {0};
  alignas(16) const uint16_t colWeights[2] = {12288, 4096};
  const uint16_t rowWeights[1] = {8192};
  for (const ResizeKernelTable* t : kTiers) {
    alignas(16) int16_t r0[8], r1[8];
    uint8_t out = 0;
    t->linearPlane[0](src, &out, 2, 1, 1, 1, rowOffsets, colOffsets, rowWeights, colWeights, r0, r1);
    EXPECT_EQ(out, 23);
    EXPECT_EQ(r1[0], 800);   // the upper row, filtered first
    EXPECT_EQ(r0[0], 2080);  // the lower row, filtered after the buffers changed roles
  }
}

}  // namespace

namespace {

// The plane Lanczos-3 pass sums a column's six products in order X when its
// weights start on a 16-byte boundary and in order Y otherwise (the last
// column of an odd width in order X): a model of both orders against the
// filtered base row that the kernel leaves in its fourth row buffer.
float OrderX(const float* p) { return ((p[0] + p[4]) + p[2]) + ((p[1] + p[5]) + p[3]); }
float OrderY(const float* p) { return ((p[0] + p[2]) + p[4]) + ((p[1] + p[3]) + p[5]); }

TEST(InteriorKernelRoundingT3to5, Lanczos3PlaneOrderFollowsWeightAlignment) {
  // Widths that end on a whole group of four columns, a lone pair, a pair
  // and an unpaired column, or an unpaired column alone.
  constexpr int32_t kMaxWidth = 9, kSrcW = 24;
  std::mt19937 rng(7);
  std::vector<uint8_t> src(static_cast<size_t>(6 * kSrcW));
  for (auto& v : src) v = static_cast<uint8_t>(rng());
  alignas(16) float table[6 * kMaxWidth + 2];
  for (auto& w : table) w = std::uniform_real_distribution<float>(-0.3f, 0.9f)(rng);
  const int32_t rowOffsets[1] = {2 * kSrcW};
  const int32_t colOffsets[kMaxWidth] = {2, 4, 6, 8, 10, 11, 13, 16, 18};
  const float rowWeights[6] = {0, 0, 1, 0, 0, 0};
  int differentOrders = 0;
  for (int32_t width : {1, 2, 3, 4, 5, 6, 7, 8, 9})
    for (int shift : {0, 2}) {  // weights on a 16-byte boundary, then 8 bytes past one
      const float* colWeights = table + shift;
      for (const ResizeKernelTable* t : kTiers) {
        alignas(16) float b[6][kMaxWidth + 3];
        uint8_t out[kMaxWidth];
        t->lanczos3Plane[0](src.data(), out, kSrcW, width, width, 1, rowOffsets, colOffsets, rowWeights, colWeights,
                            b[0], b[1], b[2], b[3], b[4], b[5]);
        for (int32_t j = 0; j < width; ++j) {
          float p[6];
          for (int k = 0; k < 6; ++k)
            p[k] =
                static_cast<float>(src[static_cast<size_t>(2 * kSrcW + colOffsets[j] - 2 + k)]) * colWeights[6 * j + k];
          const bool aligned = (reinterpret_cast<uintptr_t>(colWeights + 6 * j) & 15) == 0;
          const bool x = (width % 2 == 1 && j == width - 1) || aligned;
          EXPECT_EQ(b[3][j], x ? OrderX(p) : OrderY(p)) << "width " << width << " column " << j << " shift " << shift;
          differentOrders += OrderX(p) != OrderY(p);
        }
      }
    }
  EXPECT_GT(differentOrders, 0) << "the samples never tell the orders apart";
}

}  // namespace

namespace {

// The weight-table cubic plane pass sums whole groups of four columns as
// (t0 + t1) + (t2 + t3) and the columns after them as (t0 + t2) + (t1 + t3):
// a model of both against the filtered base row left in the third buffer.
TEST(InteriorKernelRoundingT3to5, CubicPlaneGroupingOfTailColumns) {
  constexpr int32_t kWidth = 7, kSrcW = 16;
  std::mt19937 rng(11);
  std::vector<uint8_t> src(static_cast<size_t>(4 * kSrcW));
  for (auto& v : src) v = static_cast<uint8_t>(rng());
  alignas(16) float colWeights[4 * kWidth];
  for (auto& w : colWeights) w = std::uniform_real_distribution<float>(-0.2f, 0.9f)(rng);
  const int32_t rowOffsets[1] = {kSrcW};
  const int32_t colOffsets[kWidth] = {1, 3, 4, 6, 8, 10, 12};
  const float rowWeights[4] = {0, 1, 0, 0};
  int differentGroupings = 0;
  for (const ResizeKernelTable* t : kTiers) {
    alignas(16) float b[4][8];
    uint8_t out[kWidth];
    t->cubicPlane[0](src.data(), out, kSrcW, kWidth, kWidth, 1, rowOffsets, colOffsets, rowWeights, colWeights, b[0],
                     b[1], b[2], b[3]);
    for (int32_t x = 0; x < kWidth; ++x) {
      float p[4];
      for (int k = 0; k < 4; ++k)
        p[k] = static_cast<float>(src[static_cast<size_t>(kSrcW + colOffsets[x] - 1 + k)]) * colWeights[4 * x + k];
      const float grouped = (p[0] + p[1]) + (p[2] + p[3]);
      const float tail = (p[0] + p[2]) + (p[1] + p[3]);
      EXPECT_EQ(b[2][x], x < 4 ? grouped : tail) << "column " << x;
      differentGroupings += grouped != tail;
    }
  }
  EXPECT_GT(differentGroupings, 0) << "the samples never tell the groupings apart";
}

}  // namespace
