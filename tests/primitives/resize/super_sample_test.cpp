/*
 * Checks the shrinking of 8-bit images by area averaging, from the parts up to whole resizes. The
 * work buffer size and the tap tables are tested on their own first. Whole resizes then go through
 * RunAgainstBoxReference, which asks for the buffer size, hands over exactly that much memory and
 * compares the output with a box mean computed separately. Guard bytes around the destination and
 * the work buffer reveal stray writes, and fixed random seeds make a failing case repeatable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "box_reference.h"
#include "resize_test_image.h"
#include "primitives/resize/super_sample.h"

namespace {

// Any channel count other than 3 or 4 falls through to the single-channel function, so callers
// pass 1, 3 or 4.
ResizeSuperSampleFn* Variant(int channels) {
  return channels == 4 ? ResizeSuperSample32_T0 : channels == 3 ? ResizeSuperSample24_T0 : ResizeSuperSample8_T0;
}

// An 8-bit image with guard columns right of every row and guard rows below.
struct GuardedImage {
  static constexpr uint8_t kGuard = 0xA5;
  // The step is in bytes and 7 more than a row of samples: 5 pixels of 3 channels give 15 + 7 =
  // 22.
  int32_t width, height, channels, step;
  std::vector<uint8_t> bytes;

  // The whole buffer starts as guard bytes, including the image area, so a destination sample that
  // is never written reads as kGuard.
  GuardedImage(int32_t w, int32_t h, int32_t c) : width(w), height(h), channels(c), step(w * c + 7) {
    bytes.assign(static_cast<size_t>(step) * (h + 1), kGuard);
  }
  uint8_t* Data() { return bytes.data(); }
  // The second argument counts samples, not pixels: channel ch of pixel x is x * channels + ch.
  uint8_t& At(int32_t row, int32_t sample) { return bytes[static_cast<size_t>(row) * step + sample]; }
  // Splits each byte offset into row and column and looks only outside the image. For 5 x 4 pixels
  // of 3 channels, bytes 15 to 21 are the first row's guard and byte 88 begins the guard row.
  bool GuardsIntact() const {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const int64_t row = static_cast<int64_t>(i) / step;
      const int64_t col = static_cast<int64_t>(i) % step;
      if ((row >= height || col >= width * channels) && bytes[i] != kGuard) return false;
    }
    return true;
  }
};

// The destination may not exceed the source in either direction, since the resize refuses to
// enlarge.
struct SuperSampleCase {
  int32_t channels;
  int32_t srcW, srcH, dstW, dstH;
};

// Runs one resize with a work buffer of exactly the reported size, at an odd
// address, and checks every destination sample against the box mean.
void RunAgainstBoxReference(const SuperSampleCase& c, std::mt19937& rng, bool uniform = false) {
  SCOPED_TRACE(::testing::Message() << c.channels << " channels " << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x"
                                    << c.dstH);
  GuardedImage src(c.srcW, c.srcH, c.channels);
  std::uniform_int_distribution<int> value(0, 255);
  // Drawn even when the picture is not uniform, so the random sequence does not depend on the flag
  // before the fill.
  const int fixed = value(rng);
  for (int32_t y = 0; y < c.srcH; ++y)
    for (int32_t e = 0; e < c.srcW * c.channels; ++e) src.At(y, e) = static_cast<uint8_t>(uniform ? fixed : value(rng));
  GuardedImage dst(c.dstW, c.dstH, c.channels);
  uint32_t size = 0;
  ASSERT_EQ(GetSuperSampleBufferSize_T0(c.srcW, c.srcH, c.dstW, c.dstH, c.channels, &size), StatusOk);
  GuardedBuffer work(static_cast<int32_t>(size), 3);
  ASSERT_EQ(
      Variant(c.channels)(src.Data(), src.step, c.srcW, c.srcH, dst.Data(), dst.step, c.dstW, c.dstH, work.Data()),
      StatusOk);
  EXPECT_TRUE(work.GuardIntact());
  EXPECT_TRUE(dst.GuardsIntact());
  // Source pixels per output pixel. Going from 5 to 3 this is 1.667, so output pixel 1 averages
  // the source from 1.667 to 3.333.
  const double sx = static_cast<double>(c.srcW) / c.dstW;
  const double sy = static_cast<double>(c.srcH) / c.dstH;
  int failures = 0;
  for (int32_t y = 0; y < c.dstH && failures < 5; ++y)
    for (int32_t x = 0; x < c.dstW && failures < 5; ++x)
      for (int32_t ch = 0; ch < c.channels; ++ch) {
        auto sample = [&](int32_t row, int32_t col) { return src.At(row, col * c.channels + ch); };
        double mean = box_reference::BoxMean(sample, c.srcW, c.srcH, x * sx, (x + 1) * sx, y * sy, (y + 1) * sy);
        int got = dst.At(y, x * c.channels + ch);
        // A uniform picture must come back exactly; otherwise one level of rounding difference
        // from the reference is allowed.
        if (uniform) {
          EXPECT_EQ(got, fixed);
        } else if (std::abs(got - mean) > 1.0) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << ch << ": " << got << " against " << mean;
          ++failures;
        }
      }
}

}  // namespace

TEST(SuperSampleBufferSize, FollowsTheBlockGeometry) {
  uint32_t size = 0;
  EXPECT_EQ(GetSuperSampleBufferSize_T0(640, 480, 320, 240, 4, &size), StatusOk);
  EXPECT_EQ(size, 10404u);
  // The general entry point must report the same size as tier 0, because callers allocate by it.
  EXPECT_EQ(GetSuperSampleBufferSize(640, 480, 320, 240, 4, &size), StatusOk);
  EXPECT_EQ(size, 10404u);
  // Sizes are tested before the pointer.
  EXPECT_EQ(GetSuperSampleBufferSize_T0(0, 480, 320, 240, 4, nullptr), StatusBadSize);
  EXPECT_EQ(GetSuperSampleBufferSize_T0(640, 480, 320, -1, 4, &size), StatusBadSize);
  EXPECT_EQ(GetSuperSampleBufferSize_T0(640, 480, 320, 240, 4, nullptr), StatusNullPointer);
  // A size past the 32-bit range is refused, not wrapped.
  EXPECT_EQ(GetSuperSampleBufferSize_T0(1 << 30, 1 << 30, (1 << 30) - 1, (1 << 30) - 1, 4, &size), StatusBadSize);
}

TEST(SuperSampleTaps, MatchTheWorkedExamples) {
  // Both lists hold D groups of T taps, one group for each output position.
  struct Example {
    int32_t S, D;
    std::vector<int32_t> index;
    std::vector<float> weight;
  };
  // In 5 to 3 a position spans 5/3 samples. Position 0 takes sample 0 whole and 2/3 of sample 1,
  // position 1 takes the remaining 1/3, all of sample 2 and 1/3 of sample 3. Groups with fewer
  // samples than T are filled up with index 0 and weight 0.
  const Example examples[] = {
      {5, 3, {0, 1, 0, 1, 2, 3, 3, 4, 0}, {1.0f, 2.0f / 3, 0, 1.0f / 3, 1.0f, 1.0f / 3, 2.0f / 3, 1.0f, 0}},
      {7, 2, {0, 1, 2, 3, 3, 4, 5, 6}, {1, 1, 1, 0.5f, 0.5f, 1, 1, 1}},
      {3, 2, {0, 1, 1, 2}, {1, 0.5f, 0.5f, 1}},
  };
  for (const Example& e : examples) {
    const int32_t T = SuperSampleTapCount(e.S, e.D);
    // Stops here if the tap count is wrong, since the tables below are sized from the expected
    // lists.
    ASSERT_EQ(static_cast<size_t>(T * e.D), e.index.size());
    std::vector<int32_t> index(e.index.size());
    std::vector<float> weight(e.index.size());
    MakeSuperSampleTaps(e.S, e.D, T, index.data(), weight.data());
    EXPECT_EQ(index, e.index) << e.S << " to " << e.D;
    for (size_t i = 0; i < weight.size(); ++i)
      EXPECT_NEAR(weight[i], e.weight[i], 1e-6) << e.S << " to " << e.D << " tap " << i;
  }
}

TEST(SuperSampleTaps, EveryPositionWeighsTheRatioWithinTheAxis) {
  for (int32_t S = 2; S <= 48; ++S)
    for (int32_t D = 1; D < S; ++D) {
      if (std::gcd(S, D) != 1) continue;  // blocks are always reduced
      const int32_t T = SuperSampleTapCount(S, D);
      std::vector<int32_t> index(static_cast<size_t>(T) * D);
      std::vector<float> weight(index.size());
      MakeSuperSampleTaps(S, D, T, index.data(), weight.data());
      // Adds up how much of each source sample is used over all positions. A total of 1 means no
      // part of the sample is dropped or counted twice.
      std::vector<double> cover(S, 0.0);
      for (int32_t d = 0; d < D; ++d) {
        double sum = 0.0;
        for (int32_t k = 0; k < T; ++k) {
          const int32_t i = index[d * T + k];
          // The range also holds for filler taps: their weight is zero, but their index must still
          // point into the axis.
          ASSERT_GE(i, 0);
          ASSERT_LT(i, S);
          sum += weight[d * T + k];
          cover[i] += weight[d * T + k];
        }
        // The weights of a position add up to S / D and not to 1, for example 5/3 when going from
        // 5 to 3.
        EXPECT_NEAR(sum, static_cast<double>(S) / D, 1e-5) << S << " to " << D << " position " << d;
      }
      for (int32_t i = 0; i < S; ++i) EXPECT_NEAR(cover[i], 1.0, 1e-5) << S << " to " << D << " source " << i;
    }
}

TEST(SuperSample, TwoByTwoMeanRoundsHalvesUp) {
  // The samples add up to 101, so the mean is 25.25 and 25 is stored.
  const uint8_t src[4] = {10, 20, 30, 41};
  uint8_t dst[1] = {0};
  uint32_t size = 0;
  ASSERT_EQ(GetSuperSampleBufferSize_T0(2, 2, 1, 1, 1, &size), StatusOk);
  std::vector<uint8_t> work(size);
  EXPECT_EQ(ResizeSuperSample8(src, 2, 2, 2, dst, 1, 1, 1, work.data()), StatusOk);
  EXPECT_EQ(dst[0], 25);
}

TEST(SuperSample, AgreesWithTheBoxMean) {
  std::mt19937 rng(81);
  // Covers an even 2:1 ratio, one axis left unchanged, equal sizes, the nearly equal pair 1001 to
  // 1000, and a whole image reduced to one pixel.
  const SuperSampleCase fixed[] = {
      {4, 640, 48, 320, 24}, {3, 5, 5, 3, 3},       {1, 7, 9, 2, 4},       {4, 16, 16, 16, 5},
      {3, 13, 11, 13, 11},   {1, 1001, 3, 1000, 2}, {4, 9, 1001, 4, 1000}, {1, 30, 40, 1, 1},
  };
  for (const SuperSampleCase& c : fixed) RunAgainstBoxReference(c, rng);
  for (int i = 0; i < 60; ++i) {
    SuperSampleCase c;
    const int channels[] = {1, 3, 4};
    c.channels = channels[i % 3];
    c.srcW = std::uniform_int_distribution<int>(1, 70)(rng);
    c.srcH = std::uniform_int_distribution<int>(1, 70)(rng);
    // The upper limit is the source size just drawn, which keeps every random case a valid
    // reduction.
    c.dstW = std::uniform_int_distribution<int>(1, c.srcW)(rng);
    c.dstH = std::uniform_int_distribution<int>(1, c.srcH)(rng);
    RunAgainstBoxReference(c, rng);
  }
}

TEST(SuperSample, KeepsAUniformPictureUniform) {
  std::mt19937 rng(5);
  // Ratios such as 97 to 13 give weights that binary floats cannot hold exactly, yet the rounded
  // result must still equal the input value.
  const SuperSampleCase cases[] = {{4, 97, 61, 13, 7}, {3, 50, 50, 49, 17}, {1, 255, 3, 2, 2}, {1, 9, 9, 9, 4}};
  for (const SuperSampleCase& c : cases) RunAgainstBoxReference(c, rng, true);
}

TEST(SuperSample, EqualSizesCopy) {
  std::mt19937 rng(3);
  GuardedImage src(5, 4, 3), dst(5, 4, 3);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t e = 0; e < 15; ++e) src.At(y, e) = static_cast<uint8_t>(rng());
  uint32_t size = 0;
  ASSERT_EQ(GetSuperSampleBufferSize_T0(5, 4, 5, 4, 3, &size), StatusOk);
  GuardedBuffer work(static_cast<int32_t>(size), 1);
  EXPECT_EQ(ResizeSuperSample24(src.Data(), src.step, 5, 4, dst.Data(), dst.step, 5, 4, work.Data()), StatusOk);
  // Compares the 15 sample bytes of each row; the 7 guard bytes behind them are checked
  // separately.
  for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(&src.At(y, 0), &dst.At(y, 0), 15), 0);
  EXPECT_TRUE(dst.GuardsIntact());
}

TEST(SuperSample, RefusedCallsWriteNothing) {
  uint8_t src[64] = {};
  // Four pixels of 4 bytes plus 7 guard bytes give the step of 23 used in the calls below.
  GuardedImage dst(4, 4, 4);
  std::vector<uint8_t> work(4096, 0);
  struct Call {
    const uint8_t* src;
    int32_t srcStep, srcW, srcH, dstStep, dstW, dstH;
    void* work;
    PrimitiveStatus status;
  };
  // Rows with several bad arguments fix the order of the checks. A null source wins over zero
  // steps and sizes, and a zero step wins over a zero width, so pointers come before steps and
  // steps before sizes.
  const Call calls[] = {
      {nullptr, 0, 0, 0, 0, 0, 0, work.data(), StatusNullPointer},
      {src, 16, 4, 4, 23, 2, 2, nullptr, StatusNullPointer},
      {src, 0, 0, 4, 23, 2, 2, work.data(), StatusBadStep},
      {src, 16, 4, 4, -1, 2, 2, work.data(), StatusBadStep},
      {src, 16, 4, 4, 23, 5, 2, work.data(), StatusBadSize},
      {src, 16, 4, 4, 23, 2, 5, work.data(), StatusBadSize},
      {src, 16, 0, 4, 23, 2, 2, work.data(), StatusBadSize},
      {src, 16, 4, 4, 23, 2, 0, work.data(), StatusBadSize},
  };
  for (const Call& c : calls)
    EXPECT_EQ(ResizeSuperSample32(c.src, c.srcStep, c.srcW, c.srcH, dst.Data(), c.dstStep, c.dstW, c.dstH, c.work),
              c.status);
  // The loop passes a valid destination each time, so the null destination needs its own call.
  EXPECT_EQ(ResizeSuperSample32(src, 16, 4, 4, nullptr, 16, 2, 2, work.data()), StatusNullPointer);
  // Every byte is examined, the image area included, so even a partly written result would fail.
  for (uint8_t b : dst.bytes) EXPECT_EQ(b, GuardedImage::kGuard);
}
