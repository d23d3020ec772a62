// Properties every resize with shift must have, whatever the split into
// border strips and interior: identity, translation, constants, ramps.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "resize_case.h"

namespace {

// Modes whose weights at a fraction of zero are 1 for the pixel itself and 0 for its neighbours,
// so a sample taken exactly on a pixel centre comes back unchanged. The B-spline (1/6, 4/6, 1/6)
// and b = 0.5, c = 0.3 (1/12, 10/12, 1/12) blur even there and must stay out of this list.
const int32_t kInterpolating[] = {InterpolationNearest, InterpolationLinear, InterpolationCubicLagrange,
                                  InterpolationCatmullRom, InterpolationLanczos3};
const int32_t kAllModes[] = {InterpolationNearest,      InterpolationLinear,     InterpolationCubicLagrange,
                             InterpolationCubicBSpline, InterpolationCatmullRom, InterpolationCubicB05C03,
                             InterpolationLanczos3};
const int32_t kTypes[] = {SampleTypeU8, SampleTypeU16, SampleTypeF32, SampleTypeS16};

struct Result {
  ResizeWithShiftContext ctx;
  std::unique_ptr<ResizeImages> images;
};

// Runs the driver on a case whose source is filled by `fill` (row, column,
// channel) and returns the images.
template <typename Fill>
Result RunPicture(const ResizeCase& c, Fill fill) {
  std::mt19937 rng(1);
  Result r;
  r.images = std::make_unique<ResizeImages>(c, rng);
  ResizeImages& im = *r.images;
  // Planar layouts hold one channel per plane, so plane p takes just channel p and the element is
  // the column. Interleaved elements count channels along the row: with a pixel stride of 4,
  // column 2, channel 1 is element 9.
  for (size_t p = 0; p < im.src.size(); ++p)
    for (int32_t row = 0; row < c.srcSize.height; ++row)
      for (int32_t x = 0; x < c.srcSize.width; ++x)
        for (int32_t ch = 0; ch < c.layout.channels; ++ch) {
          if (c.layout.planar && ch != static_cast<int32_t>(p)) continue;
          int32_t e = c.layout.planar ? x : x * c.layout.pixelStride + ch;
          im.src[p]->Set(row, e, fill(row, x, ch));
        }
  // The context filled here supplies the geometry for the driver call below, so the check has to
  // come first. EXPECT is used because ASSERT cannot return from a function with a result.
  EXPECT_EQ(CheckResizeWithShiftArgs(im.srcPlanes[0], c.srcSize, c.srcRoi, im.dstPlanes[0], c.dstRect, c.xFactor,
                                     c.yFactor, c.xShift, c.yShift, c.interpolation, &r, &r.ctx),
            StatusOk)
      << c.Describe();
  int32_t size = 0;
  GetResizeWithShiftBufferSize_T0(c.srcRoi, c.dstRect, c.layout.channels, c.interpolation, &size);
  std::vector<uint8_t> buffer(size);
  // The planar driver takes the array of plane pointers, the interleaved one the pixel pointer
  // itself.
  const void* src = c.layout.planar ? static_cast<const void*>(im.srcPlanes.data()) : im.srcPlanes[0];
  void* dst = c.layout.planar ? static_cast<void*>(im.dstPlanes.data()) : im.dstPlanes[0];
  const ResizeWithShiftContext& x = r.ctx;
  RunResizeWithShift(src, c.srcSize.width, c.srcSize.height, im.src[0]->Step(), dst, im.dst[0]->Step(), x.dstX0,
                     x.dstY0, x.width, x.height, x.invXFactor, x.invYFactor, x.xOrigin, x.yOrigin, x.areaScale, x.mode,
                     buffer.data(), c.layout.pixelStride, c.layout.channels, c.sampleType, c.layout.planar ? 1 : 0);
  return r;
}

// Destination value of channel ch at image pixel (x, y).
double Out(const ResizeCase& c, const Result& r, int32_t x, int32_t y, int32_t ch) {
  if (c.layout.planar) return r.images->dst[ch]->Get(y, x);
  return r.images->dst[0]->Get(y, x * c.layout.pixelStride + ch);
}

// Row 1, column 2, channel 1 gives v = 37 + 22 + 53 = 112: 28784 as U16, -3984 as S16, 13 as F32.
// With v at most 250 each result fits its type, and the float case is rounded to float first so
// that exact comparison with a stored sample holds.
double Pattern(int32_t type, int32_t row, int32_t x, int32_t ch) {
  int32_t v = (row * 37 + x * 11 + ch * 53) % 251;
  switch (type) {
    case SampleTypeU16:
      return v * 257;
    case SampleTypeS16:
      return v * 257 - 32768;
    case SampleTypeF32:
      return static_cast<float>(v / 7.0 - 3);
    default:
      return v;
  }
}

}  // namespace

// No factor or shift is set in this test, so it rests on the defaults of ResizeCase. The 3 x 3 and
// 1 x 5 pictures are narrower than the four- and six-tap filters, which brings clamped taps into
// each pixel.
TEST(ResizeWithShiftProperties, FactorOneWithoutShiftReproducesTheSource) {
  for (ImageSize size : {ImageSize{11, 9}, ImageSize{3, 3}, ImageSize{1, 5}})
    for (int32_t type : kTypes)
      for (const ResizeLayout& layout : kResizeLayouts)
        for (int32_t mode : kInterpolating) {
          ResizeCase c;
          c.sampleType = type;
          c.layout = layout;
          c.interpolation = mode;
          c.srcSize = size;
          c.srcRoi = {0, 0, size.width, size.height};
          c.dstSize = size;
          c.dstRect = c.srcRoi;
          Result r = RunPicture(c, [&](int32_t row, int32_t x, int32_t ch) { return Pattern(type, row, x, ch); });
          // Checked before the pixels, since the loops below run over the source size and would
          // otherwise compare pixels the resize did not cover.
          ASSERT_EQ(r.ctx.width, size.width);
          for (int32_t y = 0; y < size.height; ++y)
            for (int32_t x = 0; x < size.width; ++x)
              for (int32_t ch = 0; ch < layout.channels; ++ch)
                ASSERT_EQ(Out(c, r, x, y, ch), Pattern(type, y, x, ch)) << c.Describe() << " at " << x << "," << y;
        }
}

TEST(ResizeWithShiftProperties, WholePixelShiftIsATranslation) {
  for (int32_t type : kTypes)
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : kInterpolating) {
        ResizeCase c;
        c.sampleType = type;
        c.layout = layout;
        c.interpolation = mode;
        c.srcSize = {10, 8};
        c.srcRoi = {0, 0, 10, 8};
        c.dstSize = {16, 12};
        c.dstRect = {0, 0, 16, 12};
        c.xShift = 3;
        c.yShift = -2;
        Result r = RunPicture(c, [&](int32_t row, int32_t x, int32_t ch) { return Pattern(type, row, x, ch); });
        // Ten columns shifted by 3 land on 3 to 12 of 16. Of the eight rows shifted by -2, the
        // first two fall above the target and the other six land on rows 0 to 5, which is why row
        // y is compared with source row y + 2.
        ASSERT_EQ(r.ctx.dstX0, 3);
        ASSERT_EQ(r.ctx.dstY0, 0);
        ASSERT_EQ(r.ctx.width, 10);
        ASSERT_EQ(r.ctx.height, 6);
        for (int32_t y = 0; y < r.ctx.height; ++y)
          for (int32_t x = 0; x < r.ctx.width; ++x)
            for (int32_t ch = 0; ch < layout.channels; ++ch)
              ASSERT_EQ(Out(c, r, x + 3, y, ch), Pattern(type, y + 2, x, ch)) << c.Describe();
      }
}

// Holds for the blurring modes too, because it needs just weights that sum to one, clamped taps
// included.
TEST(ResizeWithShiftProperties, UniformPicturesStayUniform) {
  std::mt19937 rng(3);
  for (int32_t type : kTypes)
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : kAllModes)
        for (int i = 0; i < 3; ++i) {
          ResizeCase c;
          c.sampleType = type;
          c.layout = layout;
          c.interpolation = mode;
          c.srcSize = {7 + i * 3, 6 + i * 4};
          c.srcRoi = {0, 0, c.srcSize.width, c.srcSize.height};
          c.dstSize = {25, 25};
          c.dstRect = {0, 0, 25, 25};
          c.xFactor = std::uniform_real_distribution<double>(0.4, 3)(rng);
          c.yFactor = std::uniform_real_distribution<double>(0.4, 3)(rng);
          c.xShift = std::uniform_real_distribution<double>(-1, 1)(rng);
          c.yShift = std::uniform_real_distribution<double>(-1, 1)(rng);
          // 0.7 has no exact float form, so floats get a tolerance; the integer values must come
          // back exactly after rounding.
          const double value = type == SampleTypeF32 ? 0.7 : type == SampleTypeS16 ? -1234 : 200;
          Result r = RunPicture(c, [&](int32_t, int32_t, int32_t) { return value; });
          for (int32_t y = 0; y < r.ctx.height; ++y)
            for (int32_t x = 0; x < r.ctx.width; ++x)
              for (int32_t ch = 0; ch < layout.channels; ++ch) {
                double got = Out(c, r, r.ctx.dstX0 + x, r.ctx.dstY0 + y, ch);
                if (type == SampleTypeF32)
                  ASSERT_NEAR(got, value, 1e-6) << c.Describe();
                else
                  ASSERT_EQ(got, value) << c.Describe();
              }
        }
}

// Linear, Lagrange, Catmull-Rom and B-spline weights reproduce a linear
// function wherever no tap is clamped (b = 0.5, c = 0.3 does not: b + 2c != 1).
TEST(ResizeWithShiftProperties, LinearRampIsReproducedInTheInterior) {
  const double a = 0.37, b = -0.21, k = 1.5;
  // The b = 0.5, c = 0.3 cubic has b + 2c = 1.1. Nearest and Lanczos-3 do not reproduce a ramp
  // either, so they are left out as well.
  for (int32_t mode :
       {InterpolationLinear, InterpolationCubicLagrange, InterpolationCatmullRom, InterpolationCubicBSpline})
    for (const ResizeLayout& layout : {kResizeLayouts[0], kResizeLayouts[3]})
      for (double factor : {0.6, 1.7, 2.5}) {
        ResizeCase c;
        c.sampleType = SampleTypeF32;
        c.layout = layout;
        c.interpolation = mode;
        c.srcSize = {16, 14};
        c.srcRoi = {0, 0, 16, 14};
        // Large enough for the whole enlarged picture: at factor 2.5 it ends near column 40.3 and
        // row 31.05.
        c.dstSize = {45, 40};
        c.dstRect = {0, 0, 45, 40};
        c.xFactor = factor;
        c.yFactor = factor * 0.9;
        c.xShift = 0.3;
        c.yShift = -0.45;
        Result r = RunPicture(c, [&](int32_t row, int32_t x, int32_t) { return a * x + b * row + k; });
        int checked = 0;
        for (int32_t y = 0; y < r.ctx.height; ++y)
          for (int32_t x = 0; x < r.ctx.width; ++x) {
            // Centre of the destination pixel mapped back to the source: pixel 5 at factor 2.5
            // gives 5.5 * 0.4 - 0.5 = 1.7, plus the origin.
            double sx = (r.ctx.dstX0 + x + 0.5) * r.ctx.invXFactor - 0.5 + r.ctx.xOrigin;
            double sy = (r.ctx.dstY0 + y + 0.5) * r.ctx.invYFactor - 0.5 + r.ctx.yOrigin;
            // The cubic taps run from floor(s) - 1 to floor(s) + 2, so these bounds keep them
            // inside the picture: at width 16, sx = 13.9 uses columns 12 to 15.
            if (sx < 1 || sx >= c.srcSize.width - 2 || sy < 1 || sy >= c.srcSize.height - 2) continue;
            ++checked;
            for (int32_t ch = 0; ch < layout.channels; ++ch)
              ASSERT_NEAR(Out(c, r, r.ctx.dstX0 + x, r.ctx.dstY0 + y, ch), a * sx + b * sy + k, 2e-5) << c.Describe();
          }
        // Guards against a loop that skips everything. The smallest case, factor 0.6, still leaves
        // about 13 * 0.6 = 7.8 columns by 11 * 0.54 = 5.9 rows.
        EXPECT_GT(checked, 20);
      }
}
