// The tier-1 kernels of resize with shift beside tier 0's: weight
// generators, edge passes, row summers, square box summers, and the
// saturating store of the area averages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_row_sums.h"
#include "primitives/resize/kernels/resize_weights.h"
#include "primitives/tiers/resize/resize_with_shift_tiers.h"

namespace {

using WeightFn = void (*)(const float*, int32_t, float*);

// One weight generator in both tiers. Both functions take the fractions, their count and the
// output, and write taps floats for each fraction.
struct WeightPair {
  const char* name;
  WeightFn tier0, tier1;
  // Sizes the output buffers, and a value of 4 also turns on the bit-exact check in
  // WeightsFollowTierZero.
  int taps;
};

const WeightPair kWeights[] = {
    {"Lagrange", MakeLagrangeCubicWeights, MakeLagrangeCubicWeights_T1, 4},
    {"BSpline", MakeBSplineCubicWeights, MakeBSplineCubicWeights_T1, 4},
    {"CatmullRom", MakeCatmullRomWeights, MakeCatmullRomWeights_T1, 4},
    {"B05C03", MakeCubicB05C03Weights, MakeCubicB05C03Weights_T1, 4},
    {"Lanczos3", MakeLanczos3Weights, MakeLanczos3Weights_T1, 6},
};

// Runs a generator on a single fraction with one spare slot behind the group. The spare slot holds
// 7, so a generator that writes a whole vector instead of its taps is caught; the slot is cut off
// before the weights are returned.
std::vector<float> Weights(WeightFn f, float fraction, int taps) {
  std::vector<float> w(taps + 1, 7.0f);
  f(&fraction, 1, w.data());
  EXPECT_EQ(w[taps], 7.0f) << "one group only";
  w.resize(taps);
  return w;
}

}  // namespace

TEST(ResizeWithShiftTier1Kernels, WeightValuesOfTheWorkedFractions) {
  // The size check comes first because want is indexed by the positions of got. A failed ASSERT
  // leaves only this lambda, so the remaining fractions are still tested.
  auto expectNear = [](const std::vector<float>& got, const std::vector<float>& want, float tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "tap " << k;
  };
  // Tap 2 lies at distance f from the sampled point and tap 3 at 1 - f. At 0.25 tap 2 therefore
  // dominates with 0.893 against 0.271, and the six weights add up to 1.
  expectNear(Weights(MakeLanczos3Weights_T1, 0.25f, 6),
             {0.0301122852f, -0.133274645f, 0.892770827f, 0.271010548f, -0.0679972842f, 0.00737826526f}, 2e-7f);
  expectNear(Weights(MakeLanczos3Weights_T1, 0.5f, 6),
             {0.0244565271f, -0.135869563f, 0.611413062f, 0.611413062f, -0.135869563f, 0.0244565271f}, 2e-7f);
  // A negative fraction keeps the same tap positions: tap 1 is now 0.7 away and weighs 0.341,
  // while tap 5 is 3.3 away, beyond the reach of 3, and weighs exactly zero.
  expectNear(Weights(MakeLanczos3Weights_T1, -0.3f, 6),
             {-0.0844387859f, 0.340682805f, 0.856594682f, -0.144395322f, 0.0315566398f, 0.0f}, 2e-7f);
  // On a whole position the other taps must be exact zeros, not small sine residues, so that an
  // unshifted copy returns its samples unchanged. Fraction 1 moves the single 1 from tap 2 to tap
  // 3.
  EXPECT_EQ(Weights(MakeLanczos3Weights_T1, 0.0f, 6), (std::vector<float>{0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Weights(MakeLanczos3Weights_T1, 1.0f, 6), (std::vector<float>{0, 0, 0, 1, 0, 0}));
  // Halfway between two samples the mirrored taps have equal distances, so they are compared for
  // identical bits and not within a tolerance.
  const std::vector<float> half = Weights(MakeLanczos3Weights_T1, 0.5f, 6);
  EXPECT_EQ(half[2], half[3]);
  EXPECT_EQ(half[1], half[4]);
  EXPECT_EQ(half[0], half[5]);

  // With four taps, tap 1 is the one at distance f. The expected values are sums of powers of two,
  // hence exact in a float: 2 * 0.5625 - 2 * 0.0625 = 1.
  EXPECT_EQ(Weights(MakeCatmullRomWeights_T1, 0.0f, 4), (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(Weights(MakeCatmullRomWeights_T1, 0.5f, 4), (std::vector<float>{-0.0625f, 0.5625f, 0.5625f, -0.0625f}));
  EXPECT_EQ(Weights(MakeLagrangeCubicWeights_T1, 0.0f, 4), (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(Weights(MakeLagrangeCubicWeights_T1, 0.5f, 4), (std::vector<float>{-0.0625f, 0.5625f, 0.5625f, -0.0625f}));
  // This filter smooths even at fraction 0: the centre weighs 10/12 and each neighbour 1/12. Tap 3
  // is then exactly 2 away and weighs 0.
  EXPECT_EQ(Weights(MakeCubicB05C03Weights_T1, 0.0f, 4),
            (std::vector<float>{0.0833333358f, 0.833333313f, 0.0833333358f, 0}));
  EXPECT_EQ(Weights(MakeCubicB05C03Weights_T1, 0.5f, 4),
            (std::vector<float>{-0.0270833336f, 0.527083337f, 0.527083337f, -0.0270833336f}));
  // The B-spline smooths more strongly, with 1/6, 2/3, 1/6 at fraction 0 and 1/48, 23/48, 23/48,
  // 1/48 at one half.
  EXPECT_EQ(Weights(MakeBSplineCubicWeights_T1, 0.0f, 4),
            (std::vector<float>{0.166666672f, 0.666666687f, 0.166666672f, 0}));
  EXPECT_EQ(Weights(MakeBSplineCubicWeights_T1, 0.5f, 4),
            (std::vector<float>{0.020833334f, 0.479166657f, 0.479166657f, 0.020833334f}));
  // A distance of exactly 2 weighs nothing; a fraction that is not a number weighs 1 everywhere.
  EXPECT_EQ(Weights(MakeCatmullRomWeights_T1, 1.0f, 4)[0], 0.0f);
  EXPECT_EQ(Weights(MakeLagrangeCubicWeights_T1, std::nanf(""), 4), (std::vector<float>{1, 1, 1, 1}));
  // A count of zero or less must return before the fractions are read or a weight is written,
  // which is why a null input is passed along with it.
  float untouched = 3.0f;
  MakeCatmullRomWeights_T1(nullptr, 0, &untouched);
  MakeLanczos3Weights_T1(nullptr, -1, &untouched);
  EXPECT_EQ(untouched, 3.0f);
}

// Distances stepped in single precision: the last bits of tier 0's weights
// for fractions below 2^-23 resolution, the same ones where -1 - f is exact.
TEST(ResizeWithShiftTier1Kernels, WeightsFollowTierZero) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
  std::vector<float> f(500);
  for (float& v : f) v = fraction(rng);
  // These three replace random draws at the front, so the first 3 * 4 = 12 weights of a four-tap
  // filter belong to fractions that single precision steps exactly.
  f[0] = 0.0f;
  f[1] = 0.25f;
  f[2] = 0.75f;
  for (const WeightPair& p : kWeights) {
    std::vector<float> a(f.size() * p.taps), b(f.size() * p.taps);
    p.tier0(f.data(), static_cast<int32_t>(f.size()), a.data());
    p.tier1(f.data(), static_cast<int32_t>(f.size()), b.data());
    // Weights are stored group after group, so i / taps gives the fraction and i % taps the tap.
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_NEAR(a[i], b[i], 4e-7f) << p.name << " fraction " << f[i / p.taps] << " tap " << i % p.taps;
    // The six-tap filter is held only to the tolerance above; the bit comparison covers the
    // four-tap ones.
    if (p.taps == 4) {
      for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(a[i], b[i]) << p.name << ": fractions on the 2^-23 grid give tier 0's bits";
    }
  }
}

TEST(ResizeWithShiftTier1Kernels, EdgePassWorkedValues) {
  // A 3 x 1 inner rectangle at column 1 of a 5 x 3 image, frame around it.
  auto run = [](bool blend, double x0, double y0, uint8_t inner, uint8_t background, int frameX, int frameY) {
    // Row 1 starts at byte 5, so the inner pixels are bytes 6 to 8 and origin points at byte 6.
    // The right and bottom edges passed below, 4.0 and 2.0, are whole, so only the left and top
    // frame can change.
    std::vector<uint8_t> image(5 * 3, background);
    for (int x = 1; x <= 3; ++x) image[5 + x] = inner;
    uint8_t* origin = image.data() + 5 + 1;
    (blend ? BlendResizeEdges8_T1 : FadeResizeEdges8_T1)(origin, 5, 3, 1, x0, 4.0, y0, 2.0);
    return image[frameY * 5 + frameX];
  };
  // Blending mixes inner and background by coverage: 0.75 * 200 + 0.25 * 100 = 175. Fading on the
  // next line scales the inner value alone: 0.75 * 200 = 150.
  EXPECT_EQ(run(true, 0.25, 1.0, 200, 100, 0, 1), 175);  // left column, coverage 0.75
  EXPECT_EQ(run(false, 0.25, 1.0, 200, 100, 0, 1), 150);
  // A corner is covered by the product of both edge fractions: 0.5 * 0.5 * 255 = 63.75, stored as
  // 64.
  EXPECT_EQ(run(false, 0.5, 0.5, 255, 0, 0, 0), 64);    // corner 0.25
  EXPECT_EQ(run(false, 0.5, 1.0, 201, 0, 0, 1), 101);   // 100.5 rounds up
  EXPECT_EQ(run(true, 0.5, 0.5, 77, 77, 0, 0), 77);     // background equal to the inner pixel
  EXPECT_EQ(run(true, 1.0, 1.0, 200, 100, 0, 1), 100);  // whole-pixel edges leave the frame alone

  // The 4-byte pass treats every byte, the fourth too; beside tier 0 within one.
  std::mt19937 rng(9);
  // The image is 6 x 5 pixels of 4 bytes with a 24-byte step, and the 4 x 3 inner rectangle starts
  // at row 1, column 1. All four edges are fractional, so the whole one-pixel frame takes part.
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> a(6 * 5 * 4);
    for (uint8_t& v : a) v = static_cast<uint8_t>(rng());
    // Both passes work in place, so each needs its own copy of the same starting bytes.
    std::vector<uint8_t> b = a;
    const double x0 = std::uniform_real_distribution<double>(0, 1)(rng);
    const double y0 = std::uniform_real_distribution<double>(0, 1)(rng);
    const double x1 = 5 + std::uniform_real_distribution<double>(0, 1)(rng);
    const double y1 = 4 + std::uniform_real_distribution<double>(0, 1)(rng);
    const bool blend = i % 2 == 0;
    (blend ? BlendResizeEdges32 : FadeResizeEdges32)(a.data() + 24 + 4, 24, 4, 3, x0, x1, y0, y1);
    (blend ? BlendResizeEdges32_T1 : FadeResizeEdges32_T1)(b.data() + 24 + 4, 24, 4, 3, x0, x1, y0, y1);
    // The whole image is compared, so a change to the inner pixels by one tier alone would show as
    // well.
    for (size_t k = 0; k < a.size(); ++k) ASSERT_LE(std::abs(a[k] - b[k]), 1) << "byte " << k;
  }
}

namespace {

// Arguments are the source, its step in bytes, the width in pixels, the number of rows and the sum
// row.
template <typename Sum>
using SumFn = void (*)(const void*, int32_t, int32_t, int32_t, Sum*);
// The last argument is the number of sum slots per pixel: 3 for packed sums, 4 to leave a gap
// after each triple.
template <typename Sum>
using SumCh3Fn = void (*)(const void*, int32_t, int32_t, int32_t, Sum*, int32_t);

// Tier 1 beside tier 0 over widths around the vector groups, several rows,
// on sum rows that already hold values (both add into them).
template <typename T, typename Sum>
void CompareRowSums(SumFn<Sum> ch1a, SumFn<Sum> ch1b, SumFn<Sum> ch4a, SumFn<Sum> ch4b, SumCh3Fn<Sum> ch3a,
                    SumCh3Fn<Sum> ch3b) {
  std::mt19937 rng(17);
  for (int32_t width : {1, 3, 7, 8, 9, 15, 16, 17, 33, 70})
    for (int32_t rows : {1, 2, 5}) {
      // Each row has room for four samples per pixel plus 8 bytes, so one buffer serves every
      // layout and a summer that ignores the step reads different samples. The step stays a
      // multiple of the sample size for all types used.
      const int32_t step = width * 4 * static_cast<int32_t>(sizeof(T)) + 8;
      std::vector<uint8_t> src(static_cast<size_t>(step) * rows);
      for (size_t i = 0; i + sizeof(T) <= src.size(); i += sizeof(T)) {
        T v;
        // Floats are drawn from a range because random bits could form a NaN, which no tolerance
        // check accepts. Integers take the full range of their type.
        if constexpr (std::is_floating_point_v<T>)
          v = std::uniform_real_distribution<float>(-300.0f, 300.0f)(rng);
        else
          v = static_cast<T>(rng());
        std::memcpy(&src[i], &v, sizeof v);
      }
      // Runs both tiers on equal sum rows and compares four slots more than the row needs, so a
      // vector store past the end by one tier shows up.
      auto check = [&](auto run0, auto run1, int32_t elements, const char* what) {
        std::vector<Sum> a(elements + 4), b;
        for (Sum& s : a) s = static_cast<Sum>(rng() % 1000);
        b = a;
        run0(a.data());
        run1(b.data());
        for (int32_t k = 0; k < elements + 4; ++k) {
          // Float sums may differ by the order and precision of the additions, so the tolerance
          // grows with the value: about 0.001 for a sum of 1000. Integer sums must be identical.
          if constexpr (std::is_floating_point_v<T>)
            ASSERT_NEAR(a[k], b[k], 1e-6 * (1 + std::fabs(a[k]))) << what << " width " << width;
          else
            ASSERT_EQ(a[k], b[k]) << what << " width " << width << " rows " << rows << " slot " << k;
        }
      };
      const uint8_t* s = src.data();
      check([&](Sum* p) { ch1a(s, step, width, rows, p); }, [&](Sum* p) { ch1b(s, step, width, rows, p); }, width,
            "Ch1");
      check([&](Sum* p) { ch4a(s, step, width, rows, p); }, [&](Sum* p) { ch4b(s, step, width, rows, p); }, 4 * width,
            "Ch4");
      check([&](Sum* p) { ch3a(s, step, width, rows, p, 3); }, [&](Sum* p) { ch3b(s, step, width, rows, p, 3); },
            3 * width, "Ch3 of 3");
      // Comparing 4 * width slots includes the fourth slot of each pixel, which neither tier may
      // treat differently.
      check([&](Sum* p) { ch3a(s, step, width, rows, p, 4); }, [&](Sum* p) { ch3b(s, step, width, rows, p, 4); },
            4 * width, "Ch3 of 4");
    }
}

}  // namespace

TEST(ResizeWithShiftTier1Kernels, RowSumsEqualTierZero) {
  CompareRowSums<uint8_t, uint32_t>(SumRowsU8Ch1, SumRowsU8Ch1_T1, SumRowsU8Ch4, SumRowsU8Ch4_T1, SumRowsU8Ch3,
                                    SumRowsU8Ch3_T1);
  CompareRowSums<uint16_t, uint32_t>(SumRowsU16Ch1, SumRowsU16Ch1_T1, SumRowsU16Ch4, SumRowsU16Ch4_T1, SumRowsU16Ch3,
                                     SumRowsU16Ch3_T1);
  CompareRowSums<int16_t, int32_t>(SumRowsS16Ch1, SumRowsS16Ch1_T1, SumRowsS16Ch4, SumRowsS16Ch4_T1, SumRowsS16Ch3,
                                   SumRowsS16Ch3_T1);
  CompareRowSums<float, float>(SumRowsF32Ch1, SumRowsF32Ch1_T1, SumRowsF32Ch4, SumRowsF32Ch4_T1, SumRowsF32Ch3,
                               SumRowsF32Ch3_T1);
}

TEST(ResizeWithShiftTier1Kernels, RowSumWorkedValues) {
  // Three rows of 255 give 765, which no longer fits in 8 bits, and the eleventh sum must stay 0.
  std::vector<uint8_t> full(10 * 3, 255);
  std::vector<uint32_t> sums(11, 0);
  SumRowsU8Ch1_T1(full.data(), 10, 10, 3, sums.data());
  EXPECT_EQ(sums, (std::vector<uint32_t>{765, 765, 765, 765, 765, 765, 765, 765, 765, 765, 0}));
  // The columns check sign extension: -1 + 1 = 0, and twice -32768 gives -65536, outside the
  // 16-bit range.
  const int16_t pairs[2][2] = {{-1, -32768}, {1, -32768}};
  std::vector<int32_t> s16(2, 0);
  SumRowsS16Ch1_T1(pairs, 4, 2, 2, s16.data());
  EXPECT_EQ(s16, (std::vector<int32_t>{0, -65536}));
  // Samples 4 and 8 are skipped, and so are their slots, which keep the initial 99. The others add
  // to it, as in 99 + 1 = 100 and 99 + 5 = 104.
  const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint32_t> four(8, 99);
  SumRowsU8Ch3_T1(pixels, 8, 2, 1, four.data(), 4);
  EXPECT_EQ(four, (std::vector<uint32_t>{100, 101, 102, 99, 104, 105, 106, 99}));
  // Column 16 of a 17-wide float row adds in double and rounds once.
  std::vector<float> rows(17 * 2, 0.0f);
  rows[16] = 1.0f;
  rows[17 + 16] = 1e-8f;
  std::vector<float> fsum(17, 0.0f);
  // Floats from 2^24 upward are 2 apart, so adding 1 is a tie that rounds back to 2^24. The extra
  // 1e-8 decides the tie only if it is still present when the single rounding happens.
  fsum[16] = 16777216.0f;
  rows[0] = 1.0f;
  SumRowsF32Ch1_T1(rows.data(), 17 * 4, 17, 2, fsum.data());
  EXPECT_EQ(fsum[0], 1.0f);
  EXPECT_EQ(fsum[16], 16777218.0f);  // 2^24 + 1 + 1e-8 rounds up once; row by row it would stay 2^24
}

TEST(ResizeWithShiftTier1Kernels, SquareBoxSummers) {
  // The mean is (1 + 2 + 3 + 4) * 0.25 = 2.5. The second output is a sentinel, and the square
  // tier-1 summers are called without a work row.
  const float block[2][2] = {{1, 2}, {3, 4}};
  float out[2] = {0, -1};
  SumBoxRows2x2_T1(block, out, 8, 8, 2, 1, 0.25, nullptr);
  EXPECT_EQ(out[0], 2.5f);
  EXPECT_EQ(out[1], -1.0f);

  std::mt19937 rng(21);
  for (int n : {2, 4, 8, 16}) {
    // A step of 5 follows the diagonal of a table with four entries per row, where the horizontal
    // and vertical factors are equal.
    const int index = SumBoxFactorIndex[n] * 5;
    for (int32_t cols : {n, 2 * n, 5 * n, 12 * n}) {
      const int32_t rows = 3;
      // The step is in bytes and leaves one unused float per row. Here cols counts source columns
      // while rows counts output rows, so the source holds rows * n rows.
      const int32_t step = (cols + 1) * 4;
      std::vector<float> src(static_cast<size_t>(step / 4) * rows * n);
      for (float& v : src) v = std::uniform_real_distribution<float>(0.0f, 255.0f)(rng);
      // One slot more than the output needs holds -7, and b copies a before either summer runs.
      std::vector<float> a(cols / n * rows + 1, -7.0f), b = a, work(cols);
      const double scale = 1.0 / (n * n);
      SumBoxRowsTable[index](src.data(), a.data(), step, cols / n * 4, cols, rows, scale, work.data());
      SumBoxRowsTable_T1[index](src.data(), b.data(), step, cols / n * 4, cols, rows, scale, nullptr);
      for (size_t k = 0; k < a.size(); ++k) {
        // The 2x2 sums must match exactly; larger boxes may add in another order, and a mean of
        // 100 may then differ by about 0.004.
        if (n == 2)
          EXPECT_EQ(a[k], b[k]) << "2x2 cols " << cols;
        else
          EXPECT_NEAR(a[k], b[k], 4e-5f * std::fabs(a[k]) + 1e-6f) << n << "x" << n << " cols " << cols;
      }
      EXPECT_EQ(b.back(), -7.0f);
    }
  }
  // The unequal factors are the shared members: 4 columns by 2 rows.
  std::vector<float> src(8 * 2);
  // Small whole numbers add exactly in any order, so equality is a fair test. The two boxes sum to
  // 57 and 78, which makes the means 7.125 and 9.75.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<float>(i * i % 17);
  float a[2] = {}, b[2] = {}, work[8];
  SumBoxRowsTable[1](src.data(), a, 32, 8, 8, 1, 0.125, work);
  SumBoxRowsTable_T1[1](src.data(), b, 32, 8, 8, 1, 0.125, work);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
}

// Float column sums of a full-scale picture can round the mean up to the
// top of the range and past it: 512 rows of 65535 sum to 33554176 in single
// precision (2^24 is passed), a mean of 65535.5. The store saturates instead
// of keeping the low bits (0).
TEST(ResizeWithShiftTier1Kernels, AreaMeansSaturateToTheSampleRange) {
  const int32_t cols = 2, rows = 512;
  // Above 2^24 each added 65535 falls on a tie and rounds up to 65536. Rows 257 to 512 gain 1
  // each, which is the 256 by which the column sum exceeds 33553920.
  std::vector<uint16_t> src(static_cast<size_t>(cols) * rows, 65535);
  // The initial 1 differs from both the saturated and the wrapped result, so a call that stores
  // nothing fails too.
  std::vector<uint16_t> dst(1, 1);
  std::vector<float> work(64);
  ResizeAreaAverageU16Ch1(src.data(), dst.data(), cols * 2, 2, cols, 1, 1, 0, 0, 0, 0, 0.0, 0.0, 2.0, 512.0,
                          1.0 / 1024.0, work.data());
  EXPECT_EQ(dst[0], 65535);
}

// The same for signed samples: 1024 rows of 32767 give a mean of 32767.5,
// which would round to 32768 and wrap to -32768.
TEST(ResizeWithShiftTier1Kernels, SignedAreaMeansSaturateToo) {
  const int32_t cols = 2, rows = 1024;
  // The sum passes 2^24 at row 513, and from there each row gains 1: 33553408 + 512 = 33553920,
  // which is 1024 * 32767.5.
  std::vector<int16_t> src(static_cast<size_t>(cols) * rows, 32767);
  std::vector<int16_t> dst(1, 1);
  std::vector<float> work(64);
  ResizeAreaAverageS16Ch1(src.data(), dst.data(), cols * 2, 2, cols, 1, 1, 0, 0, 0, 0, 0.0, 0.0, 2.0, 1024.0,
                          1.0 / 2048.0, work.data());
  EXPECT_EQ(dst[0], 32767);
}
