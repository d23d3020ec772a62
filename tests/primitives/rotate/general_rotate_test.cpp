// The interpolating rotation against a brute-force inverse-mapping reference:
// each destination pixel centre is mapped back into the source and tested
// against the region; covered pixels are interpolated independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/rotate/edge_blend.h"
#include "primitives/rotate/rotate_clip_rows.h"
#include "primitives/rotate/rotate_image.h"
#include "primitives/rotate/rotate_quadrangle.h"
#include "rotate_test_image.h"

using rotate_test::AllLayoutCodes;
using rotate_test::TestImage;

namespace {

// Runs rotations through RunRotateImage, RotateClipRows and the public entries, and holds each
// result against computed pixels, a second run or the destination's earlier bytes. The broad
// comparison goes through CheckAgainstReference: it runs one rotation, has Reference interpolate
// the source in double precision and lets WithinRounding judge the stored sample. With c and s the
// angle's cosine and sine, source (x, y) lands on (c x + s y + xShift, -s x + c y + yShift), and
// the reference applies the transpose to get back. Tests that expect a failure snapshot the
// destination first and demand the same bytes afterwards.
constexpr double Pi = 3.141592653589793;

// Lagrange basis through nodes -1, 0, 1, 2 in product form.
double LagrangeBasis(int k, double t) {
  // The index k runs from 0 to 3 and stands for node k - 1, so k = 1 is the sample at t = 0.
  double v = 1.0;
  // Skipping the factor of k's own node avoids a division by zero. At t = 0.5 the four weights
  // come to -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1; at t = 0 only k = 1 is nonzero,
  // so a whole position returns its sample unchanged.
  for (int j = -1; j <= 2; ++j)
    if (j != k - 1) v *= (t - j) / double(k - 1 - j);
  return v;
}

// Evaluates one source element at a fractional position, straight from the definition of each
// mode. Neighbours come from the whole source image, not just the region, so a covered pixel near
// the region's side may use samples beyond it.
struct Reference {
  TestImage& src;
  // Nearest, linear and cubic, in that order; the same number is passed to RunRotateImage as its
  // interpolation.
  int32_t mode;  // 1, 2, 4

  // Expects a position inside the image. Linear needs at least 2 columns and rows and cubic at
  // least 4, because std::clamp requires its low bound not to exceed its high one.
  double Value(double sx, double sy, int32_t e) const {
    const int32_t last = src.Width() - 1, lastRow = src.Height() - 1;
    // Halves go up: 2.5 takes sample 3. CheckAgainstReference leaves positions that close to a tie
    // out of the comparison.
    if (mode == 1) return src.Get(int32_t(std::floor(sx + 0.5)), int32_t(std::floor(sy + 0.5)), e);
    if (mode == 2) {
      // Stopping at last - 1 keeps ix + 1 inside the image. At sx = last the pair is (last - 1,
      // last) with fx = 1, which yields the last sample exactly.
      const int32_t ix = std::clamp(int32_t(std::floor(sx)), 0, last - 1);
      const int32_t iy = std::clamp(int32_t(std::floor(sy)), 0, lastRow - 1);
      const double fx = sx - ix, fy = sy - iy;
      const double top = src.Get(ix, iy, e) * (1 - fx) + src.Get(ix + 1, iy, e) * fx;
      const double bottom = src.Get(ix, iy + 1, e) * (1 - fx) + src.Get(ix + 1, iy + 1, e) * fx;
      return top * (1 - fy) + bottom * fy;
    }
    // The window of four slides inward at the borders instead of repeating edge samples. With 9
    // columns, sx = 7.5 asks for a start of 6 but gets 5.
    const int32_t x0 = std::clamp(int32_t(std::floor(sx)) - 1, 0, last - 3);
    const int32_t y0 = std::clamp(int32_t(std::floor(sy)) - 1, 0, lastRow - 3);
    // Measured from the window's second sample, so t lies in [0, 1) inside the image and leaves
    // that range where the window was moved: sx = 7.5 with x0 = 5 gives 1.5, and sx = 0.4 with x0
    // = 0 gives -0.6. The basis holds there too, as it is the same cubic through the same four
    // samples.
    const double t = sx - (x0 + 1), u = sy - (y0 + 1);
    double v = 0;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) v += LagrangeBasis(r, u) * LagrangeBasis(k, t) * src.Get(x0 + k, y0 + r, e);
    return v;
  }
};

// Largest difference the stored result may have from the exact value.
bool WithinRounding(int32_t type, int32_t mode, double got, double exact) {
  // Relative for large values and absolute below 1: an exact 200 allows 0.2, an exact 0 allows
  // 0.001.
  if (type == RotateSampleF32) return std::fabs(got - exact) <= 1e-3 * std::max(1.0, std::fabs(exact));
  const double top = type == RotateSampleU8 ? 255.0 : 65535.0;
  // Cubic weights can be negative, so the exact value may overshoot the sample range; the stored
  // one is expected to saturate at 0 or top.
  const double v = std::clamp(exact, 0.0, top);
  // The cubic tap position is a float: allow its rounding.
  const double slack = mode == 4 ? 0.02 * top / 255.0 : 1e-6;
  // Truncation can only lose, up to one unit, so the window lies below v. An exact 100.9 accepts
  // 100 but not 101.
  if (type == RotateSampleU16 && mode == 2) return got >= v - 1.0 - slack && got <= v + slack;  // truncated
  return std::fabs(got - v) <= 0.5 + slack;
}

// One source, region and destination rectangle. The region may reach past the source, as
// CheckAgainstReference clips it; the rectangle must fit the 30 x 28 destination made there.
struct Geometry {
  int32_t srcW, srcH;
  ImageRect roi;
  ImageRect rect;
  double dx, dy;  // where the region's centre lands, relative to the rectangle's centre
};

// Runs one rotation and checks every destination element; returns the
// number of covered pixels checked.
int CheckAgainstReference(int32_t layoutCode, int32_t mode, double angle, const Geometry& g, std::mt19937& rng) {
  const int32_t type = RotateTypeOf(layoutCode);
  TestImage src(layoutCode, g.srcW, g.srcH);
  const double maxValue = type == RotateSampleU16 ? 50000 : 200;
  src.FillRandomValues(rng, maxValue);
  TestImage dst(layoutCode, 30, 28);
  // The background lies above the maximum given for the source samples (below zero for F32), so a
  // pixel that should have been drawn but was skipped stands out.
  dst.FillValue(type == RotateSampleF32 ? -1000.0 : type == RotateSampleU8 ? 250 : 65000);
  TestImage old(dst);

  // A 20 x 20 region at the origin of an 11 x 9 source becomes 11 x 9, with its centre at (5, 4).
  const int32_t w = std::min(g.srcW - g.roi.x, g.roi.width), h = std::min(g.srcH - g.roi.y, g.roi.height);
  // The sides run through the outer pixel centres, hence the - 1: a region of w columns spans w -
  // 1 units.
  const double x0 = g.roi.x, x1 = g.roi.x + w - 1, y0 = g.roi.y, y1 = g.roi.y + h - 1;
  // Brings the angle into [0, 360), so -45 becomes 315. The second fmod is needed because the
  // first keeps the sign of its argument.
  const double theta = std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0) / 180.0 * Pi;
  const double c = std::cos(theta), s = std::sin(theta);
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double tx = g.rect.x + g.rect.width / 2.0 + g.dx, ty = g.rect.y + g.rect.height / 2.0 + g.dy;
  // Solves the forward map for the shifts that put the region's centre (cx, cy) on (tx, ty).
  const double X = tx - (c * cx + s * cy), Y = ty - (-s * cx + c * cy);

  const PrimitiveStatus status = RunRotateImage(src.Arg(), {g.srcW, g.srcH}, src.Step(), g.roi, dst.Arg(), dst.Step(),
                                                g.rect, layoutCode, angle, X, Y, mode);
  // AC4 has a fourth element that the rotation must leave alone, so it is neither compared here
  // nor put back below; the final snapshot then covers it.
  const int32_t computed = src.Layout() == RotateLayoutAC4 ? 3 : src.Channels();
  Reference ref{src, mode};
  int covered = 0;
  for (int32_t Yd = g.rect.y; Yd < g.rect.y + g.rect.height; ++Yd)
    for (int32_t Xd = g.rect.x; Xd < g.rect.x + g.rect.width; ++Xd) {
      // Inverse of the forward map: the shift is removed first, then the transposed matrix turns
      // the point back into source coordinates.
      const double sx = c * (Xd - X) - s * (Yd - Y), sy = s * (Xd - X) + c * (Yd - Y);
      // Signed distance to the nearest side of the region: positive inside, negative outside.
      const double margin = std::min({sx - x0, x1 - sx, sy - y0, y1 - sy});
      // Within 1e-9 of a side, or of a rounding tie in nearest mode, double rounding may decide
      // either way, so such a pixel is accepted whether drawn or not.
      const bool ambiguous =
          std::fabs(margin) < 1e-9 || (mode == 1 && (std::fabs(sx + 0.5 - std::round(sx + 0.5)) < 1e-9 ||
                                                     std::fabs(sy + 0.5 - std::round(sy + 0.5)) < 1e-9));
      if (!ambiguous && margin > 0) {
        ++covered;
        for (int32_t e = 0; e < computed; ++e) {
          const double got = dst.Get(Xd, Yd, e), want = ref.Value(sx, sy, e);
          EXPECT_TRUE(WithinRounding(type, mode, got, want))
              << "pixel (" << Xd << ", " << Yd << ") element " << e << " got " << got << " want " << want;
        }
      }
      // Must follow the comparison, since it overwrites the result. With the covered and ambiguous
      // pixels back at their old bytes, whatever still differs from the old image is a stray
      // write.
      if (ambiguous || margin > 0)
        for (int32_t e = 0; e < computed; ++e)
          std::memcpy(dst.ElementAddress(Xd, Yd, e), old.ElementAddress(Xd, Yd, e), dst.ElementBytes());
    }
  // Everything not covered (the rest of the rectangle, the rest of the
  // image, row padding, guards, AC4's fourth element) is as it was.
  EXPECT_TRUE(dst.Snapshot() == old.Snapshot());
  EXPECT_EQ(status, covered > 0 ? StatusOk : StatusNoOverlap);
  return covered;
}

}  // namespace

TEST(RotateGeneral, MatchesInverseMappingReference) {
  std::mt19937 rng(21);
  // The second entry aims the region's centre at (23.1, 7.3), near the rectangle's last column 25,
  // so part of the result is cut off. The 2 x 2 region spans a single unit square between four
  // pixel centres and covers very few pixels.
  const Geometry geometries[] = {
      {11, 9, {1, 1, 9, 7}, {2, 3, 24, 22}, 0.3, -0.2},
      {11, 9, {0, 0, 20, 20}, {2, 3, 24, 22}, 9.1, -6.7},  // region clipped by the source, result by the
                                                           // rectangle
      {7, 6, {4, 3, 3, 3}, {0, 0, 30, 28}, 0.0, 0.0},
      {5, 5, {2, 2, 2, 2}, {5, 5, 9, 8}, 0.01, 0.02},  // 2 x 2 region
  };
  // All four quadrants occur (-45 is 315), and no angle is a multiple of 90, which keeps these
  // runs away from the exact turns.
  const double angles[] = {30, 45, -45, 137.5, 200.25, 300.1, 359.9};
  int covered = 0;
  for (int32_t code = 0; code < 18; ++code)
    for (int32_t mode : {1, 2, 4})
      for (const auto& g : geometries)
        for (double angle : angles) {
          // The helper's messages name only pixel and element; the trace adds which of the 1512
          // combinations was running.
          SCOPED_TRACE(testing::Message()
                       << "layout " << code % 6 << " type " << rotate_test::TypeName(code / 6) << " mode " << mode
                       << " angle " << angle << " src " << g.srcW << "x" << g.srcH);
          covered += CheckAgainstReference(AllLayoutCodes(code), mode, angle, g, rng);
        }
  // Guards against passing with hardly anything compared: it asks for more than 6 checked pixels
  // per run on average.
  EXPECT_GT(covered, 10000);
}

// The samples 10 x + y are linear in both directions, so an interpolated value shows directly
// which source position it came from.
TEST(RotateGeneral, QuarterTurnWithFractionalShiftUsesTheExactMatrix) {
  // 90 degrees with xShift 0.5 interpolates with (0, 1, 0.5; -1, 0, yShift):
  // linear between two rows gives their mean.
  const int32_t code = MakeRotateLayoutCode(RotateLayoutC1, RotateSampleF32);
  TestImage src(code, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.Set(x, y, 0, 10 * x + y);
  TestImage dst(code, 6, 6);
  dst.FillValue(-1);
  ASSERT_EQ(RunRotateImage(src.Arg(), {4, 4}, src.Step(), {0, 0, 4, 4}, dst.Arg(), dst.Step(), {0, 0, 6, 6}, code, 90,
                           0.5, 3, 2),
            StatusOk);
  // Destination (X, Y) comes from source x = 3 - Y, y = X - 0.5.
  EXPECT_FLOAT_EQ(dst.Get(1, 0, 0), 30 + 0.5);
  EXPECT_FLOAT_EQ(dst.Get(3, 2, 0), 10 + 2.5);
  EXPECT_EQ(dst.Get(0, 0, 0), -1);  // y = -0.5 lies outside the region
}

TEST(RotateGeneral, WholeTurnIsTheIdentity) {
  // 720 degrees reduces to 0 and takes the interpolating path with the
  // identity matrix; linear reaches the last column through (w - 2, w - 1)
  // with fx = 1, cubic slides its window; all reproduce the image.
  std::mt19937 rng(4);
  for (int32_t code = 0; code < 18; ++code)
    for (int32_t mode : {1, 2, 4}) {
      const int32_t layoutCode = AllLayoutCodes(code);
      TestImage src(layoutCode, 9, 7), dst(layoutCode, 9, 7);
      src.FillRandomValues(rng, 255);
      // All border pixels map exactly onto the region's sides, so this also requires that the
      // sides count as covered.
      ASSERT_EQ(RunRotateImage(src.Arg(), {9, 7}, src.Step(), {0, 0, 9, 7}, dst.Arg(), dst.Step(), {0, 0, 9, 7},
                               layoutCode, 720, 0, 0, mode),
                StatusOk);
      const int32_t computed = src.Layout() == RotateLayoutAC4 ? 3 : src.Channels();
      // The tolerance of 1e-4 means equality for integer samples. U16 linear truncates, so even a
      // tiny shortfall in the weights would cost a whole unit and fail.
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
          for (int e = 0; e < computed; ++e)
            ASSERT_NEAR(dst.Get(x, y, e), src.Get(x, y, e), 1e-4)
                << code << " mode " << mode << " (" << x << ", " << y << ")";
    }
}

// Each size has one side of 3, too short for four taps. Reference cannot serve here, since last -
// 3 would be negative, so the linear run is the expected result.
TEST(RotateGeneral, CubicOnANarrowSourceRunsAsLinear) {
  std::mt19937 rng(8);
  for (ImageSize size : {ImageSize{3, 6}, ImageSize{6, 3}}) {
    const int32_t code = MakeRotateLayoutCode(RotateLayoutC3, RotateSampleU8);
    TestImage src(code, size.width, size.height);
    src.FillRandomValues(rng, 255);
    TestImage cubic(code, 12, 12), linear(code, 12, 12);
    for (auto* d : {&cubic, &linear})
      ASSERT_EQ(RunRotateImage(src.Arg(), size, src.Step(), {0, 0, size.width, size.height}, d->Arg(), d->Step(),
                               {0, 0, 12, 12}, code, 33, 6, 2, d == &cubic ? 4 : 2),
                StatusOk);
    EXPECT_TRUE(cubic.Snapshot() == linear.Snapshot());
  }
}

TEST(RotateGeneral, U16LinearTruncatesWhereU8Rounds) {
  // Samples 100 and 102 at fx 0.45 give 100.9: U16 keeps 100, U8 rounds to 101.
  for (int32_t type : {RotateSampleU8, RotateSampleU16}) {
    const int32_t code = MakeRotateLayoutCode(RotateLayoutC1, static_cast<RotateSampleType>(type));
    TestImage src(code, 4, 4);
    src.FillValue(0);
    // Equal rows leave the vertical weight without influence, so only fx shapes the result.
    for (int y = 0; y < 4; ++y) {
      src.Set(1, y, 0, 100);
      src.Set(2, y, 0, 102);
    }
    TestImage dst(code, 4, 4);
    dst.FillValue(0);
    // 360 reduces to 0: the identity matrix, the shift moving the sampling
    // point of destination column 1 to x = 1.45.
    ASSERT_EQ(RunRotateImage(src.Arg(), {4, 4}, src.Step(), {0, 0, 4, 4}, dst.Arg(), dst.Step(), {0, 0, 4, 4}, code,
                             360, -0.45, 0, 2),
              StatusOk);
    EXPECT_EQ(dst.Get(1, 1, 0), type == RotateSampleU8 ? 101 : 100) << rotate_test::TypeName(type);
  }
}

TEST(RotateGeneral, EdgeFlagRunsTheEdgePassAfterTheRows) {
  std::mt19937 rng(12);
  for (int32_t code :
       {MakeRotateLayoutCode(RotateLayoutC4, RotateSampleU8), MakeRotateLayoutCode(RotateLayoutP3, RotateSampleF32),
        MakeRotateLayoutCode(RotateLayoutAC4, RotateSampleU16)}) {
    TestImage src(code, 10, 8);
    src.FillRandomValues(rng, 200);
    TestImage blended(code, 20, 20), plain(code, 20, 20);
    blended.FillValue(7);
    plain.FillValue(7);
    // A true rotation, as 0.9 squared plus 0.4359 squared is 1. It puts the region's corners near
    // (3.2, 8.1), (11.3, 4.2), (6.3, 14.4) and (14.4, 10.5), all inside the rectangle.
    const double m[6] = {0.9, 0.43588989435406733, 3.2, -0.43588989435406733, 0.9, 8.1};
    const ImageRect roi{0, 0, 10, 8}, rect{1, 1, 18, 17};
    ASSERT_EQ(RotateClipRows(src.Arg(), 10, 8, src.Step(), roi, blended.Arg(), blended.Step(), rect, code, m,
                             int32_t(0x80000002u)),
              StatusOk);
    ASSERT_EQ(RotateClipRows(src.Arg(), 10, 8, src.Step(), roi, plain.Arg(), plain.Step(), rect, code, m, 2), StatusOk);
    // Must come before the pass by hand below. It proves that the flag changes pixels at all;
    // without it, a flag that did nothing could only be told apart by the last comparison.
    EXPECT_FALSE(blended.Snapshot() == plain.Snapshot());
    double corners[8];
    MapRectCorners(m, 0, 0, 9, 7, corners);
    // Corners are those of the outer pixel centres (0..9, 0..7). The rectangle goes in by its
    // inclusive bounds: columns 1 to 18 and rows 1 to 17.
    BlendRotatedEdges(plain.Arg(), plain.Step(), code, corners, 1, 1, 18, 17, 1);
    EXPECT_TRUE(blended.Snapshot() == plain.Snapshot());
  }
}

TEST(RotateGeneral, FailuresReturnTheirStatusAndWriteNothing) {
  const int32_t c3 = MakeRotateLayoutCode(RotateLayoutC3, RotateSampleU8);
  const int32_t p3 = MakeRotateLayoutCode(RotateLayoutP3, RotateSampleF32);
  const double rotation[6] = {0.8, 0.6, 2.0, -0.6, 0.8, 4.0};
  // Determinant 1 * 1 - 2 * 0.5 = 0, so no inverse exists.
  const double singular[6] = {1.0, 2.0, 0.0, 0.5, 1.0, 0.0};
  // The determinant is about -1e-11, not zero, yet the matrix is still expected to be refused.
  const double tiny[6] = {1e-201, 1.0, 0.0, 1e-11, 1e-201, 0.0};
  struct Case {
    const char* what;
    int32_t code;
    int nullPlane;  // -1 none, 0..2 source plane, 4..6 destination plane
    bool nullSrc;
    int32_t srcW, srcH;
    ImageRect roi, rect;
    const double* matrix;
    int32_t interpolation;
    PrimitiveStatus status;
  } cases[] = {
      {"null source", c3, -1, true, 8, 8, {0, 0, 8, 8}, {0, 0, 16, 16}, rotation, 2, StatusNullPointer},
      {"source width", c3, -1, false, 0, 8, {0, 0, 8, 8}, {0, 0, 16, 16}, rotation, 2, StatusBadSize},
      {"region height", c3, -1, false, 8, 8, {0, 0, 8, 0}, {0, 0, 16, 16}, rotation, 2, StatusBadSize},
      {"rectangle x", c3, -1, false, 8, 8, {0, 0, 8, 8}, {-1, 0, 16, 16}, rotation, 2, StatusBadSize},
      {"mode 3", c3, -1, false, 8, 8, {0, 0, 8, 8}, {0, 0, 16, 16}, rotation, 3, StatusBadInterpolation},
      {"fade flag", c3, -1, false, 8, 8, {0, 0, 8, 8}, {0, 0, 16, 16}, rotation, 0x40000002, StatusBadInterpolation},
      {"source plane", p3, 2, false, 8, 8, {0, 0, 8, 8}, {0, 0, 16, 16}, rotation, 2, StatusNullPointer},
      {"destination plane", p3, 4, false, 8, 8, {0, 0, 8, 8}, {0, 0, 16, 16}, rotation, 2, StatusNullPointer},
      {"singular", c3, -1, false, 8, 8, {0, 0, 8, 8}, {0, 0, 16, 16}, singular, 2, StatusBadTransform},
      {"near zero terms", c3, -1, false, 8, 8, {0, 0, 8, 8}, {0, 0, 16, 16}, tiny, 2, StatusBadTransform},
      {"region outside", c3, -1, false, 8, 8, {8, 0, 2, 2}, {0, 0, 16, 16}, rotation, 2, StatusRoiOutsideSource},
      {"one column", c3, -1, false, 8, 8, {7, 0, 5, 5}, {0, 0, 16, 16}, rotation, 4, StatusRegionTooSmall},
      {"one row", c3, -1, false, 8, 8, {0, 0, 5, 1}, {0, 0, 16, 16}, rotation, 1, StatusRegionTooSmall},
      {"no overlap", c3, -1, false, 8, 8, {0, 0, 8, 8}, {12, 12, 4, 4}, rotation, 2, StatusNoOverlap},
  };
  std::mt19937 rng(2);
  for (const auto& c : cases) {
    TestImage src(c.code, 8, 8), dst(c.code, 16, 16);
    src.FillRandomValues(rng, 200);
    auto before = dst.Snapshot();
    void* srcPlanes[4] = {};
    void* dstPlanes[4] = {};
    const void* srcArg = c.nullSrc ? nullptr : src.Arg();
    void* dstArg = dst.Arg();
    // The pointers are copied so that one can be cleared without harming the images: 2 clears the
    // third source plane, 4 the first destination plane.
    if (c.nullPlane >= 0) {
      std::memcpy(srcPlanes, src.Planes(), 3 * sizeof(void*));
      std::memcpy(dstPlanes, dst.Planes(), 3 * sizeof(void*));
      (c.nullPlane < 4 ? srcPlanes[c.nullPlane] : dstPlanes[c.nullPlane - 4]) = nullptr;
      srcArg = srcPlanes;
      dstArg = dstPlanes;
    }
    EXPECT_EQ(RotateClipRows(srcArg, c.srcW, c.srcH, src.Step(), c.roi, dstArg, dst.Step(), c.rect, c.code, c.matrix,
                             c.interpolation),
              c.status)
        << c.what;
    EXPECT_TRUE(dst.Unchanged(before)) << c.what;
  }
}

TEST(RotateGeneral, PublicEntriesRotateThroughTheirTables) {
  // One-, three- and four-byte pixels, +90 and -90 with whole shifts (the
  // system's own use) and an interpolated angle.
  std::mt19937 rng(6);
  for (int channels : {1, 3, 4}) {
    const int32_t code = MakeRotateLayoutCode(channels == 1   ? RotateLayoutC1
                                              : channels == 3 ? RotateLayoutC3
                                                              : RotateLayoutC4,
                                              RotateSampleU8);
    TestImage src(code, 6, 4);
    src.FillRandomBytes(rng);
    // With shifts 3 and 6, +90 lands on columns 3 to 6 and rows 1 to 6, all inside; -90 lands on
    // columns 0 to 3 and rows 6 to 11, so the 10-row destination clips it.
    for (double angle : {90.0, -90.0, 25.0}) {
      TestImage viaEntry(code, 10, 10), viaDriver(code, 10, 10);
      auto entry = channels == 1 ? RotateImage8 : channels == 3 ? RotateImage24 : RotateImage32;
      const PrimitiveStatus a =
          entry(static_cast<const uint8_t*>(src.Arg()), {6, 4}, src.Step(), {0, 0, 6, 4},
                static_cast<uint8_t*>(viaEntry.Arg()), viaEntry.Step(), {0, 0, 10, 10}, angle, 3, 6, 1);
      const PrimitiveStatus b = RunRotateImage(src.Arg(), {6, 4}, src.Step(), {0, 0, 6, 4}, viaDriver.Arg(),
                                               viaDriver.Step(), {0, 0, 10, 10}, code, angle, 3, 6, 1);
      EXPECT_EQ(a, StatusOk);
      EXPECT_EQ(a, b);
      EXPECT_TRUE(viaEntry.Snapshot() == viaDriver.Snapshot()) << channels << " " << angle;
    }
  }
}

namespace {

// Fails whatever size is asked for; installed through AllocHook by the test below.
void* FailingAlloc(size_t) { return nullptr; }

}  // namespace

TEST(RotateGeneral, SpanTableAllocationFailureReportsNoMemory) {
  // Out of memory is an error, not "nothing to draw".
  const int32_t code = MakeRotateLayoutCode(RotateLayoutC4, RotateSampleU8);
  TestImage src(code, 8, 8), dst(code, 16, 16);
  std::mt19937 rng(3);
  src.FillRandomValues(rng, 255);
  auto before = dst.Snapshot();
  // AllocHook is global: it is swapped only around the one call and restored before the checks, so
  // that nothing after it runs with failing allocations.
  void* (*saved)(size_t) = AllocHook;
  AllocHook = FailingAlloc;
  const PrimitiveStatus status = RunRotateImage(src.Arg(), {8, 8}, src.Step(), {0, 0, 8, 8}, dst.Arg(), dst.Step(),
                                                {0, 0, 16, 16}, code, 30, 4, 2, 2);
  AllocHook = saved;
  EXPECT_EQ(status, StatusNoMemory);
  EXPECT_TRUE(dst.Unchanged(before));
}

TEST(RotateGeneral, NonFiniteAnglesAndShiftsWriteNothing) {
  // No result is defined for them; they must fail without touching memory.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const int32_t code = MakeRotateLayoutCode(RotateLayoutC4, RotateSampleU8);
  TestImage src(code, 8, 8), dst(code, 16, 16);
  std::mt19937 rng(10);
  src.FillRandomValues(rng, 255);
  auto before = dst.Snapshot();
  // Angle, xShift, yShift. The 90 with an infinite shift tries a quarter turn, too. Keep 1e300
  // last: it draws into dst, after which the snapshot in before no longer matches.
  const double cases[][3] = {{nan, 4, 4}, {inf, 4, 4}, {30, nan, 4}, {30, 4, -inf}, {90, inf, 4}, {1e300, 4, 4}};
  for (const auto& c : cases) {
    const PrimitiveStatus status = RunRotateImage(src.Arg(), {8, 8}, src.Step(), {0, 0, 8, 8}, dst.Arg(), dst.Step(),
                                                  {0, 0, 16, 16}, code, c[0], c[1], c[2], 2);
    if (c[0] == 1e300) {
      // A huge but finite angle still rotates by some angle.
      EXPECT_EQ(status, StatusOk);
      continue;
    }
    // Only failure is required; which status reports it is left open.
    EXPECT_NE(status, StatusOk) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_TRUE(dst.Unchanged(before));
  }
  EXPECT_TRUE(dst.GuardsIntact());
}
