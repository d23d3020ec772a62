// The argument check of resize with shift and its work-buffer size query.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "primitives/resize/resize_with_shift.h"
#include "primitives/resize/resize_with_shift_context.h"

namespace {

// The defaults describe a call that passes the check, so a test changes just the arguments it is
// about.
struct Call {
  ImageSize srcSize{40, 40};
  ImageRect srcRoi{0, 0, 40, 40};
  ImageRect dstRect{0, 0, 100, 100};
  double xFactor = 1, yFactor = 1, xShift = 0, yShift = 0;
  int32_t interpolation = InterpolationLinear;
  bool nullSrc = false, nullDst = false, nullBuffer = false;

  // Source, destination and buffer all point at one static byte, which suffices as long as the
  // check looks at the addresses and not at what they point to.
  PrimitiveStatus Check(ResizeWithShiftContext* c) const {
    static uint8_t byte;
    return CheckResizeWithShiftArgs(nullSrc ? nullptr : &byte, srcSize, srcRoi, nullDst ? nullptr : &byte, dstRect,
                                    xFactor, yFactor, xShift, yShift, interpolation, nullBuffer ? nullptr : &byte, c);
  }
};

// The flags are unsigned, whereas the interpolation argument they are combined with is a signed
// 32-bit value.
constexpr int32_t kBlend = static_cast<int32_t>(EdgeBlendFlag);
constexpr int32_t kFade = static_cast<int32_t>(EdgeFadeFlag);

}  // namespace

// Rows with two bad arguments fix the order of the checks: pointers, then sizes, then factors,
// then the mode. Reordering the checks changes which status a caller sees.
TEST(ResizeWithShiftCheck, StatusesInCheckOrder) {
  struct Row {
    const char* what;
    Call call;
    PrimitiveStatus expected;
  };
  // Starts from an accepted call, applies the change and returns the result by value, so rows do
  // not affect one another.
  auto with = [](auto change) {
    Call c;
    change(c);
    return c;
  };
  // Static, because the lambdas below capture nothing and could not otherwise read these values.
  static const double nan = std::numeric_limits<double>::quiet_NaN();
  static const double inf = std::numeric_limits<double>::infinity();
  // Some rows depend on a combination: factor 1 is valid for linear but refused for area
  // averaging. NaN and 1e300 shifts fit no 32-bit integer and must end as an empty destination.
  const Row rows[] = {
      {"null source", with([](Call& c) {
         // The zero width is a second fault; the null pointer has to win.
         c.nullSrc = true;
         c.srcSize.width = 0;
       }),
       StatusNullPointer},
      {"null destination", with([](Call& c) { c.nullDst = true; }), StatusNullPointer},
      {"null buffer", with([](Call& c) { c.nullBuffer = true; }), StatusNullPointer},
      {"source width 0", with([](Call& c) {
         // The size must be reported ahead of the zero factor.
         c.srcSize.width = 0;
         c.xFactor = 0;
       }),
       StatusBadSize},
      {"region x negative", with([](Call& c) { c.srcRoi.x = -1; }), StatusBadSize},
      {"region height 0", with([](Call& c) { c.srcRoi.height = 0; }), StatusBadSize},
      {"rectangle y negative", with([](Call& c) { c.dstRect.y = -1; }), StatusBadSize},
      {"rectangle width 0", with([](Call& c) { c.dstRect.width = 0; }), StatusBadSize},
      {"factor 0 before the mode", with([](Call& c) {
         c.xFactor = 0;
         c.interpolation = 3;
       }),
       StatusBadResizeFactor},
      {"negative y factor", with([](Call& c) { c.yFactor = -2; }), StatusBadResizeFactor},
      {"NaN factor", with([](Call& c) { c.xFactor = nan; }), StatusBadResizeFactor},
      {"infinite factor", with([](Call& c) { c.yFactor = inf; }), StatusBadResizeFactor},
      {"mode 3", with([](Call& c) { c.interpolation = 3; }), StatusBadInterpolation},
      {"mode 32", with([](Call& c) { c.interpolation = 32; }), StatusBadInterpolation},
      {"both edge flags", with([](Call& c) { c.interpolation = InterpolationLinear | kBlend | kFade; }),
       StatusBadInterpolation},
      {"area average at factor 1", with([](Call& c) { c.interpolation = InterpolationAreaAverage; }),
       StatusBadResizeFactor},
      {"region at the source width", with([](Call& c) { c.srcRoi.x = 40; }), StatusRoiOutsideSource},
      {"shifted out of the rectangle", with([](Call& c) { c.xShift = 500; }), StatusEmptyDestination},
      {"NaN shift", with([](Call& c) { c.yShift = nan; }), StatusEmptyDestination},
      {"huge shift", with([](Call& c) { c.xShift = 1e300; }), StatusEmptyDestination},
      {"accepted", Call{}, StatusOk},
  };
  for (const Row& row : rows) {
    ResizeWithShiftContext c;
    EXPECT_EQ(row.call.Check(&c), row.expected) << row.what;
  }
}

TEST(ResizeWithShiftCheck, RegionIsCutToTheSource) {
  Call call;
  // The region would end at 10 + 50 = 60 and is cut to 40. Its position counts as well: source
  // column 10 maps to destination column 10, not to the left side of the rectangle, leaving 30
  // columns.
  call.srcRoi = {10, 0, 50, 40};
  ResizeWithShiftContext c;
  ASSERT_EQ(call.Check(&c), StatusOk);
  EXPECT_EQ(c.edgeX0, 10);
  EXPECT_EQ(c.edgeX1, 40);
  EXPECT_EQ(c.dstX0, 10);
  EXPECT_EQ(c.width, 30);
}

TEST(ResizeWithShiftCheck, PixelCentresOnTheEdgesBelongToTheRectangle) {
  Call call;
  call.srcSize = {8, 8};
  // Columns 1 to 5 at factor 0.5 map to 0.5 to 2.5. The centres 0.5, 1.5 and 2.5 all count,
  // including the two lying exactly on an edge, hence a width of 3.
  call.srcRoi = {1, 0, 4, 8};
  call.dstRect = {0, 0, 10, 10};
  call.xFactor = 0.5;
  ResizeWithShiftContext c;
  ASSERT_EQ(call.Check(&c), StatusOk);
  EXPECT_EQ(c.edgeX0, 0.5);
  EXPECT_EQ(c.edgeX1, 2.5);
  EXPECT_EQ(c.dstX0, 0);
  EXPECT_EQ(c.width, 3);
  EXPECT_EQ(c.invXFactor, 2);
  EXPECT_EQ(c.blendFlag, 0u);

  // With an edge flag the rectangle shrinks to the pixels covered whole.
  call.interpolation = InterpolationLinear | kBlend;
  // Pixels 0 and 2 are each half covered by 0.5 to 2.5, so pixel 1 alone remains inside; the edge
  // pixels are left to the edge pass.
  ASSERT_EQ(call.Check(&c), StatusOk);
  EXPECT_EQ(c.dstX0, 1);
  EXPECT_EQ(c.width, 1);
  EXPECT_EQ(c.blendFlag, EdgeBlendFlag);
  EXPECT_EQ(c.fadeFlag, 0u);
}

TEST(ResizeWithShiftCheck, SmallSourcesFallBackWithOrWithoutEdgeFlags) {
  struct Row {
    ImageSize srcSize;
    ImageRect srcRoi;
    int32_t interpolation;
    int32_t mode;
  };
  // The smaller image side decides: Lanczos needs 6 pixels and drops to the Lagrange cubic at 5, a
  // cubic needs 4 and drops to linear at 3. Sizes 6 and 4 pin the limits from the other side.
  const Row rows[] = {
      {{5, 100}, {0, 0, 5, 100}, InterpolationLanczos3, InterpolationCubicLagrange},
      {{5, 100}, {0, 0, 5, 100}, InterpolationLanczos3 | kBlend, InterpolationCubicLagrange},
      {{100, 3}, {0, 0, 100, 3}, InterpolationLanczos3 | kFade, InterpolationLinear},
      {{3, 3}, {0, 0, 3, 3}, InterpolationCatmullRom, InterpolationLinear},
      {{3, 3}, {0, 0, 3, 3}, InterpolationCubicBSpline | kBlend, InterpolationLinear},
      {{4, 4}, {0, 0, 4, 4}, InterpolationCubicB05C03, InterpolationCubicB05C03},
      {{6, 6}, {0, 0, 6, 6}, InterpolationLanczos3, InterpolationLanczos3},
      {{2, 2}, {0, 0, 2, 2}, InterpolationNearest, InterpolationNearest},
      {{100, 100}, {10, 10, 2, 2}, InterpolationLanczos3, InterpolationLanczos3},  // the image decides
  };
  for (const Row& row : rows) {
    Call call;
    call.srcSize = row.srcSize;
    call.srcRoi = row.srcRoi;
    call.interpolation = row.interpolation;
    ResizeWithShiftContext c;
    ASSERT_EQ(call.Check(&c), StatusOk);
    // The context stores the mode after the fallback and without flag bits.
    EXPECT_EQ(c.mode, row.mode) << row.srcSize.width << "x" << row.srcSize.height;
    // The flags are kept in fields of their own and survive a change of mode.
    EXPECT_EQ(c.blendFlag, static_cast<uint32_t>(row.interpolation) & EdgeBlendFlag);
    EXPECT_EQ(c.fadeFlag, static_cast<uint32_t>(row.interpolation) & EdgeFadeFlag);
  }
}

TEST(ResizeWithShiftCheck, AreaAverageScale) {
  Call call;
  call.interpolation = InterpolationAreaAverage;
  call.xFactor = 0.5;
  call.yFactor = 0.25;
  ResizeWithShiftContext c;
  ASSERT_EQ(call.Check(&c), StatusOk);
  // 0.5 * 0.25 is the reciprocal of the 2 x 4 footprint's area, the factor that turns a sum into a
  // mean.
  EXPECT_EQ(c.areaScale, 0.125);
  // The same context is used again, so the check must store 0 for other modes and not leave the
  // earlier 0.125 behind.
  call.interpolation = InterpolationLinear;
  ASSERT_EQ(call.Check(&c), StatusOk);
  EXPECT_EQ(c.areaScale, 0.0);
}

// A destination coordinate d maps back to d * inverse factor + origin, so the origin is minus the
// shift times the inverse: -3 * 0.5 = -1.5 across and 1 * 2 = 2 down.
TEST(ResizeWithShiftCheck, MappingOfTheContext) {
  Call call;
  call.xFactor = 2;
  call.yFactor = 0.5;
  call.xShift = 3;
  call.yShift = -1;
  ResizeWithShiftContext c;
  ASSERT_EQ(call.Check(&c), StatusOk);
  EXPECT_EQ(c.invXFactor, 0.5);
  EXPECT_EQ(c.invYFactor, 2);
  EXPECT_EQ(c.xOrigin, -1.5);
  EXPECT_EQ(c.yOrigin, 2);
  // Forward, the region spans 0 * 2 + 3 = 3 to 40 * 2 + 3 = 83.
  EXPECT_EQ(c.edgeX0, 3);
  EXPECT_EQ(c.edgeX1, 83);
  // The top edge maps to -1 and is cut to the rectangle at 0, while the bottom is 40 * 0.5 - 1 =
  // 19. That leaves rows 0 to 18.
  EXPECT_EQ(c.edgeY0, 0);
  EXPECT_EQ(c.edgeY1, 19);
  EXPECT_EQ(c.dstY0, 0);
  EXPECT_EQ(c.height, 19);
}

// Expected sizes are spelled out as sums so that a changed term can be traced. Callers allocate
// exactly this amount, so a size that comes out too small would let a resize write past its
// buffer.
TEST(ResizeWithShiftBufferSize, SizesAndStatuses) {
  int32_t size = -1;
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 4, 4}, {0, 0, 17, 5}, 4, InterpolationNearest, &size), StatusOk);
  // The rectangle's 17 columns round up to 32 and its 5 rows to 16, four bytes for each, plus 16
  // bytes at the end: 208 in total.
  EXPECT_EQ(size, 4 * (32 + 16) + 16);
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 20, 4}, {0, 0, 17, 5}, 3, InterpolationAreaAverage, &size),
            StatusOk);
  EXPECT_EQ(size, 8 * 3 * 32 + 16);
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 4, 4}, {0, 0, 17, 5}, 1, InterpolationLinear, &size), StatusOk);
  // Linear adds to the same 192 bytes of the nearest mode and comes to 192 + 512 + 512 + 16 =
  // 1232.
  EXPECT_EQ(size, 4 * (32 + 16) + 4 * (64 + 64) + 4 * 1 * 128 + 16);
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 4, 4}, {0, 0, 17, 5}, 4, InterpolationCatmullRom | kBlend, &size),
            StatusOk);
  EXPECT_EQ(size, 4 * (32 + 16) + 4 * (32 + 32) + 16 * 320 + 4 * 192 + 4 * 128 + 16);
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 4, 4}, {0, 0, 17, 5}, 3, InterpolationLanczos3, &size), StatusOk);
  EXPECT_EQ(size, 4 * (32 + 16) + 4 * (32 + 32) + 12 * 288 + 4 * 288 + 4 * 192 + 16);

  // Resets the result so that the refused queries below can be shown to leave it alone.
  size = -1;
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 4, 4}, {0, 0, 17, 5}, 1, 2, nullptr), StatusNullPointer);
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, -1, 4, 4}, {0, 0, 17, 5}, 1, 2, &size), StatusBadSize);
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 4, 4}, {0, 0, 0, 5}, 1, 2, &size), StatusBadSize);
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 4, 4}, {0, 0, 17, 5}, 2, 2, &size), StatusBadChannelCount);
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 4, 4}, {0, 0, 17, 5}, 1, 9, &size), StatusBadInterpolation);
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 4, 4}, {0, 0, 17, 5}, 1, 2 | kBlend | kFade, &size),
            StatusBadInterpolation);
  // Past the 32-bit range the query fails instead of wrapping.
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 4, 4}, {0, 0, 200000000, 5}, 4, InterpolationLanczos3, &size),
            StatusBadSize);
  // Still -1: a refused query reports through its status and never stores a partial or wrapped
  // size.
  EXPECT_EQ(size, -1);
}
