/*
 * Tests area-average resizing with a shift by comparing its output with the mean of the source box
 * under each destination pixel. The central helper takes a case through the argument check, the
 * buffer size query and the driver, in that order, because the driver needs the mapping the check
 * stores in the context and a buffer of the queried size. Random cases, uniform pictures and a few
 * hand-built starts go through that helper. Other tests call the kernels and public entries
 * directly to pin rounding, edge padding, refusals and agreement with the resize that takes no
 * shift.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "box_reference.h"
#include "resize_case.h"
#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/resize_by_factor.h"
#include "primitives/resize/resize_with_shift_area_average.h"

namespace {

// The context is meaningful when status is StatusOk; callers read status to tell a refused case
// from one that ran.
struct AreaRun {
  ResizeWithShiftContext ctx{};
  PrimitiveStatus status = StatusOk;
};

// The 16-bit values sit at the ends of their ranges, where a sum or a rounding step overflows
// first. 0.625 is exact in float.
double UniformValue(int32_t sampleType) {
  switch (sampleType) {
    case SampleTypeU8:
      return 200;
    case SampleTypeU16:
      return 65535;
    case SampleTypeS16:
      return -32768;
    default:
      return 0.625;
  }
}

// Checks, sizes the buffer exactly (at an odd address, guard bytes after
// it), runs the driver and compares every destination element with the box
// mean of its footprint over the image, edges repeated.
AreaRun CheckAgainstBoxMean(const ResizeCase& c, std::mt19937& rng, bool uniform = false) {
  SCOPED_TRACE(c.Describe());
  AreaRun run;
  ResizeImages images(c, rng);
  // Overwrites the source after construction, padding elements included, so any element a kernel
  // picks up has the same value.
  if (uniform)
    for (auto& plane : images.src)
      for (int32_t r = 0; r < plane->Rows(); ++r)
        for (int32_t e = 0; e < plane->Elements(); ++e) plane->Set(r, e, UniformValue(c.sampleType));
  // The work buffer does not exist yet, so the address of run fills that argument as a non-null
  // pointer.
  run.status = CheckResizeWithShiftArgs(images.srcPlanes[0], c.srcSize, c.srcRoi, images.dstPlanes[0], c.dstRect,
                                        c.xFactor, c.yFactor, c.xShift, c.yShift, c.interpolation, &run, &run.ctx);
  // A random case may legitimately be refused. Returning here leaves the judgement to the caller,
  // which counts or asserts the status.
  if (run.status != StatusOk) return run;
  const ResizeWithShiftContext& ctx = run.ctx;
  int32_t size = 0;
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0(c.srcRoi, c.dstRect, c.layout.pixelStride, c.interpolation, &size),
            StatusOk);
  GuardedBuffer buffer(size, c.misalign);
  // Planar layouts pass an array of plane pointers, interleaved ones the pixel pointer itself; the
  // last driver argument says which of the two it receives.
  const void* src = c.layout.planar ? static_cast<const void*>(images.srcPlanes.data()) : images.srcPlanes[0];
  void* dst = c.layout.planar ? static_cast<void*>(images.dstPlanes.data()) : images.dstPlanes[0];
  EXPECT_EQ(RunResizeWithShift(src, c.srcSize.width, c.srcSize.height, images.src[0]->Step(), dst,
                               images.dst[0]->Step(), ctx.dstX0, ctx.dstY0, ctx.width, ctx.height, ctx.invXFactor,
                               ctx.invYFactor, ctx.xOrigin, ctx.yOrigin, ctx.areaScale, ctx.mode, buffer.Data(),
                               c.layout.pixelStride, c.layout.channels, c.sampleType, c.layout.planar ? 1 : 0),
            StatusOk);
  EXPECT_TRUE(buffer.GuardIntact());
  // The float tolerance grows with the footprint, since more samples mean more rounding: a 2 x 2
  // box gives 4 * 2^-23 * (4 + 2 + 2 + 4), about 5.7e-6. Integer types may be off by one level.
  const double tolerance = c.sampleType == SampleTypeF32
                               ? 4 * 0x1p-23 * (ctx.invXFactor * ctx.invYFactor + ctx.invXFactor + ctx.invYFactor + 4)
                               : 1.0;
  // Stops after five mismatches, so one broken case does not flood the log.
  int failures = 0;
  for (size_t p = 0; p < images.dst.size() && failures < 5; ++p) {
    const int32_t perPixel = c.layout.planar ? 1 : c.layout.pixelStride;
    for (int32_t row = 0; row < images.dst[p]->Rows() && failures < 5; ++row)
      for (int32_t e = 0; e < images.dst[p]->Elements() && failures < 5; ++e) {
        // Turns an element index into a pixel relative to the written rectangle. With 4 elements
        // per pixel, element 22 is channel 2 of pixel 5, and dstX0 = 3 makes x = 2.
        const int32_t x = e / perPixel - ctx.dstX0;
        const int32_t y = row - ctx.dstY0;
        const int32_t ch = c.layout.planar ? static_cast<int32_t>(p) : e % perPixel;
        const double got = images.dst[p]->Get(row, e);
        // Covers pixels outside the mapped rectangle and also the spare element of layouts whose
        // stride exceeds their channel count. Both must keep the value they had before the call.
        if (x < 0 || x >= ctx.width || y < 0 || y >= ctx.height || ch >= c.layout.channels) {
          if (got != images.before[p]->Get(row, e)) {
            ADD_FAILURE() << "element (" << e << ", " << row << ") changed";
            ++failures;
          }
          continue;
        }
        double expected;
        if (uniform) {
          expected = UniformValue(c.sampleType);
        } else {
          // The footprint comes from the absolute destination column, not from x. At factor 0.5
          // and origin -1, column 1 starts at 1 * 2 - 1 = 1 and ends at 3.
          const double x0 = (ctx.dstX0 + x) * ctx.invXFactor + ctx.xOrigin;
          const double y0 = (ctx.dstY0 + y) * ctx.invYFactor + ctx.yOrigin;
          auto sample = [&](int32_t r, int32_t col) { return images.Sample(c, r, col, ch); };
          expected = box_reference::BoxMean(sample, c.srcSize.width, c.srcSize.height, x0, x0 + ctx.invXFactor, y0,
                                            y0 + ctx.invYFactor);
        }
        // The mean of equal integers is that integer, so a uniform picture gets no tolerance;
        // float output still does.
        const bool exact = uniform && c.sampleType != SampleTypeF32;
        if (exact ? got != expected : std::fabs(got - expected) > tolerance) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << ch << ": " << got << " against " << expected;
          ++failures;
        }
      }
  }
  return run;
}

// Types change with every i and layouts with every fourth, so 24 consecutive cases cover all pairs
// of the four types and six layouts.
ResizeCase RandomCase(std::mt19937& rng, int i) {
  static const int32_t types[] = {SampleTypeU8, SampleTypeU16, SampleTypeF32, SampleTypeS16};
  std::uniform_int_distribution<int> size(2, 40);
  ResizeCase c;
  c.interpolation = InterpolationAreaAverage;
  c.sampleType = types[i % 4];
  c.layout = kResizeLayouts[(i / 4) % 6];
  c.srcSize = {size(rng), size(rng)};
  // The region starts inside the source but may run past its right or bottom edge, which exercises
  // the cut to the image. Braced lists evaluate left to right, so the order of random draws is
  // fixed.
  c.srcRoi = {std::uniform_int_distribution<int>(0, c.srcSize.width - 1)(rng),
              std::uniform_int_distribution<int>(0, c.srcSize.height - 1)(rng), size(rng), size(rng)};
  // Whole reciprocals a third of the time, so the integer-ratio kernels run.
  auto factor = [&](int salt) {
    if ((i + salt) % 3 == 0) return 1.0 / std::uniform_int_distribution<int>(2, 5)(rng);
    // Both branches stay below 1, because area averaging is refused at factor 1.
    return std::uniform_real_distribution<double>(0.15, 0.95)(rng);
  };
  c.xFactor = factor(0);
  c.yFactor = factor(1);
  auto shift = [&](int salt) {
    // Whole shifts and fractional ones are mixed, negative values included, so footprints can
    // start before the first column.
    if ((i + salt) % 4 == 0) return std::uniform_int_distribution<int>(-3, 3)(rng) * 1.0;
    return std::uniform_real_distribution<double>(-3.0, 3.0)(rng);
  };
  c.xShift = shift(0);
  c.yShift = shift(2);
  // The rectangle ends at 3 + 40 = 43 at the latest, which leaves at least two untouched columns
  // and rows to reveal stray writes.
  c.dstSize = {45, 45};
  c.dstRect = {std::uniform_int_distribution<int>(0, 3)(rng), std::uniform_int_distribution<int>(0, 3)(rng), size(rng),
               size(rng)};
  // Bit 3 of i flips the row order for eight cases out of sixteen, while the misalignment steps
  // through 0 to 15.
  c.bottomUp = (i & 8) != 0;
  c.misalign = i % 16;
  return c;
}

}  // namespace

TEST(ResizeWithShiftAreaAverage, AgreesWithTheBoxMean) {
  // The fixed seed makes a failure repeatable with the same standard library; the distributions
  // may yield other values under another one.
  std::mt19937 rng(103);
  int ran = 0;
  for (int i = 0; i < 480; ++i) {
    AreaRun r = CheckAgainstBoxMean(RandomCase(rng, i), rng);
    ran += r.status == StatusOk;
  }
  // Refused cases compare nothing, so this floor keeps the test from passing with hardly any
  // resize done.
  EXPECT_GT(ran, 200);
}

TEST(ResizeWithShiftAreaAverage, KeepsAUniformPictureUniform) {
  std::mt19937 rng(104);
  for (int i = 0; i < 96; ++i) CheckAgainstBoxMean(RandomCase(rng, i), rng, true);
  // Blocks of 300 x 300 16-bit samples sum past 2^32.
  for (int32_t type : {SampleTypeU16, SampleTypeS16}) {
    // 90,000 samples of 65535 add up to 5,898,150,000, above 2^32, and 90,000 of -32768 to
    // -2,949,120,000, below the signed 32-bit minimum. The exact comparison would expose a wrapped
    // sum.
    ResizeCase c;
    c.interpolation = InterpolationAreaAverage;
    c.sampleType = type;
    c.srcSize = {300, 600};
    c.srcRoi = {0, 0, 300, 600};
    c.dstSize = {3, 3};
    c.dstRect = {0, 0, 3, 3};
    // 300 columns shrink to one destination column and 600 rows to two, so the rest of the 3 x 3
    // destination must stay as it was.
    c.xFactor = c.yFactor = 1.0 / 300;
    EXPECT_EQ(CheckAgainstBoxMean(c, rng, true).status, StatusOk);
  }
}

TEST(ResizeWithShiftAreaAverage, StartOnANegativeWholeColumn) {
  // xShift 0.5 at factor 0.5 puts the first footprint's edge on column -1:
  // pixel 1 averages columns 1 and 2, not 0 and 1.
  std::mt19937 rng(105);
  ResizeCase c;
  c.interpolation = InterpolationAreaAverage;
  c.srcSize = {12, 12};
  c.srcRoi = {0, 0, 12, 12};
  c.dstSize = {8, 8};
  c.dstRect = {0, 0, 8, 8};
  c.xFactor = c.yFactor = 0.5;
  c.xShift = c.yShift = 0.5;
  for (int32_t type : {SampleTypeU8, SampleTypeF32})
    for (const ResizeLayout& layout : kResizeLayouts) {
      c.sampleType = type;
      c.layout = layout;
      ASSERT_EQ(CheckAgainstBoxMean(c, rng).status, StatusOk);
    }
  // The same mapping for a single axis: pixels 0 to 5, footprint 2, origin -0.5 / 0.5 = -1, 12
  // source columns. The start is column -1, one repeated edge entry stands before the image, and
  // no fraction of a column is left over.
  const AreaAverageAxis a = MakeAreaAverageAxis(0, 6, 2.0, -1.0, 12);
  EXPECT_EQ(a.start, -1);
  EXPECT_EQ(a.pad, 1);
  EXPECT_EQ(a.first, 0.0);
}

TEST(ResizeWithShiftAreaAverage, StartAHairBelowAWholeColumn) {
  // x factor f32(1/3) from destination column 1: the footprint starts
  // 9e-8 before column 3. Snapping the start with 1e-10 (and the share with
  // the kernels' 1e-7) counts column 2 whole and shifts every result one
  // column; the start snapped with 1e-7 gives the box mean.
  const double factor = static_cast<float>(1.0 / 3.0);
  const double inv = 1.0 / factor;
  std::vector<float> src(60);
  // Both rows hold the same values, so averaging over two rows equals the one-row reference used
  // below. The pattern changes quickly from column to column, which makes a slip of one column
  // visible.
  for (int i = 0; i < 30; ++i) src[i] = src[30 + i] = static_cast<float>(i * i % 17);
  auto sample = [&](int32_t, int32_t col) { return static_cast<double>(src[col]); };

  std::vector<float> work(256);
  float shifted[4] = {};
  // inv is about 2.99999991. Adding 1e-10 does not lift it to 3, so floor gives 2 and the first
  // column's share a is about 9e-8.
  const double sx0 = 1 * inv;
  const double start = std::floor(sx0 + 1e-10);
  const double a = start + 1 - sx0;
  ResizeAreaAverageF32Ch1(&src[static_cast<int>(start)], shifted, 120, 16, 14, 4, 1, 0, 0, 0, 0, a - std::trunc(a), 0.0,
                          inv, 2.0, factor * 0.5, work.data());
  // The correct mean for the second pixel covers columns 6 to 8, (2 + 15 + 13) / 3 = 10. One
  // column early it is (8 + 2 + 15) / 3, about 8.33, so the gap exceeds 1.
  EXPECT_GT(std::fabs(shifted[1] - box_reference::BoxMean(sample, 30, 1, sx0 + inv, sx0 + 2 * inv, 0, 1)), 1.0);

  ResizeWithShiftContext ctx{};
  float out[8] = {};
  ASSERT_EQ(CheckResizeWithShiftArgs(src.data(), {30, 2}, {0, 0, 30, 2}, out, {1, 0, 4, 1}, factor, 0.5, 0.0, 0.0,
                                     InterpolationAreaAverage, work.data(), &ctx),
            StatusOk);
  // The case depends on the first written column being 1; from column 0 the footprint would start
  // exactly on a whole column.
  ASSERT_EQ(ctx.dstX0, 1);
  ASSERT_EQ(RunResizeWithShift(src.data(), 30, 2, 120, out, 32, ctx.dstX0, ctx.dstY0, ctx.width, ctx.height,
                               ctx.invXFactor, ctx.invYFactor, ctx.xOrigin, ctx.yOrigin, ctx.areaScale, ctx.mode,
                               work.data(), 1, 1, SampleTypeF32, 0),
            StatusOk);
  for (int32_t x = 0; x < ctx.width; ++x) {
    const double x0 = (ctx.dstX0 + x) * inv;
    EXPECT_NEAR(out[ctx.dstX0 + x], box_reference::BoxMean(sample, 30, 1, x0, x0 + inv, 0, 1), 1e-5) << x;
  }
}

TEST(ResizeWithShiftAreaAverage, RefusesAWindowWiderThanItsWorkRow) {
  // A 4-pixel region at 1/64: the one destination pixel's footprint spans
  // 64 columns, more than the buffer for a 4-pixel-wide region holds.
  std::vector<uint8_t> src(200 * 200 * 4, 9), dst(10 * 10 * 4, 0x66);
  int32_t size = 0;
  ASSERT_EQ(GetResizeWithShiftBufferSize({0, 0, 4, 4}, {0, 0, 10, 10}, 4, InterpolationAreaAverage, &size), StatusOk);
  std::vector<uint8_t> buffer(size);
  // The region maps to 4 / 64 = 0.0625 pixels, from 0.47 to 0.5325. That span contains the centre
  // 0.5 of pixel 0, so the refusal comes from the footprint and not from an empty destination.
  EXPECT_EQ(ResizeWithShift32(src.data(), {200, 200}, 800, {0, 0, 4, 4}, dst.data(), 40, {0, 0, 10, 10}, 1.0 / 64,
                              1.0 / 64, 0.47, 0.47, InterpolationAreaAverage, buffer.data()),
            StatusBadSize);
  for (uint8_t b : dst) EXPECT_EQ(b, 0x66);
  // A region as wide as the footprint fits.
  ASSERT_EQ(GetResizeWithShiftBufferSize({0, 0, 64, 64}, {0, 0, 10, 10}, 4, InterpolationAreaAverage, &size), StatusOk);
  buffer.assign(size, 0);
  EXPECT_EQ(ResizeWithShift32(src.data(), {200, 200}, 800, {0, 0, 64, 64}, dst.data(), 40, {0, 0, 10, 10}, 1.0 / 64,
                              1.0 / 64, 0.47, 0.47, InterpolationAreaAverage, buffer.data()),
            StatusOk);
  // The whole source holds 9, so the mean is 9 wherever the 64 x 64 footprint lies.
  EXPECT_EQ(dst[0], 9);
  // A factor so small that the window leaves the 32-bit pixel range.
  std::fill(dst.begin(), dst.end(), 0x66);
  ASSERT_EQ(GetResizeWithShiftBufferSize({0, 0, 100, 100}, {0, 0, 10, 10}, 4, InterpolationAreaAverage, &size),
            StatusOk);
  buffer.assign(size, 0);
  // The region maps to a sliver 1e-8 wide around the centre 0.5, and one footprint spans 1e10
  // columns. Rounding at that scale may decide which refusal comes back, so both are accepted, but
  // neither may write.
  const PrimitiveStatus tiny =
      ResizeWithShift32(src.data(), {200, 200}, 800, {0, 0, 100, 100}, dst.data(), 40, {0, 0, 10, 10}, 1e-10, 0.5,
                        0.5 - 5e-9, 0.0, InterpolationAreaAverage, buffer.data());
  EXPECT_TRUE(tiny == StatusBadSize || tiny == StatusEmptyDestination) << tiny;
  for (uint8_t b : dst) EXPECT_EQ(b, 0x66);
}

TEST(ResizeWithShiftAreaAverage, MatchesResizeByFactor) {
  std::mt19937 rng(106);
  for (int i = 0; i < 40; ++i) {
    const int32_t w = std::uniform_int_distribution<int>(4, 50)(rng);
    const int32_t h = std::uniform_int_distribution<int>(4, 50)(rng);
    std::vector<uint8_t> src(static_cast<size_t>(w) * h * 3);
    for (auto& v : src) v = static_cast<uint8_t>(rng());
    // Odd rounds use 1/2 by 1/3, whose footprints are whole numbers of pixels; even rounds use
    // arbitrary factors.
    const double xf = i % 2 ? 0.5 : std::uniform_real_distribution<double>(0.2, 0.99)(rng);
    const double yf = i % 2 ? 1.0 / 3 : std::uniform_real_distribution<double>(0.2, 0.99)(rng);
    // Sources are at most 50 pixels on a side and factors stay below 1, so 60 x 60 holds any
    // result. The step is 60 * 3 = 180 bytes.
    std::vector<uint8_t> a(60 * 60 * 3, 0), b(60 * 60 * 3, 0);
    ASSERT_EQ(ResizeByFactor24(src.data(), {w, h}, w * 3, {0, 0, w, h}, a.data(), 180, {60, 60}, xf, yf, 8), StatusOk);
    int32_t size = 0;
    ASSERT_EQ(GetResizeWithShiftBufferSize({0, 0, w, h}, {0, 0, 60, 60}, 3, 8, &size), StatusOk);
    std::vector<uint8_t> buffer(size);
    ASSERT_EQ(ResizeWithShift24(src.data(), {w, h}, w * 3, {0, 0, w, h}, b.data(), 180, {0, 0, 60, 60}, xf, yf, 0.0,
                                0.0, 8, buffer.data()),
              StatusOk);
    // The comparison leaves out the last result column and row; elsewhere the two functions may
    // differ by one level.
    int32_t NW = 0, NH = 0;
    ResizeByFactorResultSize(w, xf, 60, &NW);
    ResizeByFactorResultSize(h, yf, 60, &NH);
    for (int32_t y = 0; y + 1 < NH; ++y)
      for (int32_t e = 0; e < (NW - 1) * 3; ++e)
        ASSERT_LE(std::abs(a[y * 180 + e] - b[y * 180 + e]), 1) << xf << " " << yf << " at " << e / 3;
  }
}

// Footprints of 1.5 x 1.5 split the middle row and column between neighbours. The first pixel is
// (10 + 20/2 + 40/2 - 50/4) * 4/9 = 12.2, giving 12; the last is (-50/4 + 60/2 + 80/2 - 90) * 4/9
// = -14.4, giving -14. Negative sums must round to nearest as well.
TEST(ResizeAreaAverageKernels, SignedWorkedExample) {
  const int16_t src[9] = {10, 20, 30, 40, -50, 60, 70, 80, -90};
  int16_t dst[4] = {};
  float work[16];
  ResizeAreaAverageS16Ch1(src, dst, 6, 4, 3, 2, 2, 0, 0, 0, 0, 0.0, 0.0, 1.5, 1.5, 4.0 / 9, work);
  EXPECT_EQ(dst[0], 12);
  EXPECT_EQ(dst[1], 26);
  EXPECT_EQ(dst[2], 52);
  EXPECT_EQ(dst[3], -14);
}

TEST(ResizeAreaAverageKernels, PaddingRepeatsTheEdgeEntries) {
  // Three entries gain one copy in front and two behind, in place, so the table needs room for all
  // six and the originals must move up before the front is filled.
  uint32_t table[6] = {1, 2, 3, 0, 0, 0};
  PadIndexTableEdges(table, 3, 1, 2);
  EXPECT_EQ(std::vector<uint32_t>(table, table + 6), (std::vector<uint32_t>{1, 1, 2, 3, 3, 3}));
  // With a stride of 4 the fourth slot belongs to no channel: 77, 78 and 79 must survive while the
  // three channels shift by one pixel.
  uint32_t three[12] = {1, 2, 3, 77, 4, 5, 6, 78, 0, 0, 0, 79};
  PadIndexTableEdgesCh3(three, 2, 1, 0, 4);
  EXPECT_EQ(std::vector<uint32_t>(three, three + 12), (std::vector<uint32_t>{1, 2, 3, 77, 1, 2, 3, 78, 4, 5, 6, 79}));
}

TEST(ResizeAreaAverageKernels, BoxSumsMatchTheGeneralPathUpToRounding) {
  std::mt19937 rng(107);
  for (int xi = 0; xi < 4; ++xi)
    for (int yi = 0; yi < 4; ++yi) {
      const int32_t X = 2 << xi, Y = 2 << yi;
      // One spare column follows the three boxes: X = 2 gives 7 columns, of which the last belongs
      // to no box.
      const int32_t cols = 3 * X + 1, rows = 2 * Y;
      std::vector<float> src(static_cast<size_t>(cols) * rows), ones(src.size(), 1.0f);
      for (auto& v : src) v = std::uniform_real_distribution<float>(-1, 2)(rng);
      // -9 lies outside the source range of -1 to 2, so an output that was never written cannot
      // pass as a mean.
      std::vector<float> box(6, -9), general(6, -9), unit(6, -9), work(cols * 2);
      const double scale = 1.0 / (X * Y);
      // The table holds one function per pair of box sizes, with the x size varying fastest and
      // four entries per y size.
      SumBoxRowsTable[SumBoxFactorIndex[X] + 4 * SumBoxFactorIndex[Y]](src.data(), box.data(), cols * 4, 12, cols, 2,
                                                                       scale, work.data());
      ResizeAreaAverageIntFactorF32Ch1(src.data(), general.data(), cols * 4, 12, cols, 3, 2, 0, 0, 0, 0, X, Y, scale,
                                       work.data());
      SumBoxRowsTable[SumBoxFactorIndex[X] + 4 * SumBoxFactorIndex[Y]](ones.data(), unit.data(), cols * 4, 12, cols, 2,
                                                                       scale, work.data());
      for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(box[i], general[i], 1e-5) << X << "x" << Y;
        // Unlike the random data, this is exact: X * Y is a power of two of at most 256, so both
        // the count of ones and its reciprocal scale are exact in float.
        EXPECT_EQ(unit[i], 1.0f) << X << "x" << Y;
      }
    }
}
