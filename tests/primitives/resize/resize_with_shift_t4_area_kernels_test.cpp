// The area-average kernels of tiers 4 and 5: the general kernels are tier
// 0's, the integer-ratio kernels tier 0's body over the tier's row summers
// and box table. Worked examples, then every sample type and layout against
// tier 0 on random spans, ratios, pads and layouts; tier 5 gives tier 4's
// bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/resize_types.h"
#include "primitives/tiers/resize/resize_with_shift_t4.h"

namespace {

// The tier-4 and tier-5 summer sets, with the tier name for messages.
struct Tier {
  const AreaAverageSummers* summers;
  const char* name;
};
const Tier kTiers[] = {{&AreaAverageSummers_T4, "tier 4"}, {&AreaAverageSummers_T5, "tier 5"}};

struct Work {
  alignas(16) uint32_t entries[4096];
};

}  // namespace

TEST(ResizeWithShiftT4AreaKernels, IntegerRatioWorkedValues) {
  for (const Tier& tier : kTiers) {
    // 4 x 2 source, blocks of 2 x 2: 101 x 0.25 + 0.5 = 25.75, and a mean
    // of exactly 25.5 rounds up.
    uint8_t src[2][4] = {{10, 20, 30, 40}, {30, 41, 50, 60}};
    uint8_t dst[2] = {};
    Work work;
    ResizeAreaAverageIntFactorWith(*tier.summers, SampleTypeU8, 1, src, dst, 4, 2, 4, 2, 1, 0, 0, 0, 0, 2.0, 2.0, 0.25,
                                   1, work.entries);
    EXPECT_EQ(dst[0], 25) << tier.name;
    EXPECT_EQ(dst[1], 45) << tier.name;
    src[1][1] = 42;
    ResizeAreaAverageIntFactorWith(*tier.summers, SampleTypeU8, 1, src, dst, 4, 2, 4, 2, 1, 0, 0, 0, 0, 2.0, 2.0, 0.25,
                                   1, work.entries);
    EXPECT_EQ(dst[0], 26) << tier.name;

    // Two columns of rows 0, 10, ..., 100, blocks of 2 x 4 over three
    // destination rows: the last averages rows 8, 9, 10 and 10 again.
    uint8_t column[11][2];
    for (int r = 0; r < 11; ++r) column[r][0] = column[r][1] = static_cast<uint8_t>(10 * r);
    uint8_t rows[3] = {};
    ResizeAreaAverageIntFactorWith(*tier.summers, SampleTypeU8, 1, column, rows, 2, 1, 2, 1, 3, 0, 1, 0, 0, 2.0, 4.0,
                                   0.125, 1, work.entries);
    EXPECT_EQ(rows[0], 15) << tier.name;
    EXPECT_EQ(rows[1], 55) << tier.name;
    EXPECT_EQ(rows[2], 93) << tier.name;
  }
}

// The general kernels tiers 4 and 5 run are tier 0's own.
TEST(ResizeWithShiftT4AreaKernels, GeneralWorkedValues) {
  Work work;
  uint8_t ramp[2][11];
  for (int x = 0; x < 11; ++x) ramp[0][x] = ramp[1][x] = static_cast<uint8_t>(10 * x);
  uint8_t row[4] = {};
  ResizeAreaAverageU8Ch1(ramp, row, 11, 4, 11, 4, 1, 0, 0, 0, 0, 0.5, 0.0, 2.5, 2.0, 0.2, work.entries);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{12, 38, 62, 88}));

  const uint8_t top[4] = {100, 200, 50, 50};
  uint8_t two[2] = {};
  ResizeAreaAverageU8Ch1(top, two, 1, 1, 1, 1, 2, 1, 0, 0, 1, 0.0, 0.5, 2.0, 2.0, 0.25, work.entries);
  EXPECT_EQ(two[0], 125);
  EXPECT_EQ(two[1], 88);

  const uint8_t bottom[4][2] = {{10, 10}, {20, 20}, {30, 30}, {40, 40}};
  ResizeAreaAverageU8Ch1(bottom, two, 2, 1, 2, 1, 2, 0, 1, 0, 0, 0.0, 0.0, 2.0, 2.5, 0.2, work.entries);
  EXPECT_EQ(two[0], 18);
  EXPECT_EQ(two[1], 38);

  // An inverse factor a hair below 3 keeps a uniform picture uniform.
  const double inv = 2.99999999;
  std::vector<uint8_t> flat(30 * 30, 77);
  std::vector<uint8_t> out(9 * 9, 0);
  ResizeAreaAverageU8Ch1(flat.data(), out.data(), 30, 9, 27, 9, 9, 0, 0, 0, 0, 0.0, 0.0, inv, inv, 1.0 / (inv * inv),
                         work.entries);
  EXPECT_EQ(out, std::vector<uint8_t>(81, 77));
}

// A 2 x 2 block of 0.49999999 factors: the square summer, scaled by exactly
// 0.25; blocks of 4 x 3 take the general path (tier 0's arithmetic).
TEST(ResizeWithShiftT4AreaKernels, FloatBoxPathChoice) {
  std::mt19937 rng(9);
  std::vector<float> src(24 * 12);
  for (float& v : src) v = std::uniform_real_distribution<float>(0.0f, 255.0f)(rng);
  Work work;
  const double inv = 1.0 / 0.49999999;
  std::vector<float> out(12 * 6);
  ResizeAreaAverageIntFactorWith(AreaAverageSummers_T4, SampleTypeF32, 1, src.data(), out.data(), 96, 48, 24, 12, 6, 0,
                                 0, 0, 0, inv, inv, 0.49999999 * 0.49999999, 1, work.entries);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) {
      const float* p = &src[2 * y * 24 + 2 * x];
      EXPECT_EQ(out[y * 12 + x], ((p[0] + p[24]) + (p[1] + p[25])) * 0.25f) << x << "," << y;
    }
  std::vector<float> t4(6 * 4), t0(6 * 4);
  ResizeAreaAverageIntFactorWith(AreaAverageSummers_T4, SampleTypeF32, 1, src.data(), t4.data(), 96, 24, 24, 6, 4, 0, 0,
                                 0, 0, 4.0, 3.0, 1.0 / 12, 1, work.entries);
  ResizeAreaAverageIntFactorF32Ch1(src.data(), t0.data(), 96, 24, 24, 6, 4, 0, 0, 0, 0, 4.0, 3.0, 1.0 / 12,
                                   work.entries);
  EXPECT_EQ(t4, t0);
}

namespace {

template <typename T>
T RandomSample(std::mt19937& rng) {
  if constexpr (std::is_same_v<T, float>)
    return std::uniform_real_distribution<float>(-300.0f, 700.0f)(rng);
  else
    return static_cast<T>(rng());
}

// Random integer-ratio requests of one sample type: tier 4 against tier 0
// (exact, or within a few units of the last place for float one channel,
// whose tail row sums and square boxes round differently), tier 5 = tier 4.
template <typename T>
void CompareIntegerRatio(int32_t sampleType) {
  std::mt19937 rng(static_cast<uint32_t>(sampleType) * 31 + 5);
  struct Layout {
    int32_t layout, stride;
  };
  const Layout layouts[] = {{1, 1}, {4, 4}, {3, 3}, {3, 4}};
  for (int i = 0; i < 600; ++i) {
    const Layout l = layouts[i % 4];
    const int32_t kx = 1 + static_cast<int32_t>(rng() % (i % 3 == 0 ? 17 : 5));
    const int32_t ky = 1 + static_cast<int32_t>(rng() % (i % 5 == 0 ? 17 : 5));
    if (kx == 1 && ky == 1) continue;
    const int32_t dstW = 1 + static_cast<int32_t>(rng() % 40), dstH = 1 + static_cast<int32_t>(rng() % 6);
    const bool pads = rng() % 2 == 0;
    const auto pad = [&](int32_t k, int32_t n) {
      return pads ? static_cast<int32_t>(rng() % static_cast<uint32_t>(std::min(k, n))) : 0;
    };
    int32_t leftPad = pad(kx, kx), rightPad = pad(kx, kx);
    int32_t topPad = pad(ky, ky), bottomPad = pad(ky, ky);
    if (dstW == 1 && leftPad + rightPad >= kx) rightPad = 0;
    if (dstH == 1 && topPad + bottomPad >= ky) bottomPad = 0;
    const int32_t srcCols = dstW * kx - leftPad - rightPad;
    const int32_t srcRows = dstH * ky - topPad - bottomPad;
    const int32_t srcStep = (srcCols * l.stride + 3) * static_cast<int32_t>(sizeof(T));
    const int32_t dstStep = (dstW * l.stride + 1) * static_cast<int32_t>(sizeof(T));
    std::vector<T> src(static_cast<size_t>(srcStep / sizeof(T)) * srcRows);
    const T flat = RandomSample<T>(rng);
    for (T& v : src) v = i % 7 == 0 ? flat : RandomSample<T>(rng);
    std::vector<T> d0(static_cast<size_t>(dstStep / sizeof(T)) * dstH);
    for (T& v : d0) v = RandomSample<T>(rng);
    std::vector<T> d4 = d0, d5 = d0;
    std::vector<uint32_t> work(static_cast<size_t>(dstW * kx + 8) * 4 + 16);
    const double areaScale = 1.0 / (static_cast<double>(kx) * ky);
    const auto run = [&](const AreaAverageSummers& s, std::vector<T>& out) {
      ResizeAreaAverageIntFactorWith(s, sampleType, l.layout, src.data(), out.data(), srcStep, dstStep, srcCols, dstW,
                                     dstH, topPad, bottomPad, leftPad, rightPad, kx, ky, areaScale, l.stride,
                                     work.data());
    };
    run(AreaAverageSummersT0, d0);
    run(AreaAverageSummers_T4, d4);
    run(AreaAverageSummers_T5, d5);
    ASSERT_EQ(0, std::memcmp(d4.data(), d5.data(), d4.size() * sizeof(T))) << "tier 5 = tier 4, case " << i;
    const bool exact = !std::is_same_v<T, float> || l.layout != 1;
    for (size_t k = 0; k < d0.size(); ++k) {
      if (exact) {
        ASSERT_EQ(d0[k], d4[k]) << "case " << i << " sample " << k << " layout " << l.layout << "/" << l.stride
                                << " block " << kx << "x" << ky;
      } else {
        ASSERT_NEAR(d0[k], d4[k], 4e-6 * (1 + std::fabs(static_cast<double>(d0[k]))))
            << "case " << i << " sample " << k << " block " << kx << "x" << ky;
      }
    }
    if (i % 7 == 0 && !std::is_same_v<T, float>) {
      for (int32_t y = 0; y < dstH; ++y)
        for (int32_t x = 0; x < dstW; ++x) {
          ASSERT_EQ(d4[y * (dstStep / sizeof(T)) + x * l.stride], flat) << "a flat source stays flat";
        }
    }
  }
}

}  // namespace

TEST(ResizeWithShiftT4AreaKernels, IntegerRatioEqualsTierZero) {
  CompareIntegerRatio<uint8_t>(SampleTypeU8);
  CompareIntegerRatio<uint16_t>(SampleTypeU16);
  CompareIntegerRatio<int16_t>(SampleTypeS16);
  CompareIntegerRatio<float>(SampleTypeF32);
}

// Long 16-bit spans: 64-bit block sums, the mean stored within the range.
TEST(ResizeWithShiftT4AreaKernels, SixteenBitExtremes) {
  const int32_t kx = 16, ky = 16, dstW = 3;
  std::vector<uint16_t> top(kx * dstW * ky, 65535);
  std::vector<int16_t> low(kx * dstW * ky, -32768);
  std::vector<uint32_t> work(kx * dstW * 4 + 16);
  for (const Tier& tier : kTiers) {
    uint16_t u[3] = {};
    ResizeAreaAverageIntFactorWith(*tier.summers, SampleTypeU16, 1, top.data(), u, kx * dstW * 2, 6, kx * dstW, dstW, 1,
                                   0, 0, 0, 0, kx, ky, 1.0 / (kx * ky), 1, work.data());
    EXPECT_EQ(std::vector<uint16_t>(u, u + 3), std::vector<uint16_t>(3, 65535)) << tier.name;
    int16_t s[3] = {};
    ResizeAreaAverageIntFactorWith(*tier.summers, SampleTypeS16, 1, low.data(), s, kx * dstW * 2, 6, kx * dstW, dstW, 1,
                                   0, 0, 0, 0, kx, ky, 1.0 / (kx * ky), 1, work.data());
    EXPECT_EQ(std::vector<int16_t>(s, s + 3), std::vector<int16_t>(3, -32768)) << tier.name;
  }
}
