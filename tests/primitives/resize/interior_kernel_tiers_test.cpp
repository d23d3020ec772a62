// Every slot of the tier-1 and tier-2 interior kernel tables against the same
// slot of tier 0 on the same random inputs: tier 1 equals tier 2 byte for
// byte; nearest and the integer linear kernels equal tier 0; the single-
// precision kernels stay within one of tier 0 for integer samples and within
// a few units in the last place for floats. Destinations, row buffers and the
// fourth element of three-of-four pixels keep their canaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "interior_kernel_case.h"

using namespace interior_test;

namespace {

std::string Describe(const Case& c) {
  return std::string(FamilyName(c.family)) + " type " + std::to_string(c.type) + " layout (" +
         std::to_string(c.layout.pixelStride) + ", " + std::to_string(c.layout.channels) +
         (c.layout.plane ? ", plane" : "") + ") " + std::to_string(c.dstW) + "x" + std::to_string(c.dstH) +
         " factors " + std::to_string(c.xFactor) + ", " + std::to_string(c.yFactor) + (c.bottomUp ? " bottom-up" : "") +
         " seed " + std::to_string(c.seed);
}

bool ExactAgainstTier0(const Case& c) {
  return c.family == Family::Nearest || (c.family == Family::Linear && c.type != SampleTypeF32);
}

// Float tolerance in units of the last place of the sample range: the
// Lagrange differences reach eight times the samples (P3 - 3 P2 + 3 P1 - P0).
double FloatUlps(const Case& c) { return c.family == Family::CubicByFactor ? 64 : 16; }

// Compares one tier's destination with tier 0's; returns the number of
// differing samples (all within tolerance, else a failure is recorded).
int CompareWithTier0(const Inputs& in, const Outputs& tier, const Outputs& ref) {
  const Case& c = in.Spec();
  const int32_t bytes = Bytes(c.type);
  const int32_t step = in.PixelStep();
  int differing = 0;
  int failures = 0;
  for (int32_t y = 0; y < c.dstH; ++y)
    for (int32_t x = 0; x < c.dstW; ++x)
      for (int32_t e = 0; e < step; ++e) {
        const ptrdiff_t i = (static_cast<ptrdiff_t>(y) * in.DstStep() + x * step + e) * bytes;
        const uint8_t* got = tier.dst.Data() + i;
        if (!in.Written(e)) {
          for (int32_t k = 0; k < bytes; ++k)
            if (got[k] != CanaryBytes::Canary(tier.dst.StorageIndex(i + k))) {
              ADD_FAILURE() << Describe(c) << ": element " << e << " of pixel (" << x << ", " << y << ") was written";
              return differing;
            }
          continue;
        }
        const double a = Inputs::Decode(got, c.type);
        const double b = Inputs::Decode(ref.dst.Data() + i, c.type);
        if (std::memcmp(got, ref.dst.Data() + i, bytes) == 0) continue;
        ++differing;
        bool ok;
        if (ExactAgainstTier0(c))
          ok = false;
        else if (c.type == SampleTypeF32)
          ok = std::fabs(a - b) <= FloatUlps(c) * FLT_EPSILON * std::max(1.0, std::fabs(b));
        else
          ok = std::fabs(a - b) <= 1;
        if (!ok && ++failures <= 3)
          ADD_FAILURE() << Describe(c) << ": pixel (" << x << ", " << y << ") element " << e << " is " << a
                        << ", tier 0 gives " << b;
      }
  return differing;
}

struct Totals {
  long samples = 0, differing = 0;
};

void CheckCase(const Case& c, Totals& totals) {
  Inputs in(c);
  Outputs t0(in), t1(in), t2(in);
  t0.Run(in, ResizeKernelTableT0);
  t1.Run(in, ResizeKernelTableT1);
  t2.Run(in, ResizeKernelTableT2);
  EXPECT_EQ(std::memcmp(t1.dst.Data(), t2.dst.Data(), t1.dst.Size()), 0) << Describe(c) << ": tier 1 and tier 2 differ";
  EXPECT_TRUE(t1.dst.GuardsIntact() && t2.dst.GuardsIntact()) << Describe(c) << ": write outside the destination";
  EXPECT_TRUE(t1.RowGuardsIntact(in)) << Describe(c) << ": write past a row buffer's filtered row";
  EXPECT_TRUE(t2.RowGuardsIntact(in)) << Describe(c) << ": write past a row buffer's filtered row (tier 2)";
  totals.differing += CompareWithTier0(in, t1, t0);
  totals.samples += static_cast<long>(c.dstW) * c.dstH * c.layout.channels;
}

const int32_t kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 16, 17, 31, 33, 45, 77};

void RunFamily(Family f, int casesPerLayout) {
  std::mt19937 rng(1234u + static_cast<uint32_t>(f));
  const int32_t types = ByFactor(f) ? 3 : 4;
  Totals totals;
  for (int32_t type = 0; type < types; ++type)
    for (const Layout& layout : kLayouts)
      for (int k = 0; k < casesPerLayout; ++k) {
        Case c{};
        c.family = f;
        c.type = type;
        c.layout = layout;
        c.dstW = kWidths[rng() % std::size(kWidths)];
        c.dstH = 1 + static_cast<int32_t>(rng() % 11);
        std::uniform_real_distribution<double> logFactor(-1.8, 1.8);
        c.xFactor = std::exp(logFactor(rng));
        c.yFactor = std::exp(logFactor(rng));
        c.bottomUp = (rng() & 1) != 0;
        c.seed = static_cast<uint32_t>(rng());
        c.cubicMode = static_cast<int32_t>(rng() % 4);
        c.weightMisalign = (rng() & 1) ? 2 : 0;
        c.availLeft = static_cast<int32_t>(rng() % 4);
        c.availTop = static_cast<int32_t>(rng() % 4);
        c.extraRight = static_cast<int32_t>(rng() % 5);
        c.extraBottom = static_cast<int32_t>(rng() % 5);
        CheckCase(c, totals);
        if (::testing::Test::HasFailure()) return;
      }
  std::printf("%s: %ld of %ld samples differ from tier 0 (within tolerance)\n", FamilyName(f), totals.differing,
              totals.samples);
}

TEST(ResizeInteriorTiers, NearestMatchesTier0) { RunFamily(Family::Nearest, 12); }
TEST(ResizeInteriorTiers, LinearMatchesTier0) { RunFamily(Family::Linear, 16); }
TEST(ResizeInteriorTiers, CubicWithinOneOfTier0) { RunFamily(Family::Cubic, 12); }
TEST(ResizeInteriorTiers, LagrangeByFactorWithinOneOfTier0) { RunFamily(Family::CubicByFactor, 12); }
TEST(ResizeInteriorTiers, Lanczos3WithinOneOfTier0) { RunFamily(Family::Lanczos3, 12); }
TEST(ResizeInteriorTiers, Lanczos3ByFactorWithinOneOfTier0) { RunFamily(Family::Lanczos3ByFactor, 16); }

// A float or S16 nearest copy moves bit patterns: NaN payloads, infinities
// and negative zeros arrive unchanged, and slot 3 is the unsigned 16-bit kernel.
TEST(ResizeInteriorTiers, NearestCopiesBitPatterns) {
  const uint32_t patterns[] = {0x7FC00001u, 0xFFBADBADu, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x00000001u};
  const int32_t offsets[] = {5, 0, 3, 1, 4, 2};
  const int32_t rowOffsets[] = {0};
  for (const ResizeKernelTable* t : {&ResizeKernelTableT1, &ResizeKernelTableT2}) {
    uint32_t out[6] = {};
    t->nearestCh1[SampleTypeF32](patterns, out, 6, 6, 1, rowOffsets, offsets);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out[x], patterns[offsets[x]]);
    EXPECT_EQ(t->nearestCh1[SampleTypeS16], t->nearestCh1[SampleTypeU16]);
    EXPECT_EQ(t->nearestCh3[SampleTypeS16], t->nearestCh3[SampleTypeU16]);
    EXPECT_EQ(t->nearestCh4[SampleTypeS16], t->nearestCh4[SampleTypeU16]);
    const int16_t s16[4] = {-32768, -1, 32767, 0};
    int16_t got[4] = {};
    const int32_t straight[] = {0, 1, 2, 3};
    t->nearestCh1[SampleTypeS16](s16, got, 4, 4, 1, rowOffsets, straight);
    EXPECT_EQ(std::memcmp(got, s16, sizeof s16), 0);
  }
}

}  // namespace

namespace {

// The weight-table cubic vertical passes round a tie to even where tier 0
// adds 0.5000001 and truncates: 2.5 gives 2 in tiers 1 and 2 and 3 in tier 0;
// 3.5 gives 4 everywhere.
TEST(ResizeInteriorTiers, CubicVerticalRoundsTiesToEven) {
  struct Tie {
    uint8_t upper, lower;
    uint8_t tiers12, tier0;
  };
  for (const Tie& t : {Tie{2, 3, 2, 3}, Tie{3, 4, 4, 4}, Tie{0, 1, 0, 1}}) {
    // A 4 x 4 plane; the tap pixel 1 of the only column is column 1.
    uint8_t src[16] = {};
    src[1 * 4 + 1] = t.upper;
    src[2 * 4 + 1] = t.lower;
    const int32_t rowOffsets[] = {4}, columnOffsets[] = {1};
    alignas(16) const float columnWeights[4] = {0, 1, 0, 0};
    const float rowWeights[4] = {0, 0.5f, 0.5f, 0};
    for (const ResizeKernelTable* table : {&ResizeKernelTableT0, &ResizeKernelTableT1, &ResizeKernelTableT2}) {
      alignas(16) float rows[4][8];
      uint8_t out = 0xEE;
      table->cubicPlane[SampleTypeU8](src, &out, 4, 1, 1, 1, rowOffsets, columnOffsets, rowWeights, columnWeights,
                                      rows[0], rows[1], rows[2], rows[3]);
      EXPECT_EQ(out, table == &ResizeKernelTableT0 ? t.tier0 : t.tiers12)
          << int(t.upper) << " and " << int(t.lower) << " blended half and half";
    }
  }
}

}  // namespace

namespace {

// The Lanczos-3 vertical passes add 0.500000119 in single precision: a sum of
// 1.49999988 (the largest float below 1.5) becomes 2.0 and gives 2, where
// tier 0's double sum gives 1; 1.49999976 gives 1 everywhere.
TEST(ResizeInteriorTiers, Lanczos3RoundsInSinglePrecision) {
  struct Sum {
    float value;
    uint8_t tiers12, tier0;
  };
  for (const Sum& s : {Sum{1.49999988f, 2, 1}, Sum{1.49999976f, 1, 1}}) {
    // A 6 x 6 plane of ones: the only column's centre tap carries the
    // value as its weight, the centre row weighs 1.
    uint8_t src[36];
    std::memset(src, 1, sizeof src);
    const int32_t rowOffsets[] = {2 * 6}, columnOffsets[] = {2};
    alignas(16) const float columnWeights[6] = {0, 0, s.value, 0, 0, 0};
    const float rowWeights[6] = {0, 0, 1, 0, 0, 0};
    for (const ResizeKernelTable* table : {&ResizeKernelTableT0, &ResizeKernelTableT1, &ResizeKernelTableT2}) {
      alignas(16) float rows[6][8];
      uint8_t out = 0xEE;
      table->lanczos3Plane[SampleTypeU8](src, &out, 6, 1, 1, 1, rowOffsets, columnOffsets, rowWeights, columnWeights,
                                         rows[0], rows[1], rows[2], rows[3], rows[4], rows[5]);
      EXPECT_EQ(out, table == &ResizeKernelTableT0 ? s.tier0 : s.tiers12) << s.value;
    }
  }
}

}  // namespace
