/*
 * Compares generated resize weights with kernels evaluated in double precision. A generator turns
 * an array of fractional positions into consecutive groups of weights, four per fraction for the
 * cubics and six for Lanczos. A table of cases drives the cubics through a shared sweep of
 * fractions, while separate tests pin fractions 0 and 0.5, empty input and the lookup table. The
 * local Lanczos function is the reference for both that table and the generated weights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "primitives/resize/kernels/resize_weights.h"
#include "resize_reference.h"

namespace {

// At 0 the quotient would be 0/0, so its limit 1 is returned directly.
double Lanczos3(double x) {
  if (x == 0) return 1;
  if (std::fabs(x) >= 3) return 0;
  double px = M_PI * x;
  return std::sin(px) / px * (std::sin(px / 3) / (px / 3));
}

using Maker = void (*)(const float*, int32_t, float*);

// A negative b is a marker that sends the comparison to the Lagrange reference; otherwise b and c
// are the coefficients handed to BcCubic.
struct CubicCase {
  const char* name;
  Maker make;
  double b, c;  // b < 0: Lagrange
};

const CubicCase kCubics[] = {
    {"Lagrange", MakeLagrangeCubicWeights, -1, 0},
    {"BSpline", MakeBSplineCubicWeights, 1, 0},
    {"CatmullRom", MakeCatmullRomWeights, 0, 0.5},
    {"B05C03", MakeCubicB05C03Weights, 0.5, 0.3},
};

// Multiples of 1/64 are exact in float, 0.1 and 0.7 are not, and 0.999999 sits just below the next
// sample.
std::vector<float> Fractions() {
  std::vector<float> f;
  for (int i = 0; i < 64; ++i) f.push_back(static_cast<float>(i / 64.0));
  f.push_back(0.999999f);
  f.push_back(0.1f);
  f.push_back(0.7f);
  return f;
}

}  // namespace

TEST(ResizeWeights, CubicGeneratorsMatchTheClosedForms) {
  std::vector<float> f = Fractions();
  for (const CubicCase& k : kCubics) {
    std::vector<float> w(4 * f.size());
    k.make(f.data(), static_cast<int32_t>(f.size()), w.data());
    for (size_t i = 0; i < f.size(); ++i) {
      double sum = 0;
      for (int tap = 0; tap < 4; ++tap) {
        // The taps lie at -1, 0, 1 and 2 from the base sample: f = 0.25 gives distances -1.25,
        // -0.25, 0.75 and 1.75.
        double x = (tap - 1) - static_cast<double>(f[i]);
        double exact = k.b < 0 ? resize_reference::LagrangeTap(tap, f[i]) : resize_reference::BcCubic(k.b, k.c, x);
        EXPECT_NEAR(w[4 * i + tap], exact, 3e-7) << k.name << " f=" << f[i] << " tap " << tap;
        sum += w[4 * i + tap];
      }
      EXPECT_NEAR(sum, 1.0, 1e-6) << k.name;
    }
  }
}

TEST(ResizeWeights, CubicWeightsAtFractionZeroAndHalf) {
  const float zero = 0.0f, half = 0.5f;
  float w[4];
  MakeLagrangeCubicWeights(&zero, 1, w);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(w[1], 1.0f);
  EXPECT_EQ(w[2], 0.0f);
  EXPECT_EQ(w[3], 0.0f);
  MakeCatmullRomWeights(&zero, 1, w);
  EXPECT_EQ(w[1], 1.0f);
  EXPECT_EQ(w[3], 0.0f);
  MakeBSplineCubicWeights(&zero, 1, w);
  EXPECT_NEAR(w[0], 1.0 / 6, 1e-7);
  EXPECT_NEAR(w[1], 2.0 / 3, 1e-7);
  EXPECT_NEAR(w[2], 1.0 / 6, 1e-7);
  EXPECT_EQ(w[3], 0.0f);  // distance exactly 2
  MakeCubicB05C03Weights(&zero, 1, w);
  EXPECT_NEAR(w[0], 1.0 / 12, 1e-7);
  EXPECT_NEAR(w[1], 5.0 / 6, 1e-7);
  for (const CubicCase& k : kCubics) {
    // At 0.5 the distances are 1.5, 0.5, 0.5 and 1.5, so mirrored taps must agree bit for bit.
    k.make(&half, 1, w);
    EXPECT_EQ(w[0], w[3]) << k.name;
    EXPECT_EQ(w[1], w[2]) << k.name;
  }
}

TEST(ResizeWeights, GeneratorsWriteNothingForNoCoordinates) {
  // The sevens are sentinels: a count of 0 or below must leave all of them in place.
  float w[6] = {7, 7, 7, 7, 7, 7};
  const float f = 0.5f;
  MakeLanczos3Weights(&f, 0, w);
  MakeCatmullRomWeights(&f, -1, w);
  for (float v : w) EXPECT_EQ(v, 7.0f);
}

TEST(ResizeWeights, Lanczos3TableIsSincTimesSincThird) {
  // Whole distances must hold exact zeros. The sine of a multiple of pi leaves a tiny residue in
  // double, so these entries are compared with literals and not with Lanczos3().
  EXPECT_EQ(Lanczos3Table[0], 1.0f);
  EXPECT_EQ(Lanczos3Table[100], 0.0f);
  EXPECT_EQ(Lanczos3Table[200], 0.0f);
  EXPECT_EQ(Lanczos3Table[300], 0.0f);
  EXPECT_EQ(Lanczos3Table[301], 0.0f);
  for (int k = 1; k < 300; ++k) EXPECT_NEAR(Lanczos3Table[k], Lanczos3(k / 100.0), 9e-8) << k;
}

TEST(ResizeWeights, Lanczos3WeightsAreNormalisedSamplesOfTheKernel) {
  std::vector<float> f = Fractions();
  std::vector<float> w(6 * f.size());
  MakeLanczos3Weights(f.data(), static_cast<int32_t>(f.size()), w.data());
  for (size_t i = 0; i < f.size(); ++i) {
    double exact[6], sum = 0, got = 0;
    for (int t = 0; t < 6; ++t) {
      exact[t] = Lanczos3((t - 2) - static_cast<double>(f[i]));
      sum += exact[t];
      got += w[6 * i + t];
    }
    EXPECT_NEAR(got, 1.0, 1e-6);
    // Raw Lanczos samples do not add up to exactly 1, so the reference is divided by its own sum
    // before the comparison.
    for (int t = 0; t < 6; ++t) EXPECT_NEAR(w[6 * i + t], exact[t] / sum, 2e-4) << "f=" << f[i] << " tap " << t;
  }
  const float zero = 0.0f;
  float w0[6];
  MakeLanczos3Weights(&zero, 1, w0);
  const float expected[6] = {0, 0, 1, 0, 0, 0};
  for (int t = 0; t < 6; ++t) EXPECT_EQ(w0[t], expected[t]);
}
