/*
 * Compares resize by factor with a reference that sums the separable filter in double precision,
 * then pins result sizes, crops, fallbacks, status codes and hand-worked pixels through direct
 * calls to the entries. In the reference tests RandomCase draws a case, RunByFactor builds its
 * images, makes the call and records the clipped region and result size, and CheckAgainstReference
 * walks the destination, asking Position where a pixel falls and AxisTaps which source pixels and
 * weights make it. The random tests pass one seeded generator through cases and pixels, so an
 * added or reordered draw changes the cases after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "resize_case.h"
#include "primitives/resize/kernels/resize_weights.h"
#include "primitives/resize/resize_by_factor.h"
#include "primitives/resize/resize_with_shift.h"

namespace {

// The mode resize by factor runs for a source size.
int32_t EffectiveMode(int32_t mode, ImageSize s) {
  // The tests run from the longest filter down so that one source can fall through several:
  // Lanczos-3 on 3 x 50 becomes cubic and then linear, and on 1 x 50 it ends at nearest. One short
  // side changes the mode of both axes. AxisTaps relies on this for its index limits, which need
  // at least 2 pixels for linear and 4 for cubic.
  if (mode == InterpolationLanczos3 && (s.width < 8 || s.height < 8)) mode = InterpolationCubicLagrange;
  if (mode == InterpolationCubicLagrange && (s.width < 4 || s.height < 4)) mode = InterpolationLinear;
  if (s.width < 2 || s.height < 2) mode = InterpolationNearest;
  return mode;
}

// Taps of one axis at region position x: image indices and weights, every
// index inside the image.
struct Taps {
  // Only the first count entries carry taps.
  int32_t index[6];
  double weight[6];
  int count;
};

// x counts from the region's start and before is that start in the image, so a is the image
// coordinate. Taps may reach past the region into the surrounding image; only the image's border
// stops them. regionLast matters to nearest alone.
Taps AxisTaps(int32_t mode, double x, int32_t before, int32_t imageSize, int32_t regionLast) {
  Taps t{};
  const double a = before + x;
  switch (mode) {
    case InterpolationNearest:
      t.count = 1;
      // The 1e-7 keeps a position that rounding left a hair under 3 on pixel 3 instead of pixel 2.
      // The limit catches a centre past the end: one pixel at factor 0.5 gives x = 0.5 / 0.5 = 1,
      // pulled back to 0 when regionLast is 0.
      t.index[0] = before + std::min(static_cast<int32_t>(std::trunc(x + 1e-7)), regionLast);
      t.weight[0] = 1;
      break;
    case InterpolationLinear: {
      // The pair may not start on the last column. In an image 10 wide, a = 9 gives i0 = 8 and f =
      // 1, so column 9 takes all the weight and column 10 is not read.
      const int32_t i0 = std::min(static_cast<int32_t>(std::floor(a + 1e-7)), imageSize - 2);
      const double f = a - i0;
      t.count = 2;
      t.index[0] = i0;
      t.index[1] = i0 + 1;
      t.weight[0] = 1 - f;
      t.weight[1] = f;
      break;
    }
    case InterpolationCubicLagrange: {
      // At a border the window of four moves inward instead of repeating pixels, so f leaves the
      // range 0 to 1. In an image 10 wide, a = 0.5 gives w0 = 0 and f = -0.5, and a = 8.5 gives w0
      // = 6 and f = 1.5.
      const int32_t w0 = std::clamp(static_cast<int32_t>(std::floor(a + 1e-7)) - 1, 0, imageSize - 4);
      const double f = a - w0 - 1;
      t.count = 4;
      for (int k = 0; k < 4; ++k) {
        t.index[k] = w0 + k;
        t.weight[k] = resize_reference::LagrangeTap(k, f);
      }
      break;
    }
    default: {
      const int32_t c = static_cast<int32_t>(std::trunc(x + 1e-7));
      const float f = static_cast<float>(x - c);
      float w[6];
      // The weights are taken as given from the generator; this branch judges where the six taps
      // fall and how they are summed.
      MakeLanczos3Weights(&f, 1, w);
      t.count = 6;
      for (int k = 0; k < 6; ++k) {
        // Unlike cubic, the window stays centred and each index is clamped alone, so a border
        // pixel can count several times: before = 0 and c = 0 give 0, 0, 0, 1, 2, 3.
        t.index[k] = std::clamp(before + c + k - 2, 0, imageSize - 1);
        t.weight[k] = w[k];
      }
      break;
    }
  }
  return t;
}

// Positions of one axis as resize by factor places them.
double Position(int32_t mode, int32_t j, double factor, int32_t regionSize) {
  // Nearest samples at pixel centres. The filters pin the first output to the region's first pixel
  // and the far end to its last: 10 pixels at factor 2 step by 9 / 19, so j = 19 lands on 9. The
  // scaled length stays unrounded, so 7 pixels at 1.5 step by 6 / 9.5. At a length of 1 or less
  // the step would be infinite or negative, so the position is 0.
  if (mode == InterpolationNearest) return (j + 0.5) / factor;
  const double scaled = regionSize * factor;
  return scaled > 1 ? j * ((regionSize - 1) / (scaled - 1)) : 0.0;
}

// One call and what is needed to judge it. RW and RH are the region after clipping to the image,
// NW and NH the result size after the destination's limit.
struct ByFactorRun {
  ResizeCase c;
  std::unique_ptr<ResizeImages> images;
  int32_t NW = 0, NH = 0, RW = 0, RH = 0;
  PrimitiveStatus status = StatusOk;
};

// With uniform set, the random source samples are overwritten by one value before the call; the
// destination keeps its prior contents, which the check compares against.
ByFactorRun RunByFactor(const ResizeCase& c, std::mt19937& rng, bool uniform = false) {
  ByFactorRun run;
  run.c = c;
  run.images = std::make_unique<ResizeImages>(c, rng);
  ResizeImages& im = *run.images;
  if (uniform) {
    const double v = c.sampleType == SampleTypeF32 ? 0.375 : c.sampleType == SampleTypeU16 ? 40000 : 201;
    for (auto& plane : im.src)
      for (int32_t r = 0; r < plane->Rows(); ++r)
        for (int32_t e = 0; e < plane->Elements(); ++e) plane->Set(r, e, v);
  }
  // Planar layouts pass the array of plane pointers, packed ones the single plane's own pointer.
  const void* src = c.layout.planar ? static_cast<const void*>(im.srcPlanes.data()) : im.srcPlanes[0];
  void* dst = c.layout.planar ? static_cast<void*>(im.dstPlanes.data()) : im.dstPlanes[0];
  run.status = RunResizeByFactor(src, c.srcSize.width, c.srcSize.height, im.src[0]->Step(), c.srcRoi.x, c.srcRoi.y,
                                 c.srcRoi.width, c.srcRoi.height, dst, im.dst[0]->Step(), c.dstSize.width,
                                 c.dstSize.height, c.xFactor, c.yFactor, 0.0, 0.0, c.layout.pixelStride,
                                 c.layout.channels, c.sampleType, c.layout.planar ? 1 : 0, c.interpolation);
  run.RW = std::min(c.srcRoi.width, c.srcSize.width - c.srcRoi.x);
  run.RH = std::min(c.srcRoi.height, c.srcSize.height - c.srcRoi.y);
  // The extent comes from the library's own size rule; ResultSizeAndCrop and WorkedExamples pin
  // that rule with literal numbers.
  ResizeByFactorResultSize(run.RW, c.xFactor, c.dstSize.width, &run.NW);
  ResizeByFactorResultSize(run.RH, c.yFactor, c.dstSize.height, &run.NH);
  return run;
}

// Every written element against the separable filter evaluated directly,
// every other element unchanged.
void CheckAgainstReference(const ByFactorRun& run, bool uniform) {
  const ResizeCase& c = run.c;
  const ResizeImages& im = *run.images;
  SCOPED_TRACE(c.Describe());
  ASSERT_EQ(run.status, StatusOk);
  const int32_t mode = EffectiveMode(c.interpolation, c.srcSize);
  const double lo = resize_reference::SampleMin(c.sampleType);
  const double hi = resize_reference::SampleMax(c.sampleType);
  const double tolerance = c.sampleType == SampleTypeF32 ? 2e-5 : 1.0;
  int failures = 0;
  // Stops after five failures, so one broken kernel does not flood the log.
  for (size_t p = 0; p < im.dst.size() && failures < 5; ++p) {
    const int32_t perPixel = c.layout.planar ? 1 : c.layout.pixelStride;
    for (int32_t row = 0; row < c.dstSize.height && failures < 5; ++row)
      for (int32_t e = 0; e < im.dst[p]->Elements() && failures < 5; ++e) {
        const int32_t x = e / perPixel;
        const int32_t ch = c.layout.planar ? static_cast<int32_t>(p) : e % perPixel;
        const double got = im.dst[p]->Get(row, e);
        // Covers the margin right of and below the result, and the spare element of a packed pixel
        // whose stride exceeds its channel count.
        if (x >= run.NW || row >= run.NH || ch >= c.layout.channels) {
          if (got != im.before[p]->Get(row, e)) {
            ADD_FAILURE() << "element (" << e << ", " << row << ") changed";
            ++failures;
          }
          continue;
        }
        // The last argument reduces to the image's last column counted from the region's start:
        // width 10, start 3 and RW 2 give 1 + 5 = 6, which is column 9.
        const Taps tx = AxisTaps(mode, Position(mode, x, c.xFactor, run.RW), c.srcRoi.x, c.srcSize.width,
                                 run.RW - 1 + (c.srcSize.width - c.srcRoi.x - run.RW));
        const Taps ty = AxisTaps(mode, Position(mode, row, c.yFactor, run.RH), c.srcRoi.y, c.srcSize.height,
                                 run.RH - 1 + (c.srcSize.height - c.srcRoi.y - run.RH));
        double v = 0;
        for (int r = 0; r < ty.count; ++r)
          for (int k = 0; k < tx.count; ++k)
            v += ty.weight[r] * tx.weight[k] * im.Sample(c, ty.index[r], tx.index[k], ch);
        // Cubic and Lanczos-3 have negative weights and can overshoot, hence the clamp. A uniform
        // picture is compared with its own sample, so rounding in the reference sum plays no part.
        const double expected = uniform ? im.Sample(c, 0, 0, ch) : std::clamp(v, lo, hi);
        // Nearest copies samples, and a uniform integer picture must come back unchanged, so
        // neither gets a tolerance.
        const bool exact = mode == InterpolationNearest || (uniform && c.sampleType != SampleTypeF32);
        if (exact ? got != std::round(expected * 1e6) / 1e6 && got != expected
                  : std::fabs(got - expected) > tolerance * (1 + std::fabs(expected))) {
          ADD_FAILURE() << "pixel (" << x << ", " << row << ") channel " << ch << ": " << got << " against "
                        << expected;
          ++failures;
        }
      }
  }
}

// Eighteen consecutive values of i pair each of the three sample types with each of the six
// layouts; higher bits of i choose small sources and bottom-up images.
ResizeCase RandomCase(std::mt19937& rng, int i, int32_t mode) {
  static const int32_t types[] = {SampleTypeU8, SampleTypeU16, SampleTypeF32};
  std::uniform_int_distribution<int> size(1, 30);
  ResizeCase c;
  c.interpolation = mode;
  c.sampleType = types[i % 3];
  c.layout = kResizeLayouts[(i / 3) % 6];
  // Mostly sources large enough for the mode, some small ones that fall back.
  c.srcSize = {size(rng) + ((i & 8) ? 0 : 8), size(rng) + ((i & 16) ? 0 : 8)};
  // The start lies inside the image but the size may run past it, so RW and RH are at least 1 and
  // clipping is exercised too.
  c.srcRoi.x = std::uniform_int_distribution<int>(0, c.srcSize.width - 1)(rng);
  c.srcRoi.y = std::uniform_int_distribution<int>(0, c.srcSize.height - 1)(rng);
  c.srcRoi.width = size(rng);
  c.srcRoi.height = size(rng);
  const int32_t RW = std::min(c.srcRoi.width, c.srcSize.width - c.srcRoi.x);
  const int32_t RH = std::min(c.srcRoi.height, c.srcSize.height - c.srcRoi.y);
  std::uniform_real_distribution<double> factor(0.3, 3.0);
  // Keeps the scaled length at 0.55 of a pixel or more. Without it, one pixel at 0.3 would be
  // refused as too small instead of resized.
  c.xFactor = std::max(factor(rng), 0.55 / RW);
  c.yFactor = std::max(factor(rng), 0.55 / RH);
  c.dstSize = {size(rng) + 4, size(rng) + 4};
  c.bottomUp = (i & 32) != 0;
  return c;
}

}  // namespace

TEST(ResizeByFactor, AgreesWithTheSeparableFilterInEveryMode) {
  std::mt19937 rng(110);
  for (int32_t mode : {InterpolationNearest, InterpolationLinear, InterpolationCubicLagrange, InterpolationLanczos3})
    for (int i = 0; i < 108; ++i) CheckAgainstReference(RunByFactor(RandomCase(rng, i, mode), rng), false);
  // Signed 16-bit samples have nearest and linear kernels only.
  for (int32_t mode : {InterpolationNearest, InterpolationLinear})
    for (int i = 0; i < 24; ++i) {
      // Passing i * 3 makes RandomCase step through all six layouts; its sample type is replaced
      // before any image is built.
      ResizeCase c = RandomCase(rng, i * 3, mode);
      c.sampleType = SampleTypeS16;
      CheckAgainstReference(RunByFactor(c, rng), false);
    }
  for (int32_t mode : {InterpolationCubicLagrange, InterpolationLanczos3}) {
    ResizeCase c = RandomCase(rng, 0, mode);
    // Twelve pixels a side keep the requested mode. A smaller source could fall back to linear or
    // nearest, which do take signed samples, and the refusal would not happen.
    c.srcSize = {12, 12};
    c.srcRoi = {0, 0, 12, 12};
    c.sampleType = SampleTypeS16;
    ByFactorRun run = RunByFactor(c, rng);
    EXPECT_EQ(run.status, StatusNotApplicable);
    for (size_t p = 0; p < run.images->dst.size(); ++p)
      EXPECT_EQ(run.images->dst[p]->Bytes(), run.images->before[p]->Bytes());
  }
}

TEST(ResizeByFactor, KeepsAUniformPictureUniform) {
  std::mt19937 rng(111);
  for (int32_t mode : {InterpolationNearest, InterpolationLinear, InterpolationCubicLagrange, InterpolationLanczos3})
    for (int i = 0; i < 36; ++i) CheckAgainstReference(RunByFactor(RandomCase(rng, i, mode), rng, true), true);
}

TEST(ResizeByFactor, ResultSizeAndCrop) {
  std::mt19937 rng(112);
  std::vector<uint8_t> src(110 * 90 * 3);
  for (auto& v : src) v = static_cast<uint8_t>(rng());
  const ImageRect roi{5, 7, 100, 80};
  for (int32_t mode : {1, 2, 4, 16}) {
    // Halving into a larger destination writes 50 x 40 pixels at its corner.
    std::vector<uint8_t> dst(200 * 200 * 3, 0x11);
    ASSERT_EQ(ResizeByFactor24(src.data(), {110, 90}, 330, roi, dst.data(), 600, {200, 200}, 0.5, 0.5, mode), StatusOk);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        if (x >= 50 || y >= 40) {
          ASSERT_EQ(dst[y * 600 + x * 3], 0x11) << mode;
        }
      }
    // A smaller destination crops the result at the same scale.
    std::vector<uint8_t> full(300 * 240 * 3), crop(120 * 100 * 3);
    ASSERT_EQ(ResizeByFactor24(src.data(), {110, 90}, 330, roi, full.data(), 900, {300, 240}, 3.0, 3.0, mode),
              StatusOk);
    // The step follows from the factor, not from the destination size, so each cropped row must
    // equal the start of the full row.
    ASSERT_EQ(ResizeByFactor24(src.data(), {110, 90}, 330, roi, crop.data(), 360, {120, 100}, 3.0, 3.0, mode),
              StatusOk);
    for (int y = 0; y < 100; ++y)
      ASSERT_TRUE(std::equal(crop.begin() + y * 360, crop.begin() + y * 360 + 360, full.begin() + y * 900)) << mode;
  }
}

TEST(ResizeByFactor, WorkedExamples) {
  uint8_t src[10 * 10];
  // The factor 7 is odd, so all 100 values differ modulo 256 and a matching value identifies one
  // source pixel.
  for (int i = 0; i < 100; ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
  uint8_t dst[20 * 20];
  // Linear doubling of a whole 10-wide source ends exactly on its last column.
  ASSERT_EQ(ResizeByFactor8(src, {10, 10}, 10, {0, 0, 10, 10}, dst, 20, {20, 20}, 2.0, 2.0, 2), StatusOk);
  EXPECT_EQ(dst[19], src[9]);
  EXPECT_EQ(dst[19 * 20 + 19], src[99]);
  EXPECT_EQ(dst[0], src[0]);
  // Nearest doubling copies every source column twice.
  ASSERT_EQ(ResizeByFactor8(src, {10, 10}, 10, {0, 0, 10, 10}, dst, 20, {20, 20}, 2.0, 2.0, 1), StatusOk);
  // Columns 0 and 1 sample at 0.25 and 0.75, both in source column 0; column 19 samples at 9.75,
  // in column 9.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(dst[x], src[x / 2]);
  // 0.6 of a pixel gives one pixel taken at the region's first column.
  for (int32_t mode : {2, 4, 16}) {
    uint8_t one[4] = {0, 0, 0, 0};
    ASSERT_EQ(ResizeByFactor8(src, {10, 10}, 10, {3, 0, 2, 1}, one, 4, {4, 1}, 0.3, 1.0, mode), StatusOk);
    // A scaled length of 0.6 puts the position at 0, so the result is 24 itself, with nothing of
    // the neighbour's 31.
    EXPECT_EQ(one[0], src[3]) << mode;
    EXPECT_EQ(one[1], 0) << mode;
  }
  // Two pixels at 0.2 make 0.4 of a pixel, below the half that is still raised to one.
  EXPECT_EQ(ResizeByFactor8(src, {10, 10}, 10, {3, 0, 2, 1}, dst, 4, {4, 1}, 0.2, 1.0, 2), StatusScaledSizeTooSmall);
  // Nearest at exactly half a pixel keeps its one column inside the image.
  uint8_t edge[1] = {0};
  // The centre falls at 0.5 / 0.5 = 1 from the region's start, which is column 10 of a 10-wide
  // image, and must be brought back to 9.
  ASSERT_EQ(ResizeByFactor8(src, {10, 10}, 10, {9, 9, 1, 1}, edge, 1, {1, 1}, 0.5, 0.5, 1), StatusOk);
  EXPECT_EQ(edge[0], src[99]);
}

TEST(ResizeByFactor, SmallSourcesFallBack) {
  std::mt19937 rng(113);
  struct Fallback {
    ImageSize size;
    int32_t runs;
  };
  // Each case requests mode 16 and must match a direct request for runs. The sizes sit under the
  // limits of 8, 4 and 2 on one side only, the other side being ample.
  const Fallback cases[] = {{{7, 50}, 4}, {{50, 6}, 4}, {{3, 50}, 2}, {{1, 50}, 1}, {{50, 3}, 2}};
  for (const Fallback& f : cases) {
    std::vector<uint8_t> src(static_cast<size_t>(f.size.width) * f.size.height);
    for (auto& v : src) v = static_cast<uint8_t>(rng());
    std::vector<uint8_t> a(40 * 80, 0), b(40 * 80, 0);
    const ImageRect roi{0, 0, f.size.width, f.size.height};
    ASSERT_EQ(ResizeByFactor8(src.data(), f.size, f.size.width, roi, a.data(), 40, {40, 80}, 1.5, 1.5, 16), StatusOk);
    ASSERT_EQ(ResizeByFactor8(src.data(), f.size, f.size.width, roi, b.data(), 40, {40, 80}, 1.5, 1.5, f.runs),
              StatusOk);
    EXPECT_EQ(a, b) << f.size.width << "x" << f.size.height;
  }
}

// Even runs use factor 1 and cycle through four modes; there Position steps by exactly 1. Odd runs
// use random factors with nearest alone.
TEST(ResizeByFactor, FactorOneAndNearestMatchResizeWithShift) {
  std::mt19937 rng(114);
  for (int i = 0; i < 40; ++i) {
    const int32_t w = std::uniform_int_distribution<int>(8, 40)(rng);
    const int32_t h = std::uniform_int_distribution<int>(8, 40)(rng);
    std::vector<uint8_t> src(static_cast<size_t>(w) * h * 4);
    for (auto& v : src) v = static_cast<uint8_t>(rng());
    const bool identity = i % 2 == 0;
    const double xf = identity ? 1.0 : std::uniform_real_distribution<double>(0.3, 3.0)(rng);
    const double yf = identity ? 1.0 : std::uniform_real_distribution<double>(0.3, 3.0)(rng);
    const int32_t modes[] = {1, 2, 4, 16};
    const int32_t mode = identity ? modes[(i / 2) % 4] : 1;
    // The largest result is 40 * 3 = 120, so 130 leaves room and neither call is cropped.
    const int32_t dw = 130, dh = 130;
    std::vector<uint8_t> a(dw * dh * 4, 0), b(dw * dh * 4, 0);
    ASSERT_EQ(ResizeByFactor32(src.data(), {w, h}, w * 4, {0, 0, w, h}, a.data(), dw * 4, {dw, dh}, xf, yf, mode),
              StatusOk);
    int32_t size = 0;
    // The size must be asked for with the same regions and mode as the call that uses the buffer.
    ASSERT_EQ(GetResizeWithShiftBufferSize({0, 0, w, h}, {0, 0, dw, dh}, 4, mode, &size), StatusOk);
    std::vector<uint8_t> buffer(size);
    PrimitiveStatus s = ResizeWithShift32(src.data(), {w, h}, w * 4, {0, 0, w, h}, b.data(), dw * 4, {0, 0, dw, dh}, xf,
                                          yf, 0.0, 0.0, mode, buffer.data());
    ASSERT_EQ(s, StatusOk);
    // Compare the pixels both wrote: the two size rules may differ by one
    // column or row at the far edge.
    int32_t NW = 0, NH = 0;
    ResizeByFactorResultSize(w, xf, dw, &NW);
    ResizeByFactorResultSize(h, yf, dh, &NH);
    for (int32_t y = 0; y + 1 < NH; ++y)
      for (int32_t e = 0; e < (NW - 1) * 4; ++e)
        ASSERT_EQ(a[y * dw * 4 + e], b[y * dw * 4 + e])
            << "mode " << mode << " factors " << xf << " " << yf << " at " << e / 4 << ", " << y;
  }
}

TEST(ResizeByFactor, RefusedCallsWriteNothing) {
  uint8_t src[64] = {};
  uint8_t dst[64];
  std::fill(std::begin(dst), std::end(dst), 0x33);
  struct Call {
    const uint8_t* src;
    uint8_t* dst;
    ImageSize srcSize;
    ImageRect roi;
    ImageSize dstSize;
    double xFactor, yFactor;
    int32_t mode;
    PrimitiveStatus status;
  };
  // Some rows break two rules to fix the order of the checks: a region outside the source is
  // reported before an empty destination, and a zero factor before mode 5. Mode 8 is refused here
  // because one factor enlarges. In the last row 8 * 0.05 = 0.4 of a pixel is too small.
  const Call calls[] = {
      {nullptr, dst, {8, 8}, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5, 2, StatusNullPointer},
      {src, dst, {8, 8}, {0, 0, 0, 8}, {4, 4}, 0.5, 0.5, 2, StatusBadSize},
      {src, dst, {8, 8}, {8, 0, 8, 8}, {0, 0}, 0.5, 0.5, 2, StatusRoiOutsideSource},
      {src, dst, {8, 8}, {0, 0, 8, 8}, {0, 4}, 0.5, 0.5, 2, StatusBadSize},
      {src, dst, {8, 8}, {0, 0, 8, 8}, {4, 4}, 0.0, 0.5, 5, StatusBadResizeFactor},
      {src, dst, {8, 8}, {0, 0, 8, 8}, {4, 4}, 0.5, 0.5, 5, StatusBadInterpolation},
      {src, dst, {8, 8}, {0, 0, 8, 8}, {4, 4}, 0.5, 2.0, 8, StatusBadInterpolation},
      {src, dst, {8, 8}, {0, 0, 8, 8}, {4, 4}, 0.05, 0.5, 4, StatusScaledSizeTooSmall},
  };
  for (const Call& c : calls)
    EXPECT_EQ(ResizeByFactor8(c.src, c.srcSize, 8, c.roi, c.dst, 8, c.dstSize, c.xFactor, c.yFactor, c.mode), c.status);
  for (uint8_t b : dst) EXPECT_EQ(b, 0x33);
}
