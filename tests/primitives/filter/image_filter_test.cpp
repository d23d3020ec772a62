/*
 * Compares the filters for one, three and four channels with a direct convolution summed in 64-bit
 * integers, then pins rounding, kernel direction and error order with small worked cases. The
 * random test takes its expected bytes from DivideReference, while the later tests state theirs as
 * literals. The generator has a fixed seed, so a failing round repeats on the next run.
 */
#include "primitives/filter/image_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Exact S / d, ties to even, limited to 0..255.
int DivideReference(int64_t s, int64_t d) {
  if (d < 0) {
    s = -s;
    d = -d;
  }
  // C++ division truncates toward zero, so a negative remainder is moved up by d to make q the
  // floor. For -7 / 2, q = -3 and r = -1 become q = -4 and r = 1; that is a tie, and the even -4
  // stays.
  int64_t q = s / d, r = s % d;
  if (r < 0) {
    r += d;
    --q;
  }
  if (2 * r > d || (2 * r == d && (q & 1))) ++q;
  return static_cast<int>(std::clamp<int64_t>(q, 0, 255));
}

using Filter = FilterImageFn*;

TEST(ImageFilter, MatchesBruteForceConvolution) {
  std::mt19937 rng(3);
  const Filter filters[3] = {FilterImage8, FilterImage24, FilterImage32};
  const int channels[3] = {1, 3, 4};
  for (int f = 0; f < 3; ++f) {
    for (int round = 0; round < 40; ++round) {
      const int n = channels[f];
      const int w = 1 + rng() % 9, h = 1 + rng() % 6, kw = 1 + rng() % 4, kh = 1 + rng() % 4;
      const int ax = rng() % kw, ay = rng() % kh;
      const int divisors[] = {1, 2, 4, 16, 3, 5, 9, 25, -1, -7};
      const int divisor = divisors[rng() % 10];
      std::vector<int32_t> kernel(kw * kh);
      // Weights run from -6 to 14, so sums of both signs occur and both ends of the clamp can be
      // reached.
      for (auto& k : kernel) k = static_cast<int32_t>(rng() % 21) - 6;
      // The source covers the window: kw - 1 extra columns, kh - 1 extra rows.
      const int srcW = w + kw - 1, srcH = h + kh - 1, srcStep = srcW * n + 2;
      std::vector<uint8_t> src(srcStep * srcH);
      for (auto& b : src) b = static_cast<uint8_t>(rng());
      // The pixel under the anchor for output (0, 0). Rows read below run from ay - (kh - 1) to h
      // - 1 + ay relative to it, which is exactly row 0 to srcH - 1 of the buffer; columns work
      // alike.
      const uint8_t* origin = src.data() + (kh - 1 - ay) * srcStep + (kw - 1 - ax) * n;
      const int dstStep = w * n + 3;
      std::vector<uint8_t> dst(dstStep * h, 0xCD);
      ASSERT_EQ(filters[f](origin, srcStep, dst.data(), dstStep, w, h, kernel.data(), kw, kh, ax, ay, divisor),
                StatusOk);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          for (int c = 0; c < n; ++c) {
            int64_t s = 0;
            for (int i = 0; i < kh; ++i) {
              for (int j = 0; j < kw; ++j) {
                s += int64_t{kernel[i * kw + j]} * origin[(y + ay - i) * srcStep + (x + ax - j) * n + c];
              }
            }
            ASSERT_EQ(dst[y * dstStep + x * n + c], DivideReference(s, divisor))
                << "channels " << n << " divisor " << divisor;
          }
        }
        // The first padding byte after each output row must keep its fill value.
        ASSERT_EQ(dst[y * dstStep + w * n], 0xCD);
      }
    }
  }
}

// One sample s through a 1 x 1 kernel of weight k.
int FilterOne(int32_t k, uint8_t sample, int32_t divisor) {
  uint8_t out = 0;
  EXPECT_EQ(FilterImage8(&sample, 1, &out, 1, 1, 1, &k, 1, 1, 0, 0, divisor), StatusOk);
  return out;
}

// Halves go to the even neighbour: 5 / 2 = 2.5 gives 2, 7 / 2 = 3.5 gives 4.
TEST(ImageFilter, DivisorExamples) {
  EXPECT_EQ(FilterOne(1, 5, 2), 2);
  EXPECT_EQ(FilterOne(1, 7, 2), 4);
  EXPECT_EQ(FilterOne(1, 6, 4), 2);
  EXPECT_EQ(FilterOne(1, 10, 4), 2);
  EXPECT_EQ(FilterOne(1, 4, 3), 1);
  EXPECT_EQ(FilterOne(1, 5, 3), 2);
  EXPECT_EQ(FilterOne(1, 3, 6), 0);
  EXPECT_EQ(FilterOne(1, 9, 6), 2);
  EXPECT_EQ(FilterOne(-1, 9, 1), 0);
  EXPECT_EQ(FilterOne(-1, 9, -1), 9);
  EXPECT_EQ(FilterOne(-2, 200, -1), 255);
}

TEST(ImageFilter, KernelIsTurnedAndChecksRunInOrder) {
  const uint8_t src[5] = {10, 20, 30, 40, 50};
  const int32_t k[3] = {1, 2, 3};
  uint8_t dst[3] = {};
  ASSERT_EQ(FilterImage8(src, 5, dst, 3, 3, 1, k, 3, 1, 2, 0, 1), StatusOk);
  // dst(x) = 1 src(x+2) + 2 src(x+1) + 3 src(x): the last coefficient meets the window's first sample.
  EXPECT_EQ(std::vector<int>(dst, dst + 3), (std::vector<int>{100, 160, 220}));
  const uint8_t bright[5] = {200, 200, 200, 200, 200};
  ASSERT_EQ(FilterImage8(bright, 5, dst, 3, 3, 1, k, 3, 1, 2, 0, 1), StatusOk);
  EXPECT_EQ(dst[1], 255);
  uint8_t tiny[1] = {};
  const uint8_t line[3] = {1, 2, 3};
  ASSERT_EQ(FilterImage8(line, 3, tiny, 1, 1, 1, k, 3, 1, 2, 0, 1), StatusOk);
  EXPECT_EQ(tiny[0], 1 * 3 + 2 * 2 + 3 * 1);
  // A step of 2 is also too short for the window of 1 + 3 - 1 = 3 samples, so this shows that the
  // divisor is checked before the step.
  EXPECT_EQ(FilterImage8(line, 2, tiny, 1, 1, 1, k, 3, 1, 2, 0, 0), StatusZeroDivisor);
  EXPECT_EQ(FilterImage8(line, 2, tiny, 1, 1, 1, k, 3, 1, 2, 0, 1), StatusBadStep);
  // Here the source step is enough for three 4-byte pixels, but the destination step of 3 cannot
  // hold one.
  EXPECT_EQ(FilterImage32(line, 12, tiny, 3, 1, 1, k, 3, 1, 2, 0, 1), StatusBadStep);
  EXPECT_EQ(FilterImage8(line, 3, tiny, 1, 1, 1, k, 0, 1, 2, 0, 1), StatusBadSize);
  EXPECT_EQ(FilterImage8(line, 3, tiny, 1, 1, 1, nullptr, 3, 1, 2, 0, 1), StatusNullPointer);
}

}  // namespace
