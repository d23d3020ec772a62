/*
 * Builds images for a case, lets the argument checker turn the case into a context, runs the
 * driver with that context and compares the destination with the model. RunAndCompare leads: it
 * makes the ResizeImages, calls the checker, then RunCheckedCase, then walks the destination
 * planes. Driver and model read the same context, so both work from one rectangle, origin and
 * mode. The copy of the destination has to be taken before the run, since untouched elements are
 * held against it.
 */
#pragma once
// One resize-with-shift call through the reference driver on test images of
// any sample type and layout, checked against the brute-force model.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "resize_reference.h"
#include "resize_test_image.h"
#include "primitives/resize/resize_with_shift.h"
#include "primitives/resize/resize_with_shift_driver.h"

// channels counts the samples that are resized, pixelStride the samples from one pixel to the
// next. They differ in C3of4, where the fourth sample of each pixel must come through unchanged.
struct ResizeLayout {
  const char* name;
  int32_t channels;
  int32_t pixelStride;
  bool planar;
};

inline const ResizeLayout kResizeLayouts[] = {
    {"C1", 1, 1, false},    {"C3", 3, 3, false}, {"C4", 4, 4, false},
    {"C3of4", 3, 4, false}, {"P3", 3, 3, true},  {"P4", 4, 4, true},
};

// Every mode but the area average.
inline const int32_t kResizeFilterModes[] = {
    InterpolationNearest,    InterpolationLinear,      InterpolationCubicLagrange, InterpolationCubicBSpline,
    InterpolationCatmullRom, InterpolationCubicB05C03, InterpolationLanczos3};

struct ResizeCase {
  int32_t sampleType = SampleTypeU8;
  ResizeLayout layout = kResizeLayouts[0];
  int32_t interpolation = InterpolationLinear;
  ImageSize srcSize{8, 8};
  ImageRect srcRoi{0, 0, 8, 8};
  ImageSize dstSize{16, 16};
  ImageRect dstRect{0, 0, 16, 16};
  double xFactor = 1, yFactor = 1, xShift = 0, yShift = 0;
  bool bottomUp = false;
  int32_t misalign = 0;

  std::string Describe() const {
    char text[400];
    // Seventeen significant digits give back the exact double, so a failing case can be typed in
    // again without rounding. Text beyond the array is cut, not overrun.
    std::snprintf(text, sizeof text,
                  "type %d layout %s interp 0x%x src %dx%d roi (%d,%d,%d,%d) dst %dx%d rect (%d,%d,%d,%d) "
                  "factors %.17g %.17g shifts %.17g %.17g%s",
                  sampleType, layout.name, static_cast<unsigned>(interpolation), srcSize.width, srcSize.height,
                  srcRoi.x, srcRoi.y, srcRoi.width, srcRoi.height, dstSize.width, dstSize.height, dstRect.x, dstRect.y,
                  dstRect.width, dstRect.height, xFactor, yFactor, xShift, yShift, bottomUp ? " bottom-up" : "");
    return text;
  }
};

// Source and destination planes of a case: one interleaved image, or one
// plane per channel.
struct ResizeImages {
  // srcPlanes and dstPlanes below point into the bytes these planes own, so they are valid only as
  // long as this object lives.
  std::vector<std::unique_ptr<TestPlane>> src, dst, before;
  std::vector<const void*> srcPlanes;
  std::vector<void*> dstPlanes;

  ResizeImages(const ResizeCase& c, std::mt19937& rng) {
    const int planes = c.layout.planar ? c.layout.channels : 1;
    // Elements per pixel within one plane: an 8-pixel row has 32 elements in C3of4 but 8 in each
    // plane of P3.
    const int32_t perPixel = c.layout.planar ? 1 : c.layout.pixelStride;
    for (int p = 0; p < planes; ++p) {
      // Only the source can be bottom-up or padded. Four bytes of padding keep the step a multiple
      // of each sample size, 1, 2 or 4.
      src.push_back(
          std::make_unique<TestPlane>(c.sampleType, c.srcSize.width * perPixel, c.srcSize.height, c.bottomUp, 4));
      src.back()->Randomise(rng);
      dst.push_back(std::make_unique<TestPlane>(c.sampleType, c.dstSize.width * perPixel, c.dstSize.height));
      // As F32 this pattern is a finite number, not a NaN, so an untouched element compares equal
      // to its copy.
      dst.back()->FillBytes(0x5A);
      before.push_back(std::make_unique<TestPlane>(*dst.back()));
      srcPlanes.push_back(src.back()->Origin());
      dstPlanes.push_back(dst.back()->Origin());
    }
  }

  double Sample(const ResizeCase& c, int32_t row, int32_t column, int32_t ch) const {
    if (c.layout.planar) return src[ch]->Get(row, column);
    // For C3of4, column 2 and channel 1 give element 2 * 4 + 1 = 9.
    return src[0]->Get(row, column * c.layout.pixelStride + ch);
  }
};

// Runs the driver of `kernels` on a case the checker has accepted into
// `ctx`, with a work buffer of the size it asks for behind guard bytes.
inline void RunCheckedCase(const ResizeWithShiftKernelSet& kernels, const ResizeCase& c,
                           const ResizeWithShiftContext& ctx, ResizeImages& images) {
  int32_t size = 0;
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0(c.srcRoi, c.dstRect, c.layout.channels, c.interpolation, &size), StatusOk);
  // The buffer has exactly the size reported, so a driver that needs more than the query says runs
  // into the guard.
  GuardedBuffer buffer(size, c.misalign);
  // A planar driver call takes the array of plane pointers, an interleaved one the first pixel
  // itself. One step serves all planes because they are built with equal sizes.
  const void* src = c.layout.planar ? static_cast<const void*>(images.srcPlanes.data()) : images.srcPlanes[0];
  void* dst = c.layout.planar ? static_cast<void*>(images.dstPlanes.data()) : images.dstPlanes[0];
  EXPECT_EQ(RunResizeWithShiftWith(kernels, src, c.srcSize.width, c.srcSize.height, images.src[0]->Step(), dst,
                                   images.dst[0]->Step(), ctx.dstX0, ctx.dstY0, ctx.width, ctx.height, ctx.invXFactor,
                                   ctx.invYFactor, ctx.xOrigin, ctx.yOrigin, ctx.areaScale, ctx.mode, buffer.Data(),
                                   c.layout.pixelStride, c.layout.channels, c.sampleType, c.layout.planar ? 1 : 0),
            StatusOk);
  EXPECT_TRUE(buffer.GuardIntact()) << c.Describe();
}

// Runs the driver on a checked case and compares every destination element
// with the model: written elements within `tolerance` (integers: of the
// saturated model value), every other element unchanged. Returns the
// checker's status.
inline PrimitiveStatus RunAndCompare(const ResizeCase& c, std::mt19937& rng, double tolerance,
                                     const ResizeWithShiftKernelSet& kernels = ResizeWithShiftKernelsT0) {
  ResizeImages images(c, rng);
  ResizeWithShiftContext ctx;
  PrimitiveStatus status =
      CheckResizeWithShiftArgs(images.srcPlanes[0], c.srcSize, c.srcRoi, images.dstPlanes[0], c.dstRect, c.xFactor,
                               c.yFactor, c.xShift, c.yShift, c.interpolation, &ctx, &ctx);
  // A refused case ends here with nothing run or compared, though the random generator has already
  // advanced by the source samples.
  if (status != StatusOk) return status;
  RunCheckedCase(kernels, c, ctx, images);

  auto sample = [&](int32_t row, int32_t column, int32_t ch) { return images.Sample(c, row, column, ch); };
  const double lo = resize_reference::SampleMin(c.sampleType);
  const double hi = resize_reference::SampleMax(c.sampleType);
  int failures = 0;
  // The limit of five failures is shared by all planes, so a broken kernel does not flood the log.
  for (size_t p = 0; p < images.dst.size() && failures < 5; ++p) {
    const TestPlane& out = *images.dst[p];
    const TestPlane& old = *images.before[p];
    const int32_t perPixel = c.layout.planar ? 1 : c.layout.pixelStride;
    for (int32_t row = 0; row < out.Rows() && failures < 5; ++row)
      for (int32_t e = 0; e < out.Elements() && failures < 5; ++e) {
        // Turns an element into a pixel counted from the mapped rectangle's first one. In C3of4
        // with dstX0 = 2, element 14 gives x = 14 / 4 - 2 = 1 and channel 2; element 15 gives
        // channel 3, which counts as not written.
        int32_t x = e / perPixel - ctx.dstX0;
        int32_t y = row - ctx.dstY0;
        int32_t ch = c.layout.planar ? static_cast<int32_t>(p) : e % perPixel;
        bool written = x >= 0 && x < ctx.width && y >= 0 && y < ctx.height && ch < c.layout.channels;
        double got = out.Get(row, e);
        if (!written) {
          if (got != old.Get(row, e)) {
            ADD_FAILURE() << c.Describe() << ": element (" << e << ", " << row << ") changed";
            ++failures;
          }
          continue;
        }
        double model =
            resize_reference::Evaluate(ctx, c.sampleType, c.srcSize.width, c.srcSize.height, sample, x, y, ch);
        double expected = std::clamp(model, lo, hi);
        // F32 error is allowed to grow with the value: a tolerance of 1e-5 and a model of 3 allow
        // 4e-5. Integer types use the tolerance as it is.
        double allowed = c.sampleType == SampleTypeF32 ? tolerance * (1 + std::fabs(model)) : tolerance;
        // Written as a negated <= so that a NaN result counts as a failure; a plain > would let it
        // pass.
        if (!(std::fabs(got - expected) <= allowed)) {
          ADD_FAILURE() << c.Describe() << ": pixel (" << x << ", " << y << ") channel " << ch << " got " << got
                        << " model " << model;
          ++failures;
        }
      }
  }
  // Mismatches are reported through the test framework, so this status says only that the case was
  // accepted and run.
  return StatusOk;
}
