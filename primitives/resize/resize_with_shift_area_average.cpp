#include "primitives/resize/resize_with_shift_area_average.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_area_footprint.h"

namespace {

double Frac(double v) { return v - std::trunc(v); }

// Largest magnitude of a sample: integer column sums of more rows than
// 2^32 / this could wrap.
double MaxMagnitude(int32_t sampleType) {
  return sampleType == SampleTypeU8 ? 255.0 : sampleType == SampleTypeU16 ? 65535.0 : 32768.0;
}

}  // namespace

AreaAverageAxis MakeAreaAverageAxis(int32_t dst0, int32_t count, double invFactor, double origin, int32_t srcSize) {
  AreaAverageAxis a{};
  const double s0 = dst0 * invFactor + origin;
  // Windows beyond the 32-bit pixel range read nothing and are refused.
  if (!(std::fabs(s0) < 1e9) || !(count * invFactor < 1e9)) return a;
  // One rule for both signs, snapped with the kernels' own 1e-7: a start a
  // hair below a whole column then opens on that column instead of
  // counting the column before it whole.
  const double start = std::floor(s0 + 1e-7);
  a.start = TruncateToInt32(start);
  a.first = Frac(start + 1 - s0);
  // The window's extent is the walk the kernels make, so the pads and the
  // rows and columns read agree with what the kernels visit.
  a.positions = FootprintSpan(invFactor, a.first, count);
  a.pad = a.start < 0 ? -a.start : 0;
  const int32_t firstRead = std::max(a.start, 0);
  a.inside = std::min(a.positions - a.pad, srcSize - firstRead);
  a.excess = a.positions - a.pad - a.inside;
  return a;
}

bool AreaAverageWindowFits(const ResizeWithShiftContext& c, ImageSize srcSize, int32_t roiWidth) {
  const AreaAverageAxis x = MakeAreaAverageAxis(c.dstX0, c.width, c.invXFactor, c.xOrigin, srcSize.width);
  const AreaAverageAxis y = MakeAreaAverageAxis(c.dstY0, c.height, c.invYFactor, c.yOrigin, srcSize.height);
  // The size query gives two 32-bit entries per channel for every pixel of
  // the region's width rounded up to 16, and 16 bytes to align.
  const int64_t capacity = 2 * ((static_cast<int64_t>(roiWidth) + 15) / 16 * 16);
  return x.inside >= 1 && y.inside >= 1 && x.positions <= capacity;
}

PrimitiveStatus RunResizeWithShiftAreaAverage(const AreaAverageSummers& summers, const void* src, int32_t srcW,
                                              int32_t srcH, int32_t srcStep, void* dst, int32_t dstStep, int32_t dstX0,
                                              int32_t dstY0, int32_t width, int32_t height, double invXFactor,
                                              double invYFactor, double xOrigin, double yOrigin, double areaScale,
                                              void* buffer, int32_t pixelStride, int32_t channels, int32_t sampleType,
                                              int32_t planar) {
  if (sampleType < SampleTypeU8 || sampleType > SampleTypeS16) return StatusOk;
  const AreaAverageAxis x = MakeAreaAverageAxis(dstX0, width, invXFactor, xOrigin, srcW);
  const AreaAverageAxis y = MakeAreaAverageAxis(dstY0, height, invYFactor, yOrigin, srcH);
  if (x.inside < 1 || y.inside < 1) return StatusBadSize;
  const int32_t b = SampleTypeBytes(sampleType);
  bool integerRatio = Frac(invXFactor) <= 1e-7 && Frac(invYFactor) <= 1e-7 && x.first <= 1e-7 && y.first <= 1e-7;
  // Blocks taller than the 32-bit column sums hold go the float way.
  if (integerRatio && sampleType != SampleTypeF32 && std::floor(invYFactor) * MaxMagnitude(sampleType) > 4294967295.0)
    integerRatio = false;
  void* work = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(buffer) + 15) & ~uintptr_t{15});

  static const AreaAverageFn general1[4] = {ResizeAreaAverageU8Ch1, ResizeAreaAverageU16Ch1, ResizeAreaAverageF32Ch1,
                                            ResizeAreaAverageS16Ch1};
  static const AreaAverageFn general4[4] = {ResizeAreaAverageU8Ch4, ResizeAreaAverageU16Ch4, ResizeAreaAverageF32Ch4,
                                            ResizeAreaAverageS16Ch4};
  static const AreaAverageCh3Fn general3[4] = {ResizeAreaAverageU8Ch3, ResizeAreaAverageU16Ch3, ResizeAreaAverageF32Ch3,
                                               ResizeAreaAverageS16Ch3};
  const ptrdiff_t srcOffset = static_cast<ptrdiff_t>(std::max(y.start, 0)) * srcStep;
  auto run = [&](const uint8_t* s, uint8_t* d, int layout) {
    if (integerRatio) {
      ResizeAreaAverageIntFactorWith(summers, sampleType, layout, s, d, srcStep, dstStep, x.inside, width, height,
                                     y.pad, y.excess, x.pad, x.excess, invXFactor, invYFactor, areaScale, pixelStride,
                                     work);
    } else if (summers.general && summers.general(s, d, srcStep, dstStep, x.inside, width, height, y.pad, y.excess,
                                                  x.pad, x.excess, x.first, y.first, invXFactor, invYFactor, areaScale,
                                                  layout, layout == 3 ? pixelStride : layout, sampleType, work)) {
      return;
    } else {
      if (layout == 1)
        general1[sampleType](s, d, srcStep, dstStep, x.inside, width, height, y.pad, y.excess, x.pad, x.excess, x.first,
                             y.first, invXFactor, invYFactor, areaScale, work);
      else if (layout == 4)
        general4[sampleType](s, d, srcStep, dstStep, x.inside, width, height, y.pad, y.excess, x.pad, x.excess, x.first,
                             y.first, invXFactor, invYFactor, areaScale, work);
      else
        general3[sampleType](s, d, srcStep, dstStep, x.inside, width, height, y.pad, y.excess, x.pad, x.excess, x.first,
                             y.first, invXFactor, invYFactor, areaScale, pixelStride, work);
    }
  };

  const ptrdiff_t dstRowOffset = static_cast<ptrdiff_t>(dstY0) * dstStep;
  if (planar) {
    const int planes = channels == 4 ? 4 : 3;
    for (int p = 0; p < planes; ++p) {
      const uint8_t* s =
          static_cast<const uint8_t* const*>(src)[p] + srcOffset + static_cast<ptrdiff_t>(std::max(x.start, 0)) * b;
      uint8_t* d = static_cast<uint8_t* const*>(dst)[p] + dstRowOffset + static_cast<ptrdiff_t>(dstX0) * b;
      run(s, d, 1);
    }
    return StatusOk;
  }
  const uint8_t* s =
      static_cast<const uint8_t*>(src) + srcOffset + static_cast<ptrdiff_t>(std::max(x.start, 0)) * pixelStride * b;
  uint8_t* d = static_cast<uint8_t*>(dst) + dstRowOffset + static_cast<ptrdiff_t>(dstX0) * pixelStride * b;
  run(s, d, channels == 1 ? 1 : channels == 4 ? 4 : 3);
  return StatusOk;
}
