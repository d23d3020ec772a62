// Resize with shift against a brute-force model of the separable filter with
// clamped source indices, over random sizes, shifts, factors, sample types
// and layouts.
#include <gtest/gtest.h>

#include <random>

#include "resize_case.h"

namespace {

ResizeCase RandomCase(std::mt19937& rng, int32_t sampleType, const ResizeLayout& layout, int32_t mode) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  ResizeCase c;
  c.sampleType = sampleType;
  c.layout = layout;
  c.interpolation = mode;
  c.srcSize = {pick(1, 18), pick(1, 18)};
  c.srcRoi.x = pick(0, c.srcSize.width - 1);
  c.srcRoi.y = pick(0, c.srcSize.height - 1);
  c.srcRoi.width = pick(1, c.srcSize.width + 2);
  c.srcRoi.height = pick(1, c.srcSize.height + 2);
  c.dstSize = {pick(1, 30), pick(1, 30)};
  c.dstRect.x = pick(0, c.dstSize.width - 1);
  c.dstRect.y = pick(0, c.dstSize.height - 1);
  c.dstRect.width = pick(1, c.dstSize.width - c.dstRect.x);
  c.dstRect.height = pick(1, c.dstSize.height - c.dstRect.y);
  c.xFactor = std::exp(real(std::log(0.25), std::log(4.0)));
  c.yFactor = std::exp(real(std::log(0.25), std::log(4.0)));
  // Whole factors and shifts now and then: positions on exact pixel edges.
  if (pick(0, 3) == 0) c.xFactor = pick(1, 3);
  if (pick(0, 3) == 0) c.yFactor = 1.0 / pick(1, 3);
  // Shifts that put the mapped region's start near the rectangle's start,
  // sometimes on a whole pixel.
  c.xShift = c.dstRect.x - c.srcRoi.x * c.xFactor + (pick(0, 2) == 0 ? pick(-2, 2) : real(-3, 0.5 * c.dstRect.width));
  c.yShift = c.dstRect.y - c.srcRoi.y * c.yFactor + (pick(0, 2) == 0 ? pick(-2, 2) : real(-3, 0.5 * c.dstRect.height));
  c.bottomUp = pick(0, 3) == 0;
  c.misalign = pick(0, 63);
  return c;
}

}  // namespace

TEST(ResizeWithShiftReference, EveryModeTypeAndLayoutAgreesWithTheModel) {
  std::mt19937 rng(20261227);
  int ran = 0;
  for (int32_t type : {SampleTypeU8, SampleTypeU16, SampleTypeF32, SampleTypeS16})
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : kResizeFilterModes)
        for (int i = 0; i < 20; ++i) {
          ResizeCase c = RandomCase(rng, type, layout, mode);
          double tolerance = type == SampleTypeF32 ? 2e-5 : 1.0;
          if (mode == InterpolationNearest) tolerance = 0;
          if (RunAndCompare(c, rng, tolerance) == StatusOk) ++ran;
          if (HasFailure()) return;
        }
  EXPECT_GT(ran, 1500);
}

// A bottom-up source gives the pixels of the same picture stored top-down,
// the bottom strips included.
TEST(ResizeWithShiftReference, BottomUpSourcesMatchTopDown) {
  std::mt19937 rng(7);
  for (int32_t type : {SampleTypeU8, SampleTypeU16, SampleTypeF32, SampleTypeS16})
    for (int32_t mode : {InterpolationLinear, InterpolationCatmullRom, InterpolationLanczos3})
      for (const ResizeLayout& layout : kResizeLayouts) {
        ResizeCase c;
        c.sampleType = type;
        c.layout = layout;
        c.interpolation = mode;
        c.srcSize = {9, 8};
        c.srcRoi = {0, 0, 9, 8};
        c.dstSize = {30, 27};
        c.dstRect = {0, 0, 30, 27};
        c.xFactor = 3.1;
        c.yFactor = 3.3;  // enlarging: several rows in each bottom-strip class
        c.xShift = 0.7;
        c.yShift = 0.4;
        c.bottomUp = true;
        ASSERT_EQ(RunAndCompare(c, rng, type == SampleTypeF32 ? 2e-5 : 1.0), StatusOk);
        if (HasFailure()) return;
      }
}

// Reductions that move the centre row by four to twelve source rows between
// destination rows: every work row of the cubic ring and the Lanczos-3
// window is filtered again.
TEST(ResizeWithShiftReference, StrongReductionsRefillTheWorkRows) {
  std::mt19937 rng(11);
  for (int32_t type : {SampleTypeU8, SampleTypeS16, SampleTypeF32})
    for (int32_t mode : {InterpolationCubicLagrange, InterpolationCatmullRom, InterpolationLanczos3})
      for (const ResizeLayout& layout : {kResizeLayouts[0], kResizeLayouts[2], kResizeLayouts[3]})
        for (int i = 0; i < 4; ++i) {
          ResizeCase c;
          c.sampleType = type;
          c.layout = layout;
          c.interpolation = mode;
          c.srcSize = {70, 90};
          c.srcRoi = {0, 0, 70, 90};
          c.dstSize = {12, 12};
          c.dstRect = {0, 0, 12, 12};
          c.xFactor = std::uniform_real_distribution<double>(0.08, 0.25)(rng);
          c.yFactor = std::uniform_real_distribution<double>(0.08, 0.25)(rng);
          c.xShift = std::uniform_real_distribution<double>(-0.5, 0.5)(rng);
          c.yShift = std::uniform_real_distribution<double>(-0.5, 0.5)(rng);
          c.bottomUp = i % 2 == 1;
          ASSERT_EQ(RunAndCompare(c, rng, type == SampleTypeF32 ? 2e-5 : 1.0), StatusOk);
          if (HasFailure()) return;
        }
}
