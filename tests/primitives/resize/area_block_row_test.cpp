// The whole-ratio area average of 16-bit and float samples in tiers 1 to 5
// against tier 0's kernel, bit for bit: block widths 1 to 5 (2 to 4 take
// the tiers' block pass), heights 1 to 4, one, three and four channels,
// pads on either side, widths that leave results to the scalar tail, and
// scales that push results past either end of the range or give NaN.
// Float sources carry signed zeros, infinities, NaN and subnormals.
// Destinations carry guard samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/resize_types.h"
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/resize_with_shift_tiers_t2.h"
#include "tests/primitives/resize/area_summer_tiers.h"

namespace {

void FillSamples(std::vector<uint8_t>& bytes, int32_t sampleType, std::mt19937& rng) {
  if (sampleType == SampleTypeF32) {
    const float specials[] = {
        -0.0f,    0.0f,   std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e-40f,
        -3.0e38f, 3.0e38f};
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      const uint32_t pick = rng() % 64;
      const float f = pick < 7 ? specials[pick] : pick < 20 ? 0.1f * static_cast<float>(rng() % 10) : value(rng);
      std::memcpy(&bytes[i], &f, 4);
    }
    return;
  }
  // Runs of the extremes, so whole blocks sit at either end of the range.
  for (size_t i = 0; i + 2 <= bytes.size(); i += 2) {
    const uint32_t pick = rng() % 16;
    const uint16_t v = pick == 0 ? 0xffff : pick == 1 ? 0x8000 : pick == 2 ? 0 : static_cast<uint16_t>(rng());
    std::memcpy(&bytes[i], &v, 2);
  }
  for (size_t i = 0; i < bytes.size() / 6; ++i) bytes[i] = 0xff;
}

}  // namespace

TEST(AreaBlockRow, TiersEqualTierZero) {
  std::mt19937 rng(47u);
  const int32_t sampleTypes[] = {SampleTypeU16, SampleTypeF32, SampleTypeS16};
  const struct { int32_t layout, stride; } layouts[] = {{1, 1}, {4, 4}, {3, 3}, {3, 4}};
  const struct {
    int32_t dstW, leftPad, rightPad, topPad, bottomPad, extraCols;
  } shapes[] = {{1, 0, 0, 0, 0, 0},  {3, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 0, 1}, {9, 0, 0, 0, 0, 0},
                {17, 1, 0, 1, 0, 0}, {8, 0, 2, 0, 1, 0}, {12, 3, 5, 2, 2, 0}, {33, 0, 0, 0, 0, 3}};
  const double scales[] = {0.0, 1.0, -0.75, 3.0e9, std::numeric_limits<double>::quiet_NaN()};
  for (const int32_t type : sampleTypes)
    for (const auto& l : layouts)
      for (int32_t kx = 1; kx <= 5; ++kx)
        for (int32_t ky = 1; ky <= 4; ++ky)
          for (const auto& sh : shapes)
            for (const double scaleCase : scales) {
              const int32_t bytes = SampleTypeBytes(type);
              const int32_t srcCols = std::max(1, sh.dstW * kx - sh.leftPad - sh.rightPad) + sh.extraCols;
              const int32_t srcRows = std::max(1, 3 * ky - sh.topPad - sh.bottomPad);
              const int32_t dstH = 3;
              const int32_t srcStep = srcCols * l.stride * bytes + 2 * bytes;
              const int32_t dstStep = (sh.dstW + 2) * l.stride * bytes;
              std::vector<uint8_t> src(static_cast<size_t>(srcStep) * srcRows);
              FillSamples(src, type, rng);
              std::vector<uint8_t> before(static_cast<size_t>(dstStep) * dstH);
              for (uint8_t& v : before) v = static_cast<uint8_t>(rng());
              const double scale = scaleCase == 0.0 ? 1.0 / (static_cast<double>(kx) * ky) : scaleCase;
              std::vector<uint32_t> work(static_cast<size_t>(sh.leftPad + srcCols + sh.rightPad + 8) * 4 + 16);
              const auto run = [&](const AreaAverageSummers& s) {
                std::vector<uint8_t> out = before;
                ResizeAreaAverageIntFactorWith(s, type, l.layout, src.data(), out.data(), srcStep, dstStep, srcCols,
                                               sh.dstW, dstH, sh.topPad, sh.bottomPad, sh.leftPad, sh.rightPad, kx, ky,
                                               scale, l.stride, work.data());
                return out;
              };
              const std::vector<uint8_t> expected = run(AreaAverageSummersT0);
              ASSERT_NE(expected, before);
              // One-channel float rows take the tiers' own row
              // and box summers, which add the last width mod 16
              // columns in double and scale square boxes by
              // 1 / (n * n): there the tier without the block
              // pass is the reference.
              const bool ownSums = type == SampleTypeF32 && l.layout == 1;
              for (const AreaSummerTier& tier : kAreaSummerTiers) {
                AreaAverageSummers scalarPass = *tier.summers;
                scalarPass.blockRow = nullptr;
                const std::vector<uint8_t> got = run(*tier.summers);
                ASSERT_EQ(ownSums ? run(scalarPass) : expected, got)
                    << tier.name << ", type " << type << ", layout " << l.layout << "/" << l.stride << ", blocks " << kx
                    << "x" << ky << ", width " << sh.dstW << ", pads " << sh.leftPad << "/" << sh.rightPad << "/"
                    << sh.topPad << "/" << sh.bottomPad << ", scale " << scale;
              }
            }
}

// Worked values through a tier's block pass: 2 x 1 blocks of unsigned
// 16-bit samples round halves up and hold the top, signed ones round halves
// away from zero, float ones add in double before one rounding to single.
TEST(AreaBlockRow, WorkedValues) {
  std::vector<uint32_t> work(64);
  for (const AreaSummerTier& tier : kAreaSummerTiers) {
    const uint16_t u[8] = {1, 2, 65535, 65535, 7, 8, 0, 1};  // 1.5, 65535, 7.5, 0.5
    uint16_t uo[5] = {0, 0, 0, 0, 99};
    ResizeAreaAverageIntFactorWith(*tier.summers, SampleTypeU16, 1, u, uo, 16, 8, 8, 4, 1, 0, 0, 0, 0, 2, 1, 0.5, 1,
                                   work.data());
    EXPECT_EQ(uo[0], 2) << tier.name;
    EXPECT_EQ(uo[1], 65535) << tier.name;
    EXPECT_EQ(uo[2], 8) << tier.name;
    EXPECT_EQ(uo[3], 1) << tier.name;
    EXPECT_EQ(uo[4], 99) << tier.name;
    const int16_t s[8] = {-1, -2, -32768, -32768, 3, 4, -3, 2};  // -1.5, -32768, 3.5, -0.5
    int16_t so[4] = {};
    ResizeAreaAverageIntFactorWith(*tier.summers, SampleTypeS16, 1, s, so, 16, 8, 8, 4, 1, 0, 0, 0, 0, 2, 1, 0.5, 1,
                                   work.data());
    EXPECT_EQ(so[0], -2) << tier.name;
    EXPECT_EQ(so[1], -32768) << tier.name;
    EXPECT_EQ(so[2], 4) << tier.name;
    EXPECT_EQ(so[3], -1) << tier.name;
    // 1 + 2^-24 + 2^-24 is 1 + 2^-23 in double; single-precision adds
    // would lose both small terms.
    const float e = std::ldexp(1.0f, -24);
    const float f[12] = {1.0f, e, e, 0, 0, 0, -0.0f, -0.0f, -0.0f, 2, 2, 2};
    float fo[4] = {};
    ResizeAreaAverageIntFactorWith(*tier.summers, SampleTypeF32, 1, f, fo, 48, 16, 12, 4, 1, 0, 0, 0, 0, 3, 1, 1.0, 1,
                                   work.data());
    EXPECT_EQ(fo[0], 1.0f + 2 * e) << tier.name;
    EXPECT_EQ(fo[1], 0.0f) << tier.name;
    EXPECT_FALSE(std::signbit(fo[2])) << tier.name;  // the sum starts from +0
    EXPECT_EQ(fo[3], 6.0f) << tier.name;
  }
}
