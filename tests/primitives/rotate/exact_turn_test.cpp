// Exact quarter and half turns against a naive per-pixel reference.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "primitives/rotate/half_turn.h"
#include "primitives/rotate/quarter_turn.h"
#include "primitives/rotate/rotate_image.h"
#include "rotate_test_image.h"

using rotate_test::AllLayoutCodes;
using rotate_test::TestImage;

namespace {

// Where source pixel (x, y) lands for a whole turn with whole shifts.
void MapExact(int angle, int64_t X, int64_t Y, int64_t x, int64_t y, int64_t* dx, int64_t* dy) {
  // With y growing downwards, 90 turns counter-clockwise: for X = 0 and Y = 2, source (2, 0) lands
  // at (0, 0). Angles other than 90 and 180 take the 270 formula, so the angle must already be
  // reduced to one of the three.
  if (angle == 90)
    *dx = y + X, *dy = Y - x;
  else if (angle == 180)
    *dx = X - x, *dy = Y - y;
  else
    *dx = X - y, *dy = x + Y;
}

// The destination as a naive per-pixel copy would leave it.
TestImage NaiveTurn(TestImage& src, ImageRect roi, TestImage& dst, ImageRect rect, int angle, int X, int Y) {
  // Starts from the destination's present contents, so pixels the turn must not touch are compared
  // as well. It therefore has to run before the call under test changes dst.
  TestImage expected(dst);
  // Clips the region to the source: a region of width 50 at x = 2 in a 40-pixel source leaves 38
  // columns.
  const int32_t w = std::min(src.Width() - roi.x, roi.width), h = std::min(src.Height() - roi.y, roi.height);
  // AC4 has a fourth element that a turn leaves alone, so only three are copied and the
  // destination's own fourth stays in the expectation.
  const int32_t copied = src.Layout() == RotateLayoutAC4 ? 3 : src.Channels();
  for (int32_t y = roi.y; y < roi.y + h; ++y)
    for (int32_t x = roi.x; x < roi.x + w; ++x) {
      int64_t dx, dy;
      MapExact(angle, X, Y, x, y, &dx, &dy);
      // The rectangle excludes its right and bottom ends. Pixels that fall outside are dropped one
      // by one, which the strip routines have to match by clipping whole rows and columns.
      if (dx < rect.x || dx >= rect.x + rect.width || dy < rect.y || dy >= rect.y + rect.height) continue;
      for (int32_t e = 0; e < copied; ++e)
        std::memcpy(expected.ElementAddress(int32_t(dx), int32_t(dy), e), src.ElementAddress(x, y, e),
                    src.ElementBytes());
    }
  return expected;
}

// X and Y are not the shifts passed to the call. They are offsets from the position where the
// turned region would start at the rectangle's corner, and the test adds them to the shift it
// works out for each angle.
struct ExactCase {
  int32_t srcW, srcH;
  ImageRect roi;
  ImageRect rect;
  int X, Y;
};

}  // namespace

TEST(RotateExactTurn, MatchesNaiveCopyForEveryLayoutAndType) {
  std::mt19937 rng(7);
  // Widths around the strip widths (16 and 32 destination columns), regions
  // clipped by the source and by the destination rectangle.
  const ExactCase cases[] = {
      {3, 2, {0, 0, 3, 2}, {0, 0, 8, 8}, 0, 0},        {15, 33, {0, 0, 15, 33}, {0, 0, 40, 40}, 0, 0},
      {16, 32, {0, 0, 16, 32}, {0, 0, 40, 40}, 0, 0},  {17, 33, {0, 0, 17, 33}, {0, 0, 40, 40}, 1, 2},
      {40, 65, {2, 1, 50, 70}, {1, 2, 70, 45}, -3, 4}, {40, 65, {5, 3, 20, 30}, {4, 6, 12, 9}, -2, -5},
      {66, 70, {1, 0, 65, 70}, {3, 1, 66, 70}, 0, 0},
  };
  // The 18 numbers are six layouts times three sample types: the remainder by 6 gives the layout
  // and the quotient the type, as the trace message below splits them.
  for (int32_t code = 0; code < 18; ++code) {
    const int32_t layoutCode = AllLayoutCodes(code);
    for (const auto& c : cases)
      for (int angle : {90, 180, 270}) {
        TestImage src(layoutCode, c.srcW, c.srcH);
        src.FillRandomBytes(rng);
        TestImage dst(layoutCode, 80, 80);
        // Random destination bytes make a stray write visible, whether it hits a pixel outside the
        // rectangle, row padding or the fourth AC4 element.
        dst.FillRandomBytes(rng);
        // Place the turned region at the rectangle's origin, moved by
        // (c.X, c.Y) so that some cases are clipped on the left or top.
        const int x0 = c.roi.x, y0 = c.roi.y;
        // Last source column and row of the clipped region, both inclusive. A 40-pixel source with
        // a region of width 50 at x = 2 gives x1 = 39.
        const int x1 = x0 + std::min(c.srcW - x0, c.roi.width) - 1;
        const int y1 = y0 + std::min(c.srcH - y0, c.roi.height) - 1;
        int X, Y;
        // Each shift puts the smallest turned coordinate on the rectangle's corner. At 90 degrees
        // the row is Y - x, smallest at x1, so Y = rect.y + x1 and the top row falls on rect.y.
        // With c.X = -3 the first three columns then lie left of the rectangle and are clipped.
        if (angle == 90)
          X = c.rect.x - y0 + c.X, Y = c.rect.y + x1 + c.Y;
        else if (angle == 180)
          X = c.rect.x + x1 + c.X, Y = c.rect.y + y1 + c.Y;
        else
          X = c.rect.x + y1 + c.X, Y = c.rect.y - x0 + c.Y;
        TestImage expected = NaiveTurn(src, c.roi, dst, c.rect, angle, X, Y);
        const PrimitiveStatus status = RunRotateImage(src.Arg(), {c.srcW, c.srcH}, src.Step(), c.roi, dst.Arg(),
                                                      dst.Step(), c.rect, layoutCode, angle, X, Y, 1);
        SCOPED_TRACE(testing::Message() << "layout " << (code % 6) << " type " << rotate_test::TypeName(code / 6)
                                        << " angle " << angle << " src " << c.srcW << "x" << c.srcH);
        ASSERT_EQ(status, StatusOk);
        EXPECT_TRUE(dst.Snapshot() == expected.Snapshot());
      }
  }
}

TEST(RotateExactTurn, ThreeByTwoExample) {
  // The picture is abc over def. The shifts are the source's last column or row index, 2 and 1,
  // where the mapping subtracts a coordinate, and 0 where it does not.
  TestImage src(MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU8), 3, 2);
  const uint8_t values[2][3] = {{'a', 'b', 'c'}, {'d', 'e', 'f'}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.Set(x, y, 0, values[y][x]);
  struct {
    int angle, X, Y, rows, cols;
    // The turned picture read row by row: "cfbead" with two columns is cf, be, ad.
    const char* expected;
  } cases[] = {
      {90, 0, 2, 3, 2, "cfbead"},
      {270, 1, 0, 3, 2, "daebfc"},
      {180, 2, 1, 2, 3, "fedcba"},
  };
  for (const auto& c : cases) {
    TestImage dst(src.Layout(), 4, 4);
    dst.FillValue('.');
    ASSERT_EQ(RunRotateImage(src.Arg(), {3, 2}, src.Step(), {0, 0, 3, 2}, dst.Arg(), dst.Step(), {0, 0, 4, 4}, 0,
                             c.angle, c.X, c.Y, 1),
              StatusOk);
    std::string got;
    // Reads only the area the turned picture covers, which is 2 x 3 for the quarter turns and 3 x
    // 2 for the half turn.
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < c.cols; ++x) got += char(dst.Get(x, y, 0));
    EXPECT_EQ(got, c.expected) << c.angle;
  }
}

TEST(RotateExactTurn, FourQuarterTurnsGiveTheIdentity) {
  std::mt19937 rng(11);
  for (int32_t code = 0; code < 18; ++code) {
    const int32_t layoutCode = AllLayoutCodes(code);
    for (int angle : {90, -90}) {
      // 37 is one full strip of 32 columns and a rest of 5, so both paths take part in each turn.
      const int32_t n = 37;
      TestImage a(layoutCode, n, n), b(layoutCode, n, n);
      a.FillRandomBytes(rng);
      // For AC4 this comparison holds because the turns never write the fourth element, so a keeps
      // its own throughout.
      TestImage original(a);
      // A square turned about its centre maps onto itself: +90 needs
      // Y = n - 1, -90 needs X = n - 1.
      const int X = angle == 90 ? 0 : n - 1, Y = angle == 90 ? n - 1 : 0;
      for (int turn = 0; turn < 4; ++turn) {
        // The images swap roles each turn, since source and destination are separate. After an
        // even number of turns the result is back in a, where it can be compared with the
        // original.
        TestImage& from = turn % 2 ? b : a;
        TestImage& to = turn % 2 ? a : b;
        ASSERT_EQ(RunRotateImage(from.Arg(), {n, n}, from.Step(), {0, 0, n, n}, to.Arg(), to.Step(), {0, 0, n, n},
                                 layoutCode, angle, X, Y, 1),
                  StatusOk);
      }
      EXPECT_TRUE(a.Snapshot() == original.Snapshot()) << "layout code " << layoutCode;
    }
  }
}

TEST(RotateExactTurn, HalfTurnIsAMirrorOnBothAxes) {
  std::mt19937 rng(5);
  // Two different odd sizes, so mixing up width and height shows, and the centre pixel has to map
  // onto itself.
  const int32_t w = 21, h = 13;
  for (int32_t code = 0; code < 18; ++code) {
    const int32_t layoutCode = AllLayoutCodes(code);
    TestImage src(layoutCode, w, h), dst(layoutCode, w, h);
    src.FillRandomBytes(rng);
    dst.FillRandomBytes(rng);
    // The expectation is built without MapExact, so an error in that helper cannot hide one in the
    // half turn.
    TestImage mirrored(dst);
    const int32_t copied = src.Layout() == RotateLayoutAC4 ? 3 : src.Channels();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t e = 0; e < copied; ++e)
          std::memcpy(mirrored.ElementAddress(w - 1 - x, h - 1 - y, e), src.ElementAddress(x, y, e),
                      src.ElementBytes());
    // Shifts of w - 1 and h - 1 keep the picture in place: (0, 0) goes to (20, 12) and (20, 12) to
    // (0, 0).
    ASSERT_EQ(RunRotateImage(src.Arg(), {w, h}, src.Step(), {0, 0, w, h}, dst.Arg(), dst.Step(), {0, 0, w, h},
                             layoutCode, 180, w - 1, h - 1, 1),
              StatusOk);
    EXPECT_TRUE(dst.Snapshot() == mirrored.Snapshot()) << "layout code " << layoutCode;
  }
}

TEST(RotateExactTurn, AnglesReduceToTheirQuarterTurn) {
  // A 4 x 2 region turned by 90 degrees with yShift 3 lands in columns 0..1,
  // rows 0..3: source (3, 0) at (0, 0), source (0, 1) at (1, 3).
  TestImage src(MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU8), 4, 2);
  // Gives 1 to 4 in the first row and 11 to 14 in the second. All differ and none is 0, so a pixel
  // that was not written cannot pass for a copied one.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.Set(x, y, 0, 10 * y + x + 1);
  struct {
    double angle;
    bool ninety;
  } cases[] = {{90, true}, {-270, true}, {450, true}, {-90, false}, {270, false}};
  // -270 and 450 are both 90 after a full turn is added or taken off, and -90 is 270.
  for (const auto& c : cases) {
    TestImage dst(src.Layout(), 6, 6);
    dst.FillValue(0);
    // A quarter turn needs one shift to stay in positive coordinates: Y = width - 1 = 3 for 90 and
    // X = height - 1 = 1 for 270.
    const double X = c.ninety ? 0 : 1, Y = c.ninety ? 3 : 0;
    ASSERT_EQ(RunRotateImage(src.Arg(), {4, 2}, src.Step(), {0, 0, 4, 2}, dst.Arg(), dst.Step(), {0, 0, 6, 6}, 0,
                             c.angle, X, Y, 1),
              StatusOk);
    if (c.ninety) {
      EXPECT_EQ(dst.Get(0, 0, 0), 4) << c.angle;
      EXPECT_EQ(dst.Get(1, 3, 0), 11) << c.angle;
    } else {
      // 270: (x, y) -> (X - y, x + Y): source (0, 1) at (0, 0), (3, 0) at (1, 3).
      EXPECT_EQ(dst.Get(0, 0, 0), 11) << c.angle;
      EXPECT_EQ(dst.Get(1, 3, 0), 4) << c.angle;
    }
  }
}

TEST(RotateExactTurn, RegionPartlyAboveTheRectangleWritesOnlyTheRowsInside) {
  // With yShift 0 the 4 x 2 region lands at rows -3..0: only row 0
  // (source column 0) is written.
  TestImage src(MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU8), 4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.Set(x, y, 0, 10 * y + x + 1);
  TestImage dst(src.Layout(), 4, 4);
  dst.FillValue(0);
  // A partly covered rectangle still returns StatusOk. Only a region that lands wholly outside is
  // reported, as the -20, -20 case in FailuresWriteNothing shows.
  ASSERT_EQ(
      RunRotateImage(src.Arg(), {4, 2}, src.Step(), {0, 0, 4, 2}, dst.Arg(), dst.Step(), {0, 0, 4, 4}, 0, 90, 0, 0, 1),
      StatusOk);
  EXPECT_EQ(dst.Get(0, 0, 0), 1);
  EXPECT_EQ(dst.Get(1, 0, 0), 11);
  for (int y = 1; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(x, y, 0), 0);
}

TEST(RotateExactTurn, IgnoresTheInterpolationValue) {
  TestImage src(MakeRotateLayoutCode(RotateLayoutC4, RotateSampleU8), 5, 4);
  std::mt19937 rng(3);
  src.FillRandomBytes(rng);
  // Interpolation 3 and values with bit 31 or bit 30 set have to be accepted with a whole turn and
  // give the same bytes as interpolation 1. The cast gives the list one element type, as the first
  // constant does not fit a signed int.
  for (int32_t interpolation : {3, int32_t(0x80000001u), 0x40000002}) {
    TestImage plain(src.Layout(), 8, 8), other(src.Layout(), 8, 8);
    ASSERT_EQ(RunRotateImage(src.Arg(), {5, 4}, src.Step(), {0, 0, 5, 4}, plain.Arg(), plain.Step(), {0, 0, 8, 8}, 4,
                             90, 0, 4, 1),
              StatusOk);
    ASSERT_EQ(RunRotateImage(src.Arg(), {5, 4}, src.Step(), {0, 0, 5, 4}, other.Arg(), other.Step(), {0, 0, 8, 8}, 4,
                             90, 0, 4, interpolation),
              StatusOk);
    EXPECT_TRUE(plain.Snapshot() == other.Snapshot());
  }
}

TEST(RotateExactTurn, OneByOneRegionIsCopied) {
  TestImage src(MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU8), 3, 3);
  src.FillValue(9);
  src.Set(1, 1, 0, 42);
  TestImage dst(src.Layout(), 3, 3);
  dst.FillValue(0);
  // With both shifts at 2 the half turn maps (1, 1) onto itself. If the region were ignored, (0,
  // 0) would receive the 9 from source (2, 2) and not stay 0.
  ASSERT_EQ(
      RunRotateImage(src.Arg(), {3, 3}, src.Step(), {1, 1, 1, 1}, dst.Arg(), dst.Step(), {0, 0, 3, 3}, 0, 180, 2, 2, 1),
      StatusOk);
  EXPECT_EQ(dst.Get(1, 1, 0), 42);
  EXPECT_EQ(dst.Get(0, 0, 0), 0);
}

TEST(RotateExactTurn, BottomUpSourceWithNegativeStep) {
  // A negative source step addresses the rows upwards; the copy follows it.
  std::mt19937 rng(9);
  const int32_t code = MakeRotateLayoutCode(RotateLayoutC3, RotateSampleU8);
  TestImage src(code, 7, 5);
  src.FillRandomBytes(rng);
  // The shift of 8 also clips. At 270 degrees source column x goes to row x + 8, so columns 4 to 6
  // would land on rows 12 to 14, below the 12-row destination.
  for (int angle : {90, 180, 270}) {
    TestImage viaUp(code, 12, 12), viaDown(code, 12, 12);
    // The same picture read bottom-up: row y of the flipped view is row
    // 4 - y of the image.
    TestImage flipped(src);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        for (int e = 0; e < 3; ++e) flipped.Set(x, y, e, src.Get(x, 4 - y, e));
    // The start address is the last row and the step is negative, so row y of the view is found y
    // steps before the start. Width, height and region stay those of the upright picture.
    ASSERT_EQ(RunRotateImage(src.ElementAddress(0, 4, 0), {7, 5}, -src.Step(), {0, 0, 7, 5}, viaUp.Arg(), viaUp.Step(),
                             {0, 0, 12, 12}, code, angle, 8, 8, 1),
              StatusOk);
    ASSERT_EQ(RunRotateImage(flipped.Arg(), {7, 5}, flipped.Step(), {0, 0, 7, 5}, viaDown.Arg(), viaDown.Step(),
                             {0, 0, 12, 12}, code, angle, 8, 8, 1),
              StatusOk);
    EXPECT_TRUE(viaUp.Snapshot() == viaDown.Snapshot()) << angle;
  }
}

TEST(RotateExactTurn, FailuresWriteNothing) {
  const int32_t c4 = MakeRotateLayoutCode(RotateLayoutC4, RotateSampleU8);
  const int32_t p4 = MakeRotateLayoutCode(RotateLayoutP4, RotateSampleU16);
  // One rejected call with its expected status. With a source width of 0 the region also starts
  // beyond the source, yet StatusBadSize is expected, so the size is judged before the region's
  // position. The 3e9 shift does not fit a signed 32-bit integer and has to count as outside, not
  // wrap back into the picture.
  struct Case {
    int32_t code;
    bool nullSrc, nullDst;
    int nullPlane;  // -1 none, else plane index of the source (0..3) or 4 + destination plane
    ImageSize size;
    ImageRect roi, rect;
    double X, Y;
    PrimitiveStatus status;
  } cases[] = {
      {c4, true, false, -1, {8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, 0, 7, StatusNullPointer},
      {c4, false, true, -1, {8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, 0, 7, StatusNullPointer},
      {c4, false, false, -1, {0, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, 0, 7, StatusBadSize},
      {c4, false, false, -1, {8, -1}, {0, 0, 8, 8}, {0, 0, 8, 8}, 0, 7, StatusBadSize},
      {c4, false, false, -1, {8, 8}, {-1, 0, 8, 8}, {0, 0, 8, 8}, 0, 7, StatusBadSize},
      {c4, false, false, -1, {8, 8}, {0, 0, 0, 8}, {0, 0, 8, 8}, 0, 7, StatusBadSize},
      {c4, false, false, -1, {8, 8}, {0, 0, 8, 8}, {0, -2, 8, 8}, 0, 7, StatusBadSize},
      {c4, false, false, -1, {8, 8}, {0, 0, 8, 8}, {0, 0, 8, 0}, 0, 7, StatusBadSize},
      {c4, false, false, -1, {8, 8}, {8, 0, 1, 1}, {0, 0, 8, 8}, 0, 7, StatusRoiOutsideSource},
      {c4, false, false, -1, {8, 8}, {0, 8, 1, 1}, {0, 0, 8, 8}, 0, 7, StatusRoiOutsideSource},
      {c4, false, false, -1, {8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, -20, -20, StatusRoiOutsideSource},
      {c4, false, false, -1, {8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, 3e9, 7, StatusRoiOutsideSource},
      {p4, false, false, 3, {8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, 0, 7, StatusNullPointer},
      {p4, false, false, 4 + 2, {8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, 0, 7, StatusNullPointer},
  };
  std::mt19937 rng(1);
  for (const auto& c : cases) {
    TestImage src(c.code, 8, 8), dst(c.code, 8, 8);
    src.FillRandomBytes(rng);
    auto before = dst.Snapshot();
    void* srcPlanes[4];
    void* dstPlanes[4];
    const void* srcArg = c.nullSrc ? nullptr : src.Arg();
    void* dstArg = c.nullDst ? nullptr : dst.Arg();
    // The plane lists are copied before one entry is cleared, so the images keep their own
    // pointers for the comparison. Index 6 is 4 + 2, the destination's third plane.
    if (c.nullPlane >= 0) {
      std::memcpy(srcPlanes, src.Planes(), sizeof(srcPlanes));
      std::memcpy(dstPlanes, dst.Planes(), sizeof(dstPlanes));
      (c.nullPlane < 4 ? srcPlanes[c.nullPlane] : dstPlanes[c.nullPlane - 4]) = nullptr;
      srcArg = srcPlanes;
      dstArg = dstPlanes;
    }
    // The status must be the same for all three turns, so the checks may not depend on which turn
    // routine would run.
    for (double angle : {90.0, 180.0, -90.0}) {
      EXPECT_EQ(
          RunRotateImage(srcArg, c.size, src.Step(), c.roi, dstArg, dst.Step(), c.rect, c.code, angle, c.X, c.Y, 1),
          c.status)
          << angle << " case status " << c.status;
      // Checked after each angle against the snapshot taken before the first, so a write by any of
      // the calls is caught.
      EXPECT_TRUE(dst.Unchanged(before));
    }
  }
}

TEST(RotateExactTurn, StripRoutinesCoverEveryColumnCount) {
  // Direct calls with column counts around the strip widths.
  std::mt19937 rng(13);
  for (int32_t code = 0; code < 18; ++code) {
    const int32_t layoutCode = AllLayoutCodes(code);
    // One below, at and one above 16 and 32, then 1 and 65. A single column is all remainder; 65
    // is two strips of 32 and one column.
    for (int32_t cols : {1, 15, 16, 17, 31, 32, 33, 65}) {
      const int32_t rows = 3;
      // The source is as wide as the destination is tall and the other way round, since a quarter
      // turn swaps the axes.
      TestImage src(layoutCode, rows, cols), dst(layoutCode, cols, rows);
      src.FillRandomBytes(rng);
      dst.FillRandomBytes(rng);
      TestImage expected(dst);
      const int32_t copied = src.Layout() == RotateLayoutAC4 ? 3 : src.Channels();
      // 90 degrees: destination (c, r) takes source (rows - 1 - r, c).
      for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c)
          for (int32_t e = 0; e < copied; ++e)
            std::memcpy(expected.ElementAddress(c, r, e), src.ElementAddress(rows - 1 - r, c, e), src.ElementBytes());
      void* srcStart[4];
      void* dstStart[4];
      const void* srcArg;
      void* dstArg;
      // Planar layouts pass an array with one start pointer per plane and packed layouts pass the
      // pixel address itself. Both start at the source's last column, because destination row 0 is
      // read from there.
      if (src.Planar()) {
        for (int p = 0; p < src.Channels(); ++p) {
          srcStart[p] = src.ElementAddress(rows - 1, 0, p);
          dstStart[p] = dst.ElementAddress(0, 0, p);
        }
        srcArg = srcStart;
        dstArg = dstStart;
      } else {
        srcArg = src.ElementAddress(rows - 1, 0, 0);
        dstArg = dst.ElementAddress(0, 0, 0);
      }
      // The table is indexed by the running number, not by the layout code the images were built
      // with. The final -1 moves one source column to the left for each destination row, so rows
      // 0, 1, 2 read columns 2, 1, 0. There is no clipping at this level: rows and cols must
      // already fit both images.
      RotateQuarterTurnTable[code](srcArg, dstArg, rows, cols, src.Step(), dst.Step(), -1);
      EXPECT_TRUE(dst.Snapshot() == expected.Snapshot()) << code << " cols " << cols;
    }
  }
}
