/*
 * Checks the area-average downscale against an independent box mean and against hand-worked
 * pixels. Each random or fixed case becomes a ResizeCase, whose images are filled, copied as a
 * "before" picture and run through the driver. Every destination element is then compared: results
 * inside the scaled size with the mean, the rest with the copy. The random tests share one
 * generator between building cases and filling images, so a changed draw shifts every later case.
 * The remaining tests call the 8-bit entries directly for rounding, cut columns, plain copying and
 * refusals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "box_reference.h"
#include "resize_case.h"
#include "primitives/resize/area_average_downscale.h"
#include "primitives/resize/resize_by_factor.h"

namespace {

// The region may run past the right and bottom of the source; users of the case clip it before
// working out result sizes. Factors are destination over source, so 0.4 means 2.5 source columns a
// result.
struct DownscaleCase {
  int32_t sampleType;
  ResizeLayout layout;
  ImageSize srcSize;
  ImageRect srcRoi;
  ImageSize dstSize;
  double xFactor, yFactor;
  bool bottomUp;
};

// The image builder and the trace text take a ResizeCase, so the case is carried over with the
// interpolation fixed to the area average.
ResizeCase AsResizeCase(const DownscaleCase& d) {
  ResizeCase c;
  c.sampleType = d.sampleType;
  c.layout = d.layout;
  c.srcSize = d.srcSize;
  c.srcRoi = d.srcRoi;
  c.dstSize = d.dstSize;
  c.xFactor = d.xFactor;
  c.yFactor = d.yFactor;
  c.bottomUp = d.bottomUp;
  c.interpolation = InterpolationAreaAverage;
  return c;
}

// Runs the driver and compares every result with the box mean over the
// region (rows and columns past it repeat its edge); everything else of the
// destination keeps its bytes.
void CheckAgainstBoxMean(const DownscaleCase& d, std::mt19937& rng, bool uniform = false,
                         const DownscaleAreaAverageKernels& kernels = DownscaleAreaAverageKernelsT0) {
  const ResizeCase c = AsResizeCase(d);
  SCOPED_TRACE(c.Describe());
  ResizeImages images(c, rng);
  const double drawn = images.src[0]->RandomSample(rng);
  // A float sample is rounded to single first, so the expected value is one that a float plane can
  // hold.
  const double fixed = c.sampleType == SampleTypeF32 ? static_cast<float>(drawn) : drawn;
  if (uniform)
    for (auto& plane : images.src)
      for (int32_t r = 0; r < plane->Rows(); ++r)
        for (int32_t e = 0; e < plane->Elements(); ++e) plane->Set(r, e, fixed);
  // The copy must be taken before the driver runs, as it is the reference for every element that
  // has to stay unchanged.
  for (size_t p = 0; p < images.dst.size(); ++p) *images.before[p] = *images.dst[p];
  const void* src = c.layout.planar ? static_cast<const void*>(images.srcPlanes.data()) : images.srcPlanes[0];
  void* dst = c.layout.planar ? static_cast<void*>(images.dstPlanes.data()) : images.dstPlanes[0];
  ASSERT_EQ(RunResizeByFactorAreaAverageWith(
                kernels, src, c.srcSize.width, c.srcSize.height, images.src[0]->Step(), c.srcRoi.x, c.srcRoi.y,
                c.srcRoi.width, c.srcRoi.height, dst, images.dst[0]->Step(), c.dstSize.width, c.dstSize.height,
                c.xFactor, c.yFactor, c.layout.pixelStride, c.layout.channels, c.sampleType, c.layout.planar ? 1 : 0),
            StatusOk);
  // Only the part of the region inside the source counts: a region 5 wide from column 8 of a
  // 10-wide source leaves 2 columns.
  const int32_t RW = std::min(c.srcRoi.width, c.srcSize.width - c.srcRoi.x);
  const int32_t RH = std::min(c.srcRoi.height, c.srcSize.height - c.srcRoi.y);
  int32_t NW = 0, NH = 0;
  ASSERT_EQ(ResizeByFactorResultSize(RW, c.xFactor, c.dstSize.width, &NW), StatusOk);
  ASSERT_EQ(ResizeByFactorResultSize(RH, c.yFactor, c.dstSize.height, &NH), StatusOk);
  // With both factors 0.5 the float tolerance is 48 * 2^-23, about 5.7e-6; integer samples may
  // differ by one.
  const double ix = 1.0 / c.xFactor, iy = 1.0 / c.yFactor;
  // Floats: a few units of the last place for every rounded addition of
  // samples up to 2 in magnitude.
  const double tolerance = c.sampleType == SampleTypeF32 ? 4 * 0x1p-23 * (ix * iy + ix + iy + 4) : 1.0;
  // Both loops and the element loop stop at five failures, so one broken case does not flood the
  // log.
  int failures = 0;
  for (size_t p = 0; p < images.dst.size() && failures < 5; ++p) {
    const int32_t perPixel = c.layout.planar ? 1 : c.layout.pixelStride;
    for (int32_t row = 0; row < c.dstSize.height && failures < 5; ++row)
      for (int32_t e = 0; e < images.dst[p]->Elements() && failures < 5; ++e) {
        // Packed rows interleave channels: with a stride of 4, element 9 is channel 1 of pixel 2.
        // In planar images the element is the pixel and the plane index is the channel. A channel
        // past the layout's count is padding and must keep its bytes.
        const int32_t x = e / perPixel;
        const int32_t ch = c.layout.planar ? static_cast<int32_t>(p) : e % perPixel;
        const double got = images.dst[p]->Get(row, e);
        if (x >= NW || row >= NH || ch >= c.layout.channels) {
          if (got != images.before[p]->Get(row, e)) {
            ADD_FAILURE() << "element (" << e << ", " << row << ") changed";
            ++failures;
          }
          continue;
        }
        auto sample = [&](int32_t r, int32_t col) { return images.Sample(c, c.srcRoi.y + r, c.srcRoi.x + col, ch); };
        const double mean =
            uniform ? fixed : box_reference::BoxMean(sample, RW, RH, x * ix, (x + 1) * ix, row * iy, (row + 1) * iy);
        // A uniform integer picture allows no error at all, while float sums may still round.
        const bool exact = uniform && c.sampleType != SampleTypeF32;
        if (exact ? got != mean : std::fabs(got - mean) > tolerance) {
          ADD_FAILURE() << "pixel (" << x << ", " << row << ") channel " << ch << ": " << got << " against " << mean;
          ++failures;
        }
      }
  }
}

DownscaleCase RandomCase(std::mt19937& rng, int i) {
  static const int32_t types[] = {SampleTypeU8, SampleTypeU16, SampleTypeF32};
  std::uniform_int_distribution<int> size(1, 40);
  DownscaleCase d;
  // Type and layout cycle at different rates, so any 18 consecutive indices cover every pairing of
  // the three types and six layouts.
  d.sampleType = types[i % 3];
  d.layout = kResizeLayouts[(i / 3) % 6];
  d.srcSize = {size(rng) + 2, size(rng) + 2};
  // The origin lies inside the source, so at least one column and row remain after clipping.
  d.srcRoi.x = std::uniform_int_distribution<int>(0, d.srcSize.width - 1)(rng);
  d.srcRoi.y = std::uniform_int_distribution<int>(0, d.srcSize.height - 1)(rng);
  d.srcRoi.width = size(rng);
  d.srcRoi.height = size(rng);
  // Whole reciprocals half the time on each axis, so every ratio kind runs.
  auto factor = [&](int bit) {
    if ((i >> bit) & 1) return 1.0 / std::uniform_int_distribution<int>(1, 6)(rng);
    return std::uniform_real_distribution<double>(0.12, 1.0)(rng);
  };
  // Bits 4 and 5 of the index are independent, so 64 indices pass through both axes cut, either
  // one whole, and both whole, before the lower limit below is applied.
  d.xFactor = factor(4);
  d.yFactor = factor(5);
  const int32_t RW = std::min(d.srcRoi.width, d.srcSize.width - d.srcRoi.x);
  const int32_t RH = std::min(d.srcRoi.height, d.srcSize.height - d.srcRoi.y);
  // Keeps the scaled size at 0.55 or more, since a size that is too small is refused. One
  // remaining column with a factor of 1/6 is raised to 0.55.
  d.xFactor = std::max(d.xFactor, 0.55 / RW);
  d.yFactor = std::max(d.yFactor, 0.55 / RH);
  d.dstSize = {size(rng), size(rng)};
  d.bottomUp = (i & 64) != 0;
  return d;
}

}  // namespace

// The first block is 1, 2, 3, 4: 10 / 4 = 2.5 gives 3. The second sums to 41, and 10.25 gives 10.
TEST(AreaAverageDownscale, HalvingAveragesBlocksWithHalvesRoundedUp) {
  const uint8_t src[16] = {1, 2, 10, 10, 3, 4, 10, 11, 0, 0, 255, 255, 0, 1, 255, 255};
  uint8_t dst[4] = {};
  EXPECT_EQ(ResizeByFactor8(src, {4, 4}, 4, {0, 0, 4, 4}, dst, 2, {2, 2}, 0.5, 0.5, InterpolationAreaAverage),
            StatusOk);
  EXPECT_EQ(dst[0], 3);
  EXPECT_EQ(dst[1], 10);
  EXPECT_EQ(dst[2], 0);
  EXPECT_EQ(dst[3], 255);
}

// Eight columns scale to 3.2, so three results are written and the last half of column 7 enters
// none of them.
TEST(AreaAverageDownscale, ShareOfACutColumn) {
  // Reciprocal 2.5 on one row: result 0 is columns 0, 1 and half of 2.
  const uint8_t src[8] = {10, 20, 40, 60, 80, 100, 120, 140};
  uint8_t dst[3] = {};
  EXPECT_EQ(ResizeByFactor8(src, {8, 1}, 8, {0, 0, 8, 1}, dst, 3, {3, 1}, 0.4, 1.0, InterpolationAreaAverage),
            StatusOk);
  EXPECT_EQ(dst[0], 20);   // (10 + 20 + 20) / 2.5
  EXPECT_EQ(dst[1], 64);   // (20 + 60 + 80) / 2.5
  EXPECT_EQ(dst[2], 116);  // (100 + 120 + 70) / 2.5
}

TEST(AreaAverageDownscale, FactorOneCopiesTheRegion) {
  std::mt19937 rng(2);
  std::vector<uint8_t> src(9 * 7 * 4), dst(5 * 3 * 4, 0);
  for (auto& v : src) v = static_cast<uint8_t>(rng());
  EXPECT_EQ(ResizeByFactor32(src.data(), {9, 7}, 36, {2, 3, 5, 3}, dst.data(), 20, {5, 3}, 1.0, 1.0,
                             InterpolationAreaAverage),
            StatusOk);
  // The offset 8 is two columns of four bytes and the 3 is the region's first row; all four bytes
  // of a pixel are compared.
  for (int y = 0; y < 3; ++y)
    for (int e = 0; e < 20; ++e) EXPECT_EQ(dst[y * 20 + e], src[(y + 3) * 36 + 8 + e]);
}

TEST(AreaAverageDownscale, AgreesWithTheBoxMean) {
  std::mt19937 rng(11);
  for (int i = 0; i < 216; ++i) CheckAgainstBoxMean(RandomCase(rng, i), rng);
  // A one-pixel result from a region narrower and lower than its box.
  CheckAgainstBoxMean({SampleTypeU8, kResizeLayouts[2], {10, 10}, {8, 8, 5, 5}, {4, 4}, 0.3, 0.26, false}, rng);
}

TEST(AreaAverageDownscale, KeepsAUniformPictureUniform) {
  std::mt19937 rng(12);
  for (int i = 0; i < 72; ++i) CheckAgainstBoxMean(RandomCase(rng, i), rng, true);
  // 16-bit blocks of 300 x 300 sum past 2^32.
  CheckAgainstBoxMean(
      {SampleTypeU16, kResizeLayouts[0], {300, 300}, {0, 0, 300, 300}, {1, 1}, 1.0 / 300, 1.0 / 300, false}, rng, true);
  CheckAgainstBoxMean(
      {SampleTypeU16, kResizeLayouts[3], {600, 600}, {0, 0, 600, 600}, {2, 2}, 1.0 / 300, 1.0 / 300, false}, rng, true);
}

TEST(AreaAverageDownscale, RefusesWhatItCannotScale) {
  uint8_t src[64] = {};
  uint8_t dst[64];
  std::fill(std::begin(dst), std::end(dst), 0x77);
  struct Call {
    const uint8_t* src;
    uint8_t* dst;
    ImageSize srcSize;
    ImageRect roi;
    ImageSize dstSize;
    double xFactor, yFactor;
    PrimitiveStatus status;
  };
  // The region starting at column 8 also has an empty destination, so its expected status fixes
  // that the region is checked first. In the last row 8 * 0.05 = 0.4 rows is too small a result.
  const Call calls[] = {
      {nullptr, dst, {8, 8}, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5, StatusNullPointer},
      {src, nullptr, {8, 8}, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5, StatusNullPointer},
      {src, dst, {0, 8}, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5, StatusBadSize},
      {src, dst, {8, 8}, {0, -1, 8, 8}, {4, 4}, 0.5, 0.5, StatusBadSize},
      {src, dst, {8, 8}, {8, 0, 8, 8}, {0, 0}, 0.5, 0.5, StatusRoiOutsideSource},
      {src, dst, {8, 8}, {0, 0, 8, 8}, {4, 0}, 0.5, 0.5, StatusBadSize},
      {src, dst, {8, 8}, {0, 0, 8, 8}, {4, 4}, 0.0, 0.5, StatusBadResizeFactor},
      {src, dst, {8, 8}, {0, 0, 8, 8}, {4, 4}, 0.5, 0.05, StatusScaledSizeTooSmall},
  };
  for (const Call& c : calls)
    EXPECT_EQ(ResizeByFactor8(c.src, c.srcSize, 8, c.roi, c.dst, 8, c.dstSize, c.xFactor, c.yFactor,
                              InterpolationAreaAverage),
              c.status);
  // No refused call may have written a single byte.
  for (uint8_t b : dst) EXPECT_EQ(b, 0x77);
}
