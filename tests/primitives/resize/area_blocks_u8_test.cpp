// The 8-bit whole-ratio area average of tiers 1 to 5 against tier 0's
// integer kernel: every layout and block shape, scales that round by shifts
// and by double products, scales that push results past either end of the
// byte range, odd widths, and the cases the block form leaves to the kernel
// (pads, a source wider than the blocks). Destinations carry guard bytes.
// The same for the by-factor kernels' two-pixel blocks, and the footprint
// span of whole steps against the walk it stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_area_footprint.h"
#include "primitives/resize/area_average_downscale.h"
#include "primitives/resize/resize_types.h"
#include "primitives/resize/resize_with_shift_area_average.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_tiers.h"
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/resize_with_shift_tiers_t2.h"
#include "tests/primitives/resize/area_summer_tiers.h"

namespace {

// One case of the 8-bit area mode's driver, run at tier 0 and at tiers 1 to
// 5 into destinations of guard bytes: every tier must write tier 0's bytes.
struct DriverCase {
  const std::vector<uint8_t>* src;
  int32_t srcW, srcH, srcStep, dstStep, width, height;
  double invX, invY, xOrigin, yOrigin, scale;
  int32_t channels, stride;
  std::vector<uint32_t>* work;
};

::testing::AssertionResult TiersEqualTierZero(const DriverCase& c) {
  const auto run = [&](const AreaAverageSummers& s, std::vector<uint8_t>& out) {
    return RunResizeWithShiftAreaAverage(s, c.src->data(), c.srcW, c.srcH, c.srcStep, out.data(), c.dstStep, 0, 0,
                                         c.width, c.height, c.invX, c.invY, c.xOrigin, c.yOrigin, c.scale,
                                         c.work->data(), c.stride, c.channels, SampleTypeU8, 0);
  };
  std::vector<uint8_t> d0(static_cast<size_t>(c.dstStep) * c.height, 0xa5);
  if (run(AreaAverageSummersT0, d0) != StatusOk) return ::testing::AssertionFailure() << "tier 0 refused the case";
  for (const AreaSummerTier& tier : kAreaSummerTiers) {
    std::vector<uint8_t> out(d0.size(), 0xa5);
    if (run(*tier.summers, out) != StatusOk) return ::testing::AssertionFailure() << tier.name << " refused the case";
    if (out != d0) return ::testing::AssertionFailure() << tier.name << " differs from tier 0";
  }
  return ::testing::AssertionSuccess();
}

struct Case {
  int32_t layout, stride, kx, ky, dstW, dstH;
  double scale;  // 0: 1 / (kx * ky)
  int32_t leftPad, extraCols;
};

const Case kCases[] = {
    {1, 1, 2, 2, 37, 5, 0, 0, 0},                                         // shifts, vector pairs and a scalar tail
    {4, 4, 2, 2, 19, 4, 0, 0, 0},                                         // four channels a pixel
    {3, 3, 2, 2, 23, 3, 0, 0, 0},                                         // three bytes a pixel
    {1, 1, 3, 3, 29, 4, 0, 0, 0},                                         // 1/9: the double product
    {4, 4, 3, 2, 11, 3, 0, 0, 0},                                         // 1/6
    {1, 1, 4, 4, 40, 3, 0, 0, 0},                                         // 2^-4
    {1, 1, 1, 2, 33, 3, 0, 0, 0},                                         // a block one column wide
    {3, 3, 5, 1, 17, 2, 0, 0, 0},                                         // one row a block
    {1, 1, 2, 2, 50, 2, 0.3, 0, 0},                                       // a scale of no block
    {4, 4, 2, 2, 21, 2, 1.0, 0, 0},                                       // past the top: held to 255
    {1, 1, 2, 2, 45, 2, -0.25, 0, 0},                                     // below zero: 0
    {1, 1, 2, 2, 35, 2, 1e12, 0, 0},                                      // far past the 32-bit range
    {1, 1, 2, 2, 35, 2, std::numeric_limits<double>::quiet_NaN(), 0, 0},  // NaN: 0
    {1, 1, 2, 2, 17, 3, 0, 1, 0},                                         // a pad: the kernel's own path
    {4, 4, 2, 2, 13, 3, 0, 0, 3},                                         // source wider than the blocks
    {1, 1, 16, 16, 5, 2, 0, 0, 0},                                        // tall column sums
    {4, 4, 2, 4, 23, 2, 0.125, 0, 0},                                     // pairs rounded by 2^-3
    {1, 1, 2, 8, 41, 2, 0.0625, 0, 0},                                    // by 2^-4
    {4, 4, 2, 64, 9, 1, 1.0 / 128, 0, 0},                                 // the tallest multiply-add pairs
    {4, 4, 2, 65, 9, 1, 1.0 / 128, 0, 0},                                 // one row more: 16-bit adds
    {4, 4, 2, 2, 17, 2, 0.5, 0, 0},                                       // 2^-1 past the top: held to 255
    {1, 1, 2, 1, 39, 3, 0.5, 0, 0},                                       // one row, 2^-1
    {4, 4, 2, 3, 11, 2, 1.0 / 32768, 0, 0},                               // the smallest multiply-add scale
};

}  // namespace

TEST(AreaBlocksU8, EveryTierEqualsTierZero) {
  std::mt19937 rng(20261228u);
  for (const Case& c : kCases) {
    const int32_t srcCols = c.dstW * c.kx + c.extraCols - c.leftPad;
    const int32_t srcRows = c.dstH * c.ky;
    const int32_t srcStep = srcCols * c.stride + 5;
    const int32_t dstStep = c.dstW * c.stride + 7;
    std::vector<uint8_t> src(static_cast<size_t>(srcStep) * srcRows);
    for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
    // Some all-white blocks: their sum times the scale lands on the top.
    for (size_t i = 0; i < src.size() / 5; ++i) src[i] = 255;
    std::vector<uint8_t> d0(static_cast<size_t>(dstStep) * c.dstH);
    for (uint8_t& v : d0) v = static_cast<uint8_t>(rng());
    const double scale = c.scale != 0 ? c.scale : 1.0 / (static_cast<double>(c.kx) * c.ky);
    std::vector<uint32_t> work(static_cast<size_t>(c.dstW * c.kx + c.extraCols + 8) * 4 + 16);
    const auto run = [&](const AreaAverageSummers& s, std::vector<uint8_t>& out) {
      ResizeAreaAverageIntFactorWith(s, SampleTypeU8, c.layout, src.data(), out.data(), srcStep, dstStep, srcCols,
                                     c.dstW, c.dstH, 0, 0, c.leftPad, 0, c.kx, c.ky, scale, c.stride, work.data());
    };
    const std::vector<uint8_t> before = d0;
    run(AreaAverageSummersT0, d0);
    EXPECT_NE(before, d0);
    for (const AreaSummerTier& tier : kAreaSummerTiers) {
      std::vector<uint8_t> out = before;
      run(*tier.summers, out);
      ASSERT_EQ(d0, out) << tier.name << ", layout " << c.layout << ", blocks " << c.kx << "x" << c.ky << ", width "
                         << c.dstW << ", scale " << scale;
    }
  }
}

// Worked values: 2 x 2 blocks of one channel at a quarter round halves up,
// a ninth of 3 x 3 blocks rounds 4.5 up and 4.444 down.
TEST(AreaBlocksU8, WorkedValues) {
  const uint8_t two[2][4] = {{10, 20, 1, 2}, {30, 41, 1, 0}};     // 101 / 4 = 25.25, 4 / 4 = 1
  const uint8_t three[3][3] = {{5, 5, 5}, {5, 5, 4}, {4, 4, 4}};  // 41 / 9 = 4.56
  std::vector<uint32_t> work(64);
  for (const AreaSummerTier& tier : kAreaSummerTiers) {
    uint8_t out[3] = {0, 0, 99};
    ResizeAreaAverageIntFactorWith(*tier.summers, SampleTypeU8, 1, two, out, 4, 2, 4, 2, 1, 0, 0, 0, 0, 2, 2, 0.25, 1,
                                   work.data());
    EXPECT_EQ(out[0], 25) << tier.name;
    EXPECT_EQ(out[1], 1) << tier.name;
    EXPECT_EQ(out[2], 99) << tier.name;
    ResizeAreaAverageIntFactorWith(*tier.summers, SampleTypeU8, 1, three, out, 3, 1, 3, 1, 1, 0, 0, 0, 0, 3, 3, 1.0 / 9,
                                   1, work.data());
    EXPECT_EQ(out[0], 5) << tier.name;
  }
}

// The span of whole steps from a leading edge, taken without the walk, is
// the walk's: steps 1 to 17, starts on and a hair past the edge, counts up
// to 60, beside steps just off a whole number that keep the walk.
TEST(AreaFootprintSpan, WholeStepsEqualTheWalk) {
  const double firsts[] = {0.0, 1e-8, 1e-7, 2e-7, 0.5};
  for (int32_t step = 1; step <= 17; ++step)
    for (const double first : firsts)
      for (int32_t count = 0; count <= 60; ++count)
        for (const double s : {static_cast<double>(step), step + 1e-9, step - 1e-9, step + 0.25}) {
          ASSERT_EQ(FootprintSpan(s, first, count), FootprintSpanWalked(s, first, count))
              << "step " << s << " first " << first << " count " << count;
        }
}

// The by-factor kernels' 8-bit blocks two pixels wide: rows per block 1 to
// 4, one, three and four channels, regions that end inside the last block (the
// repeated last row and column), and scales of no shift.
TEST(AreaBlocksU8, ByFactorPairsEqualTierZero) {
  const DownscaleAreaAverageKernels* const tiers[] = {&DownscaleAreaAverageKernels_T1, &DownscaleAreaAverageKernels_T2,
                                                      &DownscaleAreaAverageKernels_T3, &DownscaleAreaAverageKernels_T4,
                                                      &DownscaleAreaAverageKernels_T5};
  const struct {
    int32_t lanes, ky, width, height, spanCut, rowCut;
    double scale;  // 0: 1 / (2 * ky)
  } cases[] = {
      {1, 2, 45, 5, 0, 0, 0},   {4, 2, 21, 4, 0, 0, 0},   {1, 1, 33, 3, 0, 0, 0}, {4, 4, 9, 3, 0, 0, 0},
      {1, 3, 17, 2, 0, 0, 0},   {1, 2, 19, 3, 1, 0, 0},   {4, 2, 7, 3, 0, 1, 0},  {1, 2, 40, 2, 0, 0, 0.3},
      {4, 2, 12, 2, 0, 0, 1.0}, {1, 2, 64, 1, 0, 0, 0.5}, {3, 2, 23, 4, 0, 0, 0}, {3, 1, 2, 3, 0, 0, 0},
      {3, 3, 17, 2, 1, 0, 0},   {3, 2, 9, 3, 0, 0, 1.0},
  };
  std::mt19937 rng(7u);
  for (const auto& c : cases) {
    const int32_t span = 2 * c.width - c.spanCut, rows = c.ky * c.height - c.rowCut;
    const int32_t srcStep = span * c.lanes + 3, dstStep = c.width * c.lanes + 5;
    std::vector<uint8_t> src(static_cast<size_t>(srcStep) * rows);
    for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < src.size() / 4; ++i) src[i] = 255;
    const double scale = c.scale != 0 ? c.scale : 1.0 / (2.0 * c.ky);
    const auto run = [&](const DownscaleAreaAverageKernels& k, std::vector<uint8_t>& out) {
      if (c.lanes == 3)
        return k.ch3[0](src.data(), out.data(), srcStep, dstStep, span, c.width, c.height, 2.0, c.ky, scale, 3,
                        AreaRatioBothWhole, rows);
      const DownscaleAreaAverageFn f = c.lanes == 1 ? k.ch1[0] : k.ch4[0];
      return f(src.data(), out.data(), srcStep, dstStep, span, c.width, c.height, 2.0, c.ky, scale, AreaRatioBothWhole,
               rows);
    };
    std::vector<uint8_t> d0(static_cast<size_t>(dstStep) * c.height, 0x5a);
    ASSERT_EQ(run(DownscaleAreaAverageKernelsT0, d0), StatusOk);
    for (size_t t = 0; t < std::size(tiers); ++t) {
      std::vector<uint8_t> out(d0.size(), 0x5a);
      ASSERT_EQ(run(*tiers[t], out), StatusOk);
      ASSERT_EQ(d0, out) << "tier " << t + 1 << ", lanes " << c.lanes << ", rows " << c.ky << ", width " << c.width
                         << ", scale " << scale;
    }
  }
}

// The general-ratio 8-bit kernel of tiers 1 to 5 under the mode's driver
// against tier 0's: random ratios (whole and cut), origins before and past
// the source (edge pads), ratios below one, every layout, guard bytes
// around the results.
TEST(AreaGeneralU8, EveryTierEqualsTierZero) {
  const struct { int32_t channels, stride; } layouts[] = {{1, 1}, {3, 3}, {4, 4}, {3, 4}};
  std::mt19937 rng(424242u);
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  int32_t compared = 0;
  for (int32_t i = 0; i < 400; ++i) {
    const auto& l = layouts[i % 4];
    const int32_t srcW = pick(4, 90), srcH = pick(3, 30);
    const double invX = i % 5 == 0 ? pick(1, 4) : i % 11 == 0 ? real(0.4, 1.0) : real(1.0, 5.0);
    const double invY = i % 7 == 0 ? pick(1, 4) : i % 13 == 0 ? real(0.4, 1.0) : real(1.0, 5.0);
    const double xOrigin = i % 3 == 0 ? 0.0 : real(-3.0, 3.0), yOrigin = i % 3 == 0 ? 0.0 : real(-3.0, 3.0);
    const int32_t width = pick(1, std::max(1, static_cast<int32_t>(srcW / invX))), height = pick(1, 12);
    const int32_t srcStep = srcW * l.stride + pick(0, 5), dstStep = width * l.stride + 3;
    std::vector<uint8_t> src(static_cast<size_t>(srcStep) * srcH);
    for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
    const AreaAverageAxis ax = MakeAreaAverageAxis(0, width, invX, xOrigin, srcW);
    const AreaAverageAxis ay = MakeAreaAverageAxis(0, height, invY, yOrigin, srcH);
    if (ax.inside < 1 || ay.inside < 1) continue;
    // Ratios below one (which the entries refuse) write a result per
    // destination pixel.
    std::vector<uint32_t> work(static_cast<size_t>(std::max(ax.positions, width) + 16) * l.stride + 8);
    const double scale = 1.0 / (invX * invY);
    ASSERT_TRUE(TiersEqualTierZero({&src, srcW, srcH, srcStep, dstStep, width, height, invX, invY, xOrigin, yOrigin,
                                    scale, l.channels, l.stride, &work}))
        << "case " << i << ", " << l.channels << "/" << l.stride << ", ratios " << invX << " x " << invY << ", origin "
        << xOrigin << ", " << yOrigin;
    ++compared;
  }
  EXPECT_GT(compared, 300);
}

// Ratios whose footprint weights are whole multiples of a power of two (1.5,
// 1.125, 2.5, ...) from origins on quarter pixels: tiers 1 to 5 add them in
// integers, which must give tier 0's bytes, pads, clamps and scales of no
// block included. 1.5 from the corner worked by hand: (90 + 18 / 2 + 18 / 2 +
// 36 / 4) / 2.25 = 52.
TEST(AreaGeneralU8, DyadicRatiosEqualTierZero) {
  {
    const uint8_t src[9] = {90, 18, 0, 18, 36, 0, 0, 0, 0};
    std::vector<uint32_t> work(64);
    for (const AreaSummerTier& tier : kAreaSummerTiers) {
      uint8_t out[4] = {};
      ASSERT_EQ(RunResizeWithShiftAreaAverage(*tier.summers, src, 3, 3, 3, out, 2, 0, 0, 2, 2, 1.5, 1.5, 0.0, 0.0,
                                              1.0 / 2.25, work.data(), 1, 1, SampleTypeU8, 0),
                StatusOk);
      EXPECT_EQ(out[0], 52);
    }
  }
  const double ratios[] = {1.5, 1.25, 1.125, 1.75, 2.5, 3.5, 1.0 + 1.0 / 256, 0.75, 0.5, 2.0, 1.0};
  const double scales[] = {0.0, 0.3, 1.0, -0.25, 2.0 / 9, 1e12};
  const struct { int32_t channels, stride; } layouts[] = {{1, 1}, {3, 3}, {4, 4}, {3, 4}};
  std::mt19937 rng(515151u);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  int32_t compared = 0;
  for (int32_t i = 0; i < 500; ++i) {
    const auto& l = layouts[i % 4];
    const double invX = ratios[static_cast<size_t>(pick(0, std::size(ratios) - 1))];
    const double invY = i % 3 == 0 ? invX : ratios[static_cast<size_t>(pick(0, std::size(ratios) - 1))];
    const int32_t srcW = pick(2, 70), srcH = pick(2, 20);
    const double xOrigin = i % 4 == 0 ? 0.0 : pick(-8, 8) / 4.0, yOrigin = i % 4 == 0 ? 0.0 : pick(-8, 8) / 4.0;
    const int32_t width = pick(1, std::max(1, static_cast<int32_t>(srcW / invX) + 2)), height = pick(1, 10);
    const int32_t srcStep = srcW * l.stride + pick(0, 5), dstStep = width * l.stride + 3;
    std::vector<uint8_t> src(static_cast<size_t>(srcStep) * srcH);
    const bool flat = i % 9 == 0;
    for (uint8_t& v : src) v = flat ? 255 : static_cast<uint8_t>(rng());
    const AreaAverageAxis ax = MakeAreaAverageAxis(0, width, invX, xOrigin, srcW);
    const AreaAverageAxis ay = MakeAreaAverageAxis(0, height, invY, yOrigin, srcH);
    if (ax.inside < 1 || ay.inside < 1) continue;
    std::vector<uint32_t> work(static_cast<size_t>(std::max(ax.positions, width) + 16) * l.stride + 8);
    const double pickedScale = scales[static_cast<size_t>(i % 7 == 0 ? pick(1, std::size(scales) - 1) : 0)];
    const double scale = pickedScale != 0.0 ? pickedScale : 1.0 / (invX * invY);
    ASSERT_TRUE(TiersEqualTierZero({&src, srcW, srcH, srcStep, dstStep, width, height, invX, invY, xOrigin, yOrigin,
                                    scale, l.channels, l.stride, &work}))
        << "case " << i << ", " << l.channels << "/" << l.stride << ", ratios " << invX << " x " << invY << ", origin "
        << xOrigin << ", " << yOrigin << ", scale " << scale;
    ++compared;
  }
  EXPECT_GT(compared, 400);
}

// Pads after the source that cover more than the last block: every block
// past the source repeats its last row, read from a source of exactly its
// own bytes (a read past them shows under the address checker).
TEST(AreaAverageIntFactor, PadsPastTheLastBlockRepeatTheLastRow) {
  const std::vector<uint8_t> src = {10, 20, 30, 40};
  std::vector<uint32_t> work(64);
  uint8_t out[3] = {};
  ResizeAreaAverageIntFactorU8Ch1(src.data(), out, 2, 1, 2, 1, 3, 0, 4, 0, 0, 2.0, 2.0, 0.25, work.data());
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{25, 35, 35}));
  for (const auto* s : {&AreaAverageSummers_T1, &AreaAverageSummers_T3, &AreaAverageSummers_T5}) {
    uint8_t tier[3] = {};
    ResizeAreaAverageIntFactorWith(*s, SampleTypeU8, 1, src.data(), tier, 2, 1, 2, 1, 3, 0, 4, 0, 0, 2.0, 2.0, 0.25, 1,
                                   work.data());
    EXPECT_EQ(std::vector<uint8_t>(tier, tier + 3), (std::vector<uint8_t>{25, 35, 35}));
  }
}

// Pads above the source as tall as a block or taller: every block inside
// them copies the first row, and the first block below starts at the
// source's first row (a read before it shows under the address checker).
TEST(AreaAverageIntFactor, TallPadsAboveCopyTheFirstRow) {
  const std::vector<uint8_t> src = {10, 10, 20, 20, 30, 30};
  std::vector<uint32_t> work(64);
  const std::vector<uint8_t> expected = {10, 10, 25};
  uint8_t out[3] = {};
  ResizeAreaAverageIntFactorU8Ch1(src.data(), out, 2, 1, 2, 1, 3, 3, 0, 0, 0, 2.0, 2.0, 0.25, work.data());
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), expected);
  for (const auto* s : {&AreaAverageSummers_T1, &AreaAverageSummers_T3, &AreaAverageSummers_T5}) {
    uint8_t tier[3] = {};
    ResizeAreaAverageIntFactorWith(*s, SampleTypeU8, 1, src.data(), tier, 2, 1, 2, 1, 3, 3, 0, 0, 0, 2.0, 2.0, 0.25, 1,
                                   work.data());
    EXPECT_EQ(std::vector<uint8_t>(tier, tier + 3), expected);
  }
}
