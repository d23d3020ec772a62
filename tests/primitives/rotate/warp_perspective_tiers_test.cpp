// Perspective coordinate rows of every vector tier: the pairwise reciprocal
// and the running sums written out in scalar doubles, and the worked rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "primitives/tiers/rotate/warp_perspective_tiers.h"

namespace {

using WarpFn = void (*)(float*, int32_t, double, double, double, double, double, double);
// Both tests run over this whole list with the same expected values, so a tier may not differ from
// another even in the last bit.
const WarpFn Tiers[] = {WarpPerspectiveCoords_T1, WarpPerspectiveCoords_T2, WarpPerspectiveCoords_T3,
                        WarpPerspectiveCoords_T4, WarpPerspectiveCoords_T5};

// The result holds two rows back to back: x in out[0..count-1], y from out[count]. Even and odd
// columns keep their own running sums, each advanced by twice the step, so rounding builds up
// along each of them as it would not with d0 + k * ds.
std::vector<float> Model(int32_t count, double d0, double ds, double x0, double xs, double y0, double ys) {
  std::vector<float> out(2 * count);
  double de = d0, dd = d0 + ds, xe = x0, xo = x0 + xs, ye = y0, yo = y0 + ys;
  int32_t k = 0;
  for (; k + 1 < count; k += 2) {
    // One division serves two columns: r * dd is 1 / de and r * de is 1 / dd. A zero in either
    // therefore reaches both columns.
    const double r = 1.0 / (de * dd), qe = r * dd, qo = r * de;
    out[k] = float(qe * xe), out[k + 1] = float(qo * xo);
    out[count + k] = float(qe * ye), out[count + k + 1] = float(qo * yo);
    de += ds + ds, dd += ds + ds, xe += xs + xs, xo += xs + xs, ye += ys + ys, yo += ys + ys;
  }
  // With an odd count the last column has no partner and takes a plain reciprocal.
  if (k < count) {
    const double q = 1.0 / de;
    out[k] = float(q * xe), out[count + k] = float(q * ye);
  }
  return out;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  // Any NaN matches any NaN, and 0 equals -0.
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  return true;
}

TEST(RotateTierWarpPerspective, MatchesThePairwiseModel) {
  for (int32_t count : {1, 2, 5, 64, 65})
    for (WarpFn run : Tiers) {
      // Two extra floats behind the rows must keep -7, which shows a write past the end.
      std::vector<float> out(2 * count + 2, -7.0f);
      run(out.data(), count, 1.7, 0.013, -3.25, 1.1, 40.5, -0.3);
      EXPECT_EQ(out[2 * count], -7.0f);
      EXPECT_EQ(out[2 * count + 1], -7.0f);
      out.resize(2 * count);
      EXPECT_TRUE(SameBits(out, Model(count, 1.7, 0.013, -3.25, 1.1, 40.5, -0.3))) << count;
    }
}

TEST(RotateTierWarpPerspective, WorkedRows) {
  const float inf = std::numeric_limits<float>::infinity();
  for (WarpFn run : Tiers) {
    float a[8];
    // Denominators are 0, 1, 2, 3 and x is 5, 6, 7, 8. In the first pair r is infinite: column 0
    // gets inf * 1, column 1 gets inf * 0, which is NaN although 6 / 1 is finite.
    run(a, 4, 0, 1, 5, 1, 7, 1);
    EXPECT_EQ(a[0], inf);
    EXPECT_EQ(a[4], inf);
    EXPECT_TRUE(std::isnan(a[1]) && std::isnan(a[5]));
    EXPECT_EQ(a[2], 3.5f);
    EXPECT_EQ(a[3], float(8.0 / 3.0));
    EXPECT_EQ(a[6], 4.5f);
    EXPECT_EQ(a[7], float(10.0 / 3.0));
    float b[6];
    // Denominators are -2, -1, 0. The zero falls on the unpaired last column, so 1 / 0 * 7 gives
    // infinity and no neighbour turns into NaN.
    run(b, 3, -2, 1, 5, 1, 0, 0);
    EXPECT_EQ(b[0], -2.5f);
    EXPECT_EQ(b[1], -6.0f);
    EXPECT_EQ(b[2], inf);
    float untouched = 3.0f;
    run(&untouched, 0, 1, 0, 1, 0, 1, 0);
    EXPECT_EQ(untouched, 3.0f);
  }
}

}  // namespace
