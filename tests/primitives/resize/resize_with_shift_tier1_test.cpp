// The tier-1 driver of resize with shift: against the brute-force model on
// random cases of every mode, sample type and layout, and against the tier-0
// driver on the same inputs (area averages exactly, the rest within the
// single-precision tolerance of the tier).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "primitives/tiers/resize/resize_with_shift_tiers.h"
#include "resize_case.h"

namespace {

// Sources up to 90 pixels wide: the vector row passes and their tails run.
ResizeCase RandomWideCase(std::mt19937& rng, int32_t sampleType, const ResizeLayout& layout, int32_t mode) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  ResizeCase c;
  c.sampleType = sampleType;
  c.layout = layout;
  c.interpolation = mode;
  c.srcSize = {pick(1, 90), pick(1, 20)};
  c.srcRoi = {pick(0, c.srcSize.width / 4), pick(0, c.srcSize.height / 4), c.srcSize.width, c.srcSize.height};
  const double xFactor = mode == InterpolationAreaAverage ? real(0.1, 0.95) : std::exp(real(-1.2, 1.2));
  const double yFactor = mode == InterpolationAreaAverage ? real(0.1, 0.95) : std::exp(real(-1.2, 1.2));
  c.xFactor = pick(0, 4) == 0 && mode == InterpolationAreaAverage ? 1.0 / pick(2, 4) : xFactor;
  c.yFactor = pick(0, 4) == 0 && mode == InterpolationAreaAverage ? 1.0 / pick(2, 4) : yFactor;
  c.dstSize = {std::max(1, static_cast<int>(c.srcSize.width * c.xFactor) + 6),
               std::max(1, static_cast<int>(c.srcSize.height * c.yFactor) + 6)};
  c.dstRect = {pick(0, 2), pick(0, 2), 0, 0};
  c.dstRect.width = c.dstSize.width - c.dstRect.x;
  c.dstRect.height = c.dstSize.height - c.dstRect.y;
  c.xShift = c.dstRect.x - c.srcRoi.x * c.xFactor + (pick(0, 2) == 0 ? pick(-1, 2) : real(-2, 2));
  c.yShift = c.dstRect.y - c.srcRoi.y * c.yFactor + (pick(0, 2) == 0 ? pick(-1, 2) : real(-2, 2));
  c.bottomUp = pick(0, 3) == 0;
  c.misalign = pick(0, 63);
  return c;
}

// Both drivers on one case; returns false when the check refuses it.
bool RunBothDrivers(const ResizeCase& c, std::mt19937& rng, double tolerance) {
  ResizeImages images(c, rng);
  ResizeImages other(c, rng);
  for (size_t p = 0; p < images.src.size(); ++p) other.src[p] = std::make_unique<TestPlane>(*images.src[p]);
  other.srcPlanes.clear();
  for (auto& plane : other.src) other.srcPlanes.push_back(plane->Origin());
  ResizeWithShiftContext ctx;
  if (CheckResizeWithShiftArgs(images.srcPlanes[0], c.srcSize, c.srcRoi, images.dstPlanes[0], c.dstRect, c.xFactor,
                               c.yFactor, c.xShift, c.yShift, c.interpolation, &ctx, &ctx) != StatusOk)
    return false;
  RunCheckedCase(ResizeWithShiftKernelsT0, c, ctx, images);
  RunCheckedCase(ResizeWithShiftKernels_T1, c, ctx, other);
  int failures = 0;
  for (size_t p = 0; p < images.dst.size() && failures < 5; ++p)
    for (int32_t row = 0; row < images.dst[p]->Rows() && failures < 5; ++row)
      for (int32_t e = 0; e < images.dst[p]->Elements() && failures < 5; ++e) {
        const double want = images.dst[p]->Get(row, e);
        const double got = other.dst[p]->Get(row, e);
        const double allowed = c.sampleType == SampleTypeF32 ? tolerance * (1 + std::fabs(want)) : tolerance;
        if (!(std::fabs(got - want) <= allowed) && !(std::isnan(got) && std::isnan(want))) {
          ADD_FAILURE() << c.Describe() << ": element (" << e << ", " << row << ") tier 1 " << got << " tier 0 "
                        << want;
          ++failures;
        }
      }
  return true;
}

}  // namespace

TEST(ResizeWithShiftTier1, EveryModeTypeAndLayoutAgreesWithTheModel) {
  std::mt19937 rng(32);
  int ran = 0;
  for (int32_t type : {SampleTypeU8, SampleTypeU16, SampleTypeF32, SampleTypeS16})
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : kResizeFilterModes)
        for (int i = 0; i < 6; ++i) {
          ResizeCase c = RandomWideCase(rng, type, layout, mode);
          const double tolerance = mode == InterpolationNearest ? 0 : type == SampleTypeF32 ? 2e-5 : 1.0;
          if (RunAndCompare(c, rng, tolerance, ResizeWithShiftKernels_T1) == StatusOk) ++ran;
          if (HasFailure()) return;
        }
  EXPECT_GT(ran, 800);
}

// Nearest, linear and area averages of integer samples equal tier 0's bytes;
// the single-precision modes are within one level (floats: a few units in
// the last place of the larger values).
TEST(ResizeWithShiftTier1, DriverAgreesWithTierZero) {
  std::mt19937 rng(3232);
  int ran = 0;
  for (int32_t type : {SampleTypeU8, SampleTypeU16, SampleTypeF32, SampleTypeS16})
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : {InterpolationNearest, InterpolationLinear, InterpolationCubicLagrange,
                           InterpolationCubicB05C03, InterpolationLanczos3, InterpolationAreaAverage})
        for (int i = 0; i < 5; ++i) {
          ResizeCase c = RandomWideCase(rng, type, layout, mode);
          const bool exact =
              mode == InterpolationNearest || mode == InterpolationLinear || mode == InterpolationAreaAverage;
          const double floatTolerance = exact && mode != InterpolationLinear ? 1e-6 : 2e-5;
          const double tolerance = type == SampleTypeF32 ? floatTolerance : exact ? 0.0 : 1.0;
          if (RunBothDrivers(c, rng, tolerance)) ++ran;
          if (HasFailure()) return;
        }
  EXPECT_GT(ran, 500);
}
