// The tier-3 resize with shift: the driver over tier 3's kernels against the
// brute-force model and against tier 0 on the same inputs; its border
// kernels against tier 1's byte for byte (one interior table under both);
// the strip counts and inner rectangles the driver hands its kernels; the
// area-average examples through the tier-3 entries.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "primitives/resize/kernels/resize_interior_kernels.h"
#include "primitives/tiers/resize/resize_with_shift_t3to5.h"
#include "resize_case.h"

namespace {

// Draws one random request from the generator's current state. Draws inside braces are evaluated
// left to right, so a fixed seed gives the same cases as long as the order of the draws here stays
// the same; adding or moving one changes every later case.
ResizeCase RandomCase(std::mt19937& rng, int32_t sampleType, const ResizeLayout& layout, int32_t mode) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  ResizeCase c;
  c.sampleType = sampleType;
  c.layout = layout;
  c.interpolation = mode;
  c.srcSize = {pick(1, 70), pick(1, 18)};
  // The region keeps the full source size while its origin moves by up to a quarter, so a nonzero
  // origin makes it run past the source's right or bottom edge. A source narrower than 4 keeps x
  // at 0, because the division is integral.
  c.srcRoi = {pick(0, c.srcSize.width / 4), pick(0, c.srcSize.height / 4), c.srcSize.width, c.srcSize.height};
  const bool area = mode == InterpolationAreaAverage;
  // Area averages get factors below 1 only; one draw in four is exactly 1/2, 1/3 or 1/4, which
  // makes whole-number blocks likely. The other modes draw the logarithm evenly, so factors run
  // from about 0.30 to 3.32 with shrinking and enlarging equally likely.
  c.xFactor = area ? (pick(0, 3) == 0 ? 1.0 / pick(2, 4) : real(0.1, 0.95)) : std::exp(real(-1.2, 1.2));
  c.yFactor = area ? (pick(0, 3) == 0 ? 1.0 / pick(2, 4) : real(0.1, 0.95)) : std::exp(real(-1.2, 1.2));
  // The six extra pixels let the rectangle reach beyond the scaled image: a width of 10 at factor
  // 0.5 gives 5 + 6 = 11.
  c.dstSize = {std::max(1, static_cast<int>(c.srcSize.width * c.xFactor) + 6),
               std::max(1, static_cast<int>(c.srcSize.height * c.yFactor) + 6)};
  c.dstRect = {pick(0, 2), pick(0, 2), 0, 0};
  c.dstRect.width = c.dstSize.width - c.dstRect.x;
  c.dstRect.height = c.dstSize.height - c.dstRect.y;
  // The first two terms put the region's origin on the rectangle's origin: with region x 4, factor
  // 0.5 and rectangle x 1 the shift is 1 - 2 = -1, and 4 * 0.5 - 1 is 1 again. On top comes an
  // offset of up to two pixels, a whole number in one draw of three, so that exact pixel positions
  // occur as well as fractional ones.
  c.xShift = c.dstRect.x - c.srcRoi.x * c.xFactor + (pick(0, 2) == 0 ? pick(-1, 2) : real(-2, 2));
  c.yShift = c.dstRect.y - c.srcRoi.y * c.yFactor + (pick(0, 2) == 0 ? pick(-1, 2) : real(-2, 2));
  c.bottomUp = pick(0, 3) == 0;
  c.misalign = pick(0, 63);
  return c;
}

// One case through two kernel sets on copies of one source; returns false
// when the check refuses the case. `tolerance` < 0 asks for equal bytes.
bool RunTwoSets(const ResizeCase& c, std::mt19937& rng, const ResizeWithShiftKernelSet& first,
                const ResizeWithShiftKernelSet& second, double tolerance) {
  ResizeImages a(c, rng);
  ResizeImages b(c, rng);
  // Both image sets are built from the same advancing generator, so their sources differ until
  // they are copied here. The plane pointer has to be renewed too, since the assignment destroys
  // the plane it was taken from.
  for (size_t p = 0; p < a.src.size(); ++p) {
    b.src[p] = std::make_unique<TestPlane>(*a.src[p]);
    b.srcPlanes[p] = b.src[p]->Origin();
  }
  ResizeWithShiftContext ctx;
  // One check supplies the geometry for both runs, so a difference in the results cannot come from
  // differing arguments. A refused case returns before any kernel runs.
  if (CheckResizeWithShiftArgs(a.srcPlanes[0], c.srcSize, c.srcRoi, a.dstPlanes[0], c.dstRect, c.xFactor, c.yFactor,
                               c.xShift, c.yShift, c.interpolation, &ctx, &ctx) != StatusOk)
    return false;
  // Tier 0's size serves both sets; the guard check after each run therefore also tests that
  // neither set writes past that size.
  int32_t size = 0;
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0(c.srcRoi, c.dstRect, c.layout.channels, c.interpolation, &size), StatusOk);
  // Each run has its own work buffer, so the second set cannot profit from anything the first left
  // behind.
  auto run = [&](const ResizeWithShiftKernelSet& kernels, ResizeImages& im) {
    GuardedBuffer buffer(size, c.misalign);
    // Planar layouts pass the address of the array of plane pointers, the others the first plane's
    // own pointer; the last argument of the call tells the driver which of the two it got, so they
    // must change together.
    const void* src = c.layout.planar ? static_cast<const void*>(im.srcPlanes.data()) : im.srcPlanes[0];
    void* dst = c.layout.planar ? static_cast<void*>(im.dstPlanes.data()) : im.dstPlanes[0];
    EXPECT_EQ(RunResizeWithShiftWith(kernels, src, c.srcSize.width, c.srcSize.height, im.src[0]->Step(), dst,
                                     im.dst[0]->Step(), ctx.dstX0, ctx.dstY0, ctx.width, ctx.height, ctx.invXFactor,
                                     ctx.invYFactor, ctx.xOrigin, ctx.yOrigin, ctx.areaScale, ctx.mode, buffer.Data(),
                                     c.layout.pixelStride, c.layout.channels, c.sampleType, c.layout.planar ? 1 : 0),
              StatusOk);
    EXPECT_TRUE(buffer.GuardIntact()) << c.Describe();
  };
  run(first, a);
  run(second, b);
  for (size_t p = 0; p < a.dst.size(); ++p) {
    if (tolerance < 0) {
      EXPECT_EQ(a.dst[p]->Bytes(), b.dst[p]->Bytes()) << c.Describe() << " plane " << p;
      continue;
    }
    int failures = 0;
    for (int32_t row = 0; row < a.dst[p]->Rows() && failures < 5; ++row)
      for (int32_t e = 0; e < a.dst[p]->Elements() && failures < 5; ++e) {
        const double want = a.dst[p]->Get(row, e);
        const double got = b.dst[p]->Get(row, e);
        // Float tolerance grows with the expected value: 2e-5 at 300 allows about 0.006. For
        // integer samples it is a plain number of levels.
        const double allowed = c.sampleType == SampleTypeF32 ? tolerance * (1 + std::fabs(want)) : tolerance;
        // Written as a negated "less or equal" so that a NaN on one side only counts as a failure,
        // since every comparison with NaN is false. NaN on both sides is accepted.
        if (!(std::fabs(got - want) <= allowed) && !(std::isnan(got) && std::isnan(want))) {
          ADD_FAILURE() << c.Describe() << ": element (" << e << ", " << row << ") " << got << " against " << want;
          ++failures;
        }
      }
  }
  // True means that the case ran, not that the results agreed; callers look at HasFailure for
  // that.
  return true;
}

const int32_t kTypes[] = {SampleTypeU8, SampleTypeU16, SampleTypeF32, SampleTypeS16};

}  // namespace

TEST(ResizeWithShiftT3, EveryModeTypeAndLayoutAgreesWithTheModel) {
  std::mt19937 rng(34);
  int ran = 0;
  for (int32_t type : kTypes)
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode :
           {InterpolationNearest, InterpolationLinear, InterpolationCubicLagrange, InterpolationCubicBSpline,
            InterpolationCatmullRom, InterpolationCubicB05C03, InterpolationLanczos3})
        for (int i = 0; i < 5; ++i) {
          const ResizeCase c = RandomCase(rng, type, layout, mode);
          const double tolerance = mode == InterpolationNearest ? 0 : type == SampleTypeF32 ? 2e-5 : 1.0;
          // Refused cases are drawn but not counted, and the minimum at the end keeps the test
          // from passing when too few cases really ran.
          if (RunAndCompare(c, rng, tolerance, ResizeWithShiftKernels_T3) == StatusOk) ++ran;
          if (HasFailure()) return;
        }
  EXPECT_GT(ran, 600);
}

// Nearest, linear and area averages of integer samples give tier 0's bytes
// (floats: the linear members' single-precision steps, the box summers' last
// bit); cubic and Lanczos-3 within one level.
TEST(ResizeWithShiftT3, DriverAgreesWithTierZero) {
  std::mt19937 rng(3434);
  int ran = 0;
  for (int32_t type : kTypes)
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : {InterpolationNearest, InterpolationLinear, InterpolationCatmullRom,
                           InterpolationCubicBSpline, InterpolationLanczos3, InterpolationAreaAverage})
        for (int i = 0; i < 5; ++i) {
          const ResizeCase c = RandomCase(rng, type, layout, mode);
          const bool exact =
              mode == InterpolationNearest || mode == InterpolationLinear || mode == InterpolationAreaAverage;
          const double floatTolerance = mode == InterpolationNearest       ? 0.0
                                        : mode == InterpolationAreaAverage ? 1e-6
                                                                           : 2e-5;
          // The float tolerance applies to float samples alone. A U16 Lanczos-3 case gets 1.0 and
          // a U8 area average 0.0, while a float area average gets 1e-6, scaled by the expected
          // value in RunTwoSets.
          const double tolerance = type == SampleTypeF32 ? floatTolerance : exact ? 0.0 : 1.0;
          if (RunTwoSets(c, rng, ResizeWithShiftKernelsT0, ResizeWithShiftKernels_T3, tolerance)) ++ran;
          if (HasFailure()) return;
        }
  EXPECT_GT(ran, 500);
}

// Under one interior table, tier 3's weights, border strips and summers give
// tier 1's bytes in every mode but the float box path of mode 8.
TEST(ResizeWithShiftT3, BorderKernelsAreTierOnesBytes) {
  ResizeWithShiftKernelSet t3 = ResizeWithShiftKernels_T3;
  // The set is a copy, so this replaces the interior table for this test only. Any byte that still
  // differs must come from the members left in tier 3's set.
  t3.interior = ResizeWithShiftKernels_T1.interior;
  std::mt19937 rng(343);
  int ran = 0;
  for (int32_t type : kTypes)
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : {InterpolationLinear, InterpolationCubicLagrange, InterpolationCatmullRom,
                           InterpolationCubicB05C03, InterpolationLanczos3, InterpolationAreaAverage})
        for (int i = 0; i < 3; ++i) {
          // Skipped before the case is drawn, so these combinations use up no random numbers.
          if (mode == InterpolationAreaAverage && type == SampleTypeF32) continue;
          const ResizeCase c = RandomCase(rng, type, layout, mode);
          if (RunTwoSets(c, rng, ResizeWithShiftKernels_T1, t3, -1)) ++ran;
          if (HasFailure()) return;
        }
  EXPECT_GT(ran, 250);
}

namespace {

// What the driver handed its border and interior kernels.
struct Handed {
  int32_t counts[12] = {};
  int32_t innerWidth = -1, innerHeight = -1;
  const void* innerOrigin = nullptr;
};
// Global because the kernel signatures have no parameter through which a test could pass its own
// state. Each recorder overwrites the previous call's values.
Handed g_handed;

ZT_DECLARE_BORDER_LANCZOS3_PACKED(RecordLanczos3Border) {
  (void)src, (void)dst, (void)srcStep, (void)dstStep, (void)srcW, (void)srcH, (void)width, (void)height;
  (void)rowOffsets, (void)columnOffsets, (void)columnWeights, (void)rowWeights, (void)pixelStride, (void)channels;
  // The order here must match the expected lists of the strip count test. The counts are
  // cumulative from the edge, not separate bands: 1, 2 and 4 top rows mean that the four include
  // the two, and those the one.
  const int32_t c[12] = {topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topMidRows, bottomMidRows,
                         leftMidCols,  rightMidCols,    topRows,       bottomRows,     leftCols,   rightCols};
  std::memcpy(g_handed.counts, c, sizeof c);
}

ZT_DECLARE_BORDER_CUBIC_PACKED(RecordCubicBorder) {
  (void)src, (void)dst, (void)srcStep, (void)dstStep, (void)srcW, (void)srcH, (void)width, (void)height;
  (void)rowOffsets, (void)columnOffsets, (void)columnWeights, (void)rowWeights, (void)pixelStride, (void)channels;
  const int32_t c[8] = {topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols,
                        topRows,      bottomRows,      leftCols,      rightCols};
  std::memcpy(g_handed.counts, c, sizeof c);
}

ZT_DECLARE_BORDER_LINEAR_PACKED(RecordLinearBorder) {
  (void)src, (void)dst, (void)srcStep, (void)dstStep, (void)srcW, (void)srcH, (void)width, (void)height;
  (void)rowOffsets, (void)columnOffsets, (void)columnWeights, (void)rowWeights, (void)pixelStride, (void)channels;
  const int32_t c[4] = {topRows, bottomRows, leftCols, rightCols};
  std::memcpy(g_handed.counts, c, sizeof c);
}

// Shared by the three interior recorders; it keeps the destination pointer for comparison and
// writes no pixels.
void RecordInner(void* dst, int32_t width, int32_t height) {
  g_handed.innerOrigin = dst;
  g_handed.innerWidth = width;
  g_handed.innerHeight = height;
}

ZT_DECLARE_LANCZOS3_PACKED(RecordLanczos3Inner) {
  (void)src, (void)srcStep, (void)dstStep, (void)rowOffsets, (void)columnOffsets, (void)rowWeights;
  (void)columnWeights, (void)rowBuffer0, (void)rowBuffer1, (void)rowBuffer2, (void)rowBuffer3, (void)rowBuffer4;
  (void)rowBuffer5, (void)pixelStride, (void)channels;
  RecordInner(dst, width, height);
}

ZT_DECLARE_CUBIC_PACKED(RecordCubicInner) {
  (void)src, (void)srcStep, (void)dstStep, (void)rowOffsets, (void)columnOffsets, (void)rowWeights;
  (void)columnWeights, (void)rowBuffer0, (void)rowBuffer1, (void)rowBuffer2, (void)rowBuffer3, (void)pixelStride;
  (void)channels;
  RecordInner(dst, width, height);
}

ZT_DECLARE_LINEAR_PACKED(RecordLinearInner) {
  (void)src, (void)srcStep, (void)dstStep, (void)rowOffsets, (void)columnOffsets, (void)rowWeights;
  (void)columnWeights, (void)rowBufferA, (void)rowBufferB, (void)pixelStride, (void)channels;
  RecordInner(dst, width, height);
}

}  // namespace

// A 64 x 48 source onto 100 x 80 (inverse factors 0.64 and 0.6, origins 0),
// four-channel U8: the counts of every mode and the inner rectangle.
TEST(ResizeWithShiftT3, StripCountsOfTheWorkedUpscale) {
  ResizeKernelTable interior = *ResizeWithShiftKernels_T3.interior;
  // Slot 0 is the entry that a four-channel U8 run reaches. The table is a local copy, which must
  // outlive the kernel set pointing to it.
  interior.lanczos3Packed[0] = RecordLanczos3Inner;
  interior.cubicPacked[0] = RecordCubicInner;
  interior.linearPacked[0] = RecordLinearInner;
  ResizeWithShiftKernelSet kernels = ResizeWithShiftKernels_T3;
  kernels.interior = &interior;
  kernels.lanczos3Packed[0] = RecordLanczos3Border;
  kernels.cubicPacked[0] = RecordCubicBorder;
  kernels.linearPacked[0] = RecordLinearBorder;

  std::vector<uint8_t> src(64 * 48 * 4, 9), dst(100 * 80 * 4);
  // The counts fit positions at pixel centres. Row 77 lies at 0.6 * 77.5 - 0.5 = 46.0, and a cubic
  // reading rows 45 to 48 leaves the 48-row source, so the bottom strip has 3 rows; at the top,
  // row 2 lies at 1.0 and already has its row above, so 2 suffice. That is why the bottom inset is
  // listed separately.
  const struct {
    int32_t mode;
    std::vector<int32_t> counts;
    int32_t inset, bottomInset, innerWidth, innerHeight;
  } expected[] = {
      {InterpolationLanczos3, {1, 1, 1, 1, 2, 3, 2, 2, 4, 4, 4, 4}, 4, 4, 92, 72},
      {InterpolationCatmullRom, {1, 1, 1, 1, 2, 3, 2, 2}, 2, 3, 96, 75},
      {InterpolationLinear, {1, 1, 1, 1}, 1, 1, 98, 78},
  };
  for (const auto& e : expected) {
    // Without the reset, values from the previous mode could pass for this one's if a recorder
    // were not called.
    g_handed = Handed{};
    int32_t size = 0;
    ASSERT_EQ(GetResizeWithShiftBufferSize_T0({0, 0, 64, 48}, {0, 0, 100, 80}, 4, e.mode, &size), StatusOk);
    std::vector<uint8_t> buffer(static_cast<size_t>(size) + 64);
    ASSERT_EQ(RunResizeWithShiftWith(kernels, src.data(), 64, 48, 64 * 4, dst.data(), 100 * 4, 0, 0, 100, 80, 0.64, 0.6,
                                     0.0, 0.0, 0.0, e.mode, buffer.data(), 4, 4, SampleTypeU8, 0),
              StatusOk);
    EXPECT_EQ(std::vector<int32_t>(g_handed.counts, g_handed.counts + e.counts.size()), e.counts) << "mode " << e.mode;
    EXPECT_EQ(g_handed.innerWidth, e.innerWidth) << "mode " << e.mode;
    EXPECT_EQ(g_handed.innerHeight, e.innerHeight) << "mode " << e.mode;
    // The inner rectangle starts inset rows down and inset pixels in: for Lanczos-3, 4 * 400 + 4 *
    // 4 = 1616 bytes.
    EXPECT_EQ(g_handed.innerOrigin, dst.data() + e.inset * 100 * 4 + e.inset * 4) << "mode " << e.mode;
    // These two lines check the expected table against itself, not the driver.
    EXPECT_EQ(100 - e.innerWidth, 2 * e.inset);
    EXPECT_EQ(80 - e.innerHeight, e.inset + e.bottomInset);
  }
}

// Area averages of a 5 x 2 source with factors 0.4 and 0.5 (steps 2.5 and 2)
// into a 2 x 1 rectangle, through the tier-3 entries.
TEST(ResizeWithShiftT3, AreaAverageWorkedExamples) {
  // The parameter bytes is both the pixel size and the channel count, as every channel is one
  // byte. One extra 0xEE byte after the two pixels shows a write past the row; it is checked and
  // then removed before the comparison.
  auto run = [](auto entry, const std::vector<uint8_t>& src, int32_t bytes) {
    std::vector<uint8_t> dst(2 * bytes + 1, 0xEE);
    int32_t size = 0;
    EXPECT_EQ(GetResizeWithShiftBufferSize({0, 0, 5, 2}, {0, 0, 2, 1}, bytes, InterpolationAreaAverage, &size),
              StatusOk);
    std::vector<uint8_t> work(static_cast<size_t>(size));
    EXPECT_EQ(entry(src.data(), {5, 2}, 5 * bytes, {0, 0, 5, 2}, dst.data(), 2 * bytes, {0, 0, 2, 1}, 0.4, 0.5, 0.0,
                    0.0, InterpolationAreaAverage, work.data()),
              StatusOk);
    EXPECT_EQ(dst.back(), 0xEE);
    dst.pop_back();
    return dst;
  };
  std::vector<uint8_t> four;
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 5; ++x) {
      four.push_back(static_cast<uint8_t>(10 + 20 * r + 10 * x));
      four.push_back(0);
      four.push_back(r == 0 ? 100 : 200);
      four.push_back(255);
    }
  // Each output pixel covers 2.5 columns and both rows. The first channel's column means are 20,
  // 30, 40, 50, 60, so the pixels are (20 + 30 + 0.5 * 40) / 2.5 = 28 and (0.5 * 40 + 50 + 60) /
  // 2.5 = 52; the third channel is the mean of 100 and 200.
  EXPECT_EQ(run(ResizeWithShift32_T3, four, 4), (std::vector<uint8_t>{28, 0, 150, 255, 52, 0, 150, 255}));

  const std::vector<uint8_t> three = {10, 100, 200, 20, 110, 210, 30, 120, 220, 40, 130, 230, 50, 140, 240,
                                      30, 0,   5,   40, 0,   7,   50, 0,   9,   60, 0,   11,  70, 0,   13};
  // The third channel shows rounding in both directions: its column sums 205, 217, 229, 241, 253
  // give 536.5 / 5 = 107.3, stored as 107, and 608.5 / 5 = 121.7, stored as 122.
  EXPECT_EQ(run(ResizeWithShift24_T3, three, 3), (std::vector<uint8_t>{28, 54, 107, 52, 66, 122}));
}
