// Rounding of the interior kernels at the values where it shows: Q6 and Q20
// linear blends, floor division of signed samples, and the cubic vertical
// pass's bias of 0.5000001 and its halves away from zero for S16.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "primitives/resize/kernels/resize_interior_kernels.h"

TEST(ResizeKernelRounding, LinearHalvesInQ6ThenQ20) {
  const uint8_t src[4] = {0, 1, 0, 1};  // two rows of two samples
  const int32_t rowOffsets[1] = {0};
  const int32_t columnOffsets[1] = {0};
  const uint16_t columnWeights[2] = {8192, 8192};
  const uint16_t rowWeight[1] = {8192};
  uint16_t a[1], b[1];
  uint8_t out = 99;
  ResizeLinearRowsPlaneU8(src, &out, 2, 1, 1, 1, rowOffsets, columnOffsets, rowWeight, columnWeights, a, b);
  EXPECT_EQ(a[0], 32);  // 0.5 in Q6
  EXPECT_EQ(out, 1);    // the half rounds up
}

TEST(ResizeKernelRounding, LinearSignedSamplesRoundHalvesUp) {
  const int16_t src[4] = {-3, -2, -3, -2};
  const int32_t rowOffsets[1] = {0};
  const int32_t columnOffsets[1] = {0};
  const uint16_t columnWeights[2] = {8192, 8192};
  const uint16_t rowWeight[1] = {0};
  int16_t a[1], b[1];
  int16_t out = 99;
  ResizeLinearRowsPlaneS16(src, &out, 2, 1, 1, 1, rowOffsets, columnOffsets, rowWeight, columnWeights, a, b);
  EXPECT_EQ(out, -2);  // floor(-2.0) after -2.5 + 0.5
}

namespace {

// One output of the cubic plane kernel on a 4 x 4 source whose row 1 holds
// `upper` and row 2 `lower`; taps at row 1 with row weights (0, 1, w, 0).
template <typename T>
T CubicVertical(T upper, T lower, float w1, float w2) {
  std::vector<T> src(16, T{0});
  for (int x = 0; x < 4; ++x) {
    src[4 + x] = upper;
    src[8 + x] = lower;
  }
  const int32_t rowOffsets[1] = {4};
  const int32_t columnOffsets[1] = {1};
  const float columnWeights[4] = {0, 1, 0, 0};
  const float rowWeights[4] = {0, w1, w2, 0};
  float r0[1], r1[1], r2[1], r3[1];
  T out{};
  void (*kernel)(const void*, void*, int32_t, int32_t, int32_t, int32_t, const int32_t*, const int32_t*, const float*,
                 const float*, float*, float*, float*, float*);
  if constexpr (sizeof(T) == 1)
    kernel = ResizeCubicRowsPlaneU8;
  else
    kernel = ResizeCubicRowsPlaneS16;
  kernel(src.data(), &out, 4, 1, 1, 1, rowOffsets, columnOffsets, rowWeights, columnWeights, r0, r1, r2, r3);
  return out;
}

}  // namespace

TEST(ResizeKernelRounding, CubicVerticalPassBiasAndSaturation) {
  // 127 + 0.4999999106 reaches 128 with the bias a hair above one half.
  EXPECT_EQ(CubicVertical<uint8_t>(127, 1, 1.0f, 0.4999999f), 128);
  EXPECT_EQ(CubicVertical<uint8_t>(127, 1, 1.0f, 0.4999f), 127);
  EXPECT_EQ(CubicVertical<uint8_t>(255, 255, 1.0f, 0.125f), 255);  // overshoot saturates
  EXPECT_EQ(CubicVertical<uint8_t>(10, 255, 1.0f, -0.5f), 0);      // undershoot saturates
  EXPECT_EQ(CubicVertical<int16_t>(-5, 0, 0.5f, 0.0f), -3);        // halves away from zero
  EXPECT_EQ(CubicVertical<int16_t>(5, 0, 0.5f, 0.0f), 3);
  EXPECT_EQ(CubicVertical<int16_t>(0, 0, 1.0f, 0.0f), 0);
  EXPECT_EQ(CubicVertical<int16_t>(-4, 0, 0.1f, 0.0f), 0);  // -0.4
  EXPECT_EQ(CubicVertical<int16_t>(30000, 30000, 1.0f, 0.5f), 32767);
  EXPECT_EQ(CubicVertical<int16_t>(-30000, -30000, 1.0f, 0.5f), -32768);
}
