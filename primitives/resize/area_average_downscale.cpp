/*
 * Shrinks images in two steps for each result row: the source rows under it are summed column by
 * column into an accumulator, then runs of columns are summed and multiplied by the inverse of the
 * box area. The driver checks the arguments, clips the region, sorts the two reciprocals into a
 * ratio kind and picks a kernel from the table by layout and sample type. Every kernel in the tier
 * 0 table is an instance of Downscale. The accumulator belongs to one Downscale call and is
 * cleared for each result row, but the row position and its fraction carry over, so result rows
 * must be produced from the top down.
 */
#include "primitives/resize/area_average_downscale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/resize/kernels/resize_area_samples.h"
#include "primitives/resize/kernels/resize_row_sums.h"
#include "primitives/resize/resize_by_factor.h"
#include "primitives/resize/resize_types.h"

namespace {

// Row sums of ratio kind 0, by sample type and layout.
template <typename T, typename Sum>
void SumWholeRows(const uint8_t* row, int32_t step, int32_t span, int32_t rows, Sum* sums, int32_t layout,
                  int32_t pixelStride) {
  // The branches for other sample types are discarded at compile time, so the type of sums has to
  // fit only the helpers of T: uint32_t for the integer samples, float for float.
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (layout == 1)
      SumRowsU8Ch1(row, step, span, rows, sums);
    else if (layout == 4)
      SumRowsU8Ch4(row, step, span, rows, sums);
    else
      SumRowsU8Ch3(row, step, span, rows, sums, pixelStride);
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    if (layout == 1)
      SumRowsU16Ch1(row, step, span, rows, sums);
    else if (layout == 4)
      SumRowsU16Ch4(row, step, span, rows, sums);
    else
      SumRowsU16Ch3(row, step, span, rows, sums, pixelStride);
  } else {
    if (layout == 1)
      SumRowsF32Ch1(row, step, span, rows, sums);
    else if (layout == 4)
      SumRowsF32Ch4(row, step, span, rows, sums);
    else
      SumRowsF32Ch3(row, step, span, rows, sums, pixelStride);
  }
}

// One kernel: `layout` 1, 4 or 3 (three samples of `pixelStride`).
template <typename T>
PrimitiveStatus Downscale(const void* origin, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcSpan,
                          int32_t width, int32_t height, double invXFactor, double invYFactor, double areaScale,
                          int32_t layout, int32_t pixelStride, int32_t ratioKind, int32_t regionRows) {
  // e is the distance between pixels in samples and used is how many of them are averaged. With
  // layout 3 and a pixelStride of 4, the fourth sample of each result pixel is left untouched.
  const int32_t e = layout == 3 ? pixelStride : layout;
  const int32_t used = layout == 3 ? 3 : layout;
  // Splits each reciprocal into whole pixels and a remainder: 2.5 gives kx 2 and fx 0.5.
  const int32_t kx = TruncateToInt32(std::floor(invXFactor));
  const int32_t ky = TruncateToInt32(std::floor(invYFactor));
  const double fx = invXFactor - kx;
  const double fy = invYFactor - ky;
  const int64_t slots = static_cast<int64_t>(srcSpan) * e;
  // Each slot takes 4 bytes, so this bound keeps both the slot count and 4 * slots within int32_t
  // for the casts below.
  if (slots > INT32_MAX / 4) return StatusNoMemory;
  // Kind 0 of integer samples sums exactly in 32 bits; every other kind
  // and float samples keep f32 slots.
  constexpr bool kIntegerSamples = !std::is_same_v<T, float>;
  const bool integerSums = kIntegerSamples && ratioKind == AreaRatioBothWhole;
  // One allocator is given bytes and the other a count of floats, yet both buffers hold slots
  // times 4 bytes.
  void* accumulator = integerSums ? static_cast<void*>(AllocByteVector(static_cast<int32_t>(4 * slots)))
                                  : static_cast<void*>(AllocFloatVector(static_cast<int32_t>(slots)));
  if (!accumulator) return StatusNoMemory;
  // Both pointers name the same buffer. integerSums decides which one is valid for the whole call,
  // and the two must not be mixed.
  uint32_t* isum = static_cast<uint32_t*>(accumulator);
  float* fsum = static_cast<float*>(accumulator);

  const uint8_t* src = static_cast<const uint8_t*>(origin);
  // Rows below the region repeat its last one: the box of the last result
  // row may reach a little past it.
  auto rowAt = [&](int64_t r) { return src + std::min<int64_t>(r, regionRows - 1) * static_cast<ptrdiff_t>(srcStep); };
  // Adds one source row times its covered part w to the float slots. It is not used with
  // integerSums, whose boxes have no cut rows.
  auto addRow = [&](int64_t r, double w) {
    const uint8_t* row = rowAt(r);
    for (int32_t x = 0; x < srcSpan; ++x)
      for (int32_t c = 0; c < used; ++c) {
        const ptrdiff_t k = static_cast<ptrdiff_t>(x) * e + c;
        fsum[k] = static_cast<float>(fsum[k] + AreaLoad<T>(row, k) * w);
      }
  };
  auto addWholeRows = [&](int64_t first, int32_t n) {
    if (n <= 0) return;
    // The integer helpers add into uint32_t slots, so integer samples of the other ratio kinds go
    // row by row into the float slots with weight 1.
    if (!integerSums && !std::is_same_v<T, float>) {
      for (int32_t i = 0; i < n; ++i) addRow(first + i, 1.0);
      return;
    }
    // Rows inside the region go to the helper in one call, and those past it one at a time, since
    // a longer run would step by srcStep beyond the last row. With first 8, n 3 and regionRows 10,
    // rows 8 and 9 are summed together and then row 9 once more.
    const int32_t inside = static_cast<int32_t>(std::clamp<int64_t>(regionRows - first, 0, n));
    for (int32_t i = 0; i < n; i += (i < inside ? inside : 1)) {
      const int32_t count = i < inside ? inside : 1;
      if (integerSums) {
        // This has to be decided at compile time: for float samples the call with uint32_t sums
        // would not match the float helpers.
        if constexpr (kIntegerSamples)
          SumWholeRows<T>(rowAt(first + i), srcStep, srcSpan, count, isum, layout, pixelStride);
      } else {
        if constexpr (!kIntegerSamples)
          SumWholeRows<T>(rowAt(first + i), srcStep, srcSpan, count, fsum, layout, pixelStride);
      }
    }
  };
  // Slots past the accumulator repeat its last pixel, as rows do.
  auto slot = [&](int64_t p, int32_t c) -> double {
    const int64_t k = std::min<int64_t>(p, srcSpan - 1) * e + c;
    return integerSums ? static_cast<double>(isum[k]) : static_cast<double>(fsum[k]);
  };

  // cursor is the next source row not yet used up, and carried is the part of that row the
  // previous result row already took.
  int64_t cursor = 0;
  double carried = 0.0;
  uint8_t* out = static_cast<uint8_t*>(dst);
  for (int32_t r = 0; r < height; ++r, out += dstStep) {
    // All-zero bytes are 0 both as uint32_t and as float, so one clear serves either slot type.
    std::memset(accumulator, 0, static_cast<size_t>(slots) * 4);

    // With a whole vertical ratio every box starts and ends on a row boundary, so nothing is
    // carried.
    if (ratioKind == AreaRatioBothWhole || ratioKind == AreaRatioVerticalWhole) {
      addWholeRows(cursor, ky);
      cursor += ky;
    } else if (r == 0) {
      addWholeRows(cursor, ky);
      cursor += ky;
      if (fy != 0.0) addRow(cursor, fy);
      carried = fy;
    } else {
      // lead is what the previous box left of the row at cursor. For a reciprocal of 2.5, the
      // first result row takes rows 0 and 1 and half of row 2; the second takes the other half of
      // row 2 and rows 3 and 4; the third starts afresh at row 5.
      const double lead = 1.0 - carried;
      const double v = invYFactor - lead;
      // The small addition keeps a rounding error from losing a row: 1.9999999999 counts as 2
      // whole rows, not as 1 with a tail of nearly 1.
      const int32_t n = TruncateToInt32(std::floor(v + 1e-7));
      const double tail = v - n;
      if (lead > 1e-7) addRow(cursor, lead);
      // The row is finished even when lead was too small to add, so cursor moves on in either
      // case.
      cursor += 1;
      addWholeRows(cursor, n);
      cursor += n;
      if (tail > 1e-7) addRow(cursor, tail);
      carried = tail;
    }

    // Channels are handled one after another because the fractional walk keeps its own column
    // position and remainder for each.
    for (int32_t c = 0; c < used; ++c) {
      if (ratioKind == AreaRatioBothWhole || ratioKind == AreaRatioHorizontalWhole) {
        for (int32_t k = 0; k < width; ++k) {
          double v;
          if (integerSums) {
            // 64-bit block sums: a block of 16-bit sums passes
            // 2^32 from about 256 by 256 pixels on.
            uint64_t sum = 0;
            for (int32_t i = 0; i < kx; ++i)
              sum += isum[std::min<int64_t>(static_cast<int64_t>(k) * kx + i, srcSpan - 1) * e + c];
            v = static_cast<double>(sum);
          } else {
            double sum = 0.0;
            for (int32_t i = 0; i < kx; ++i) sum += slot(static_cast<int64_t>(k) * kx + i, c);
            // The sum is rounded to float before scaling, as in the fractional branch; dropping
            // the cast can change the low bits of results.
            v = static_cast<float>(sum);
          }
          AreaStore<T>(out, static_cast<ptrdiff_t>(k) * e + c, v * areaScale);
        }
      } else {
        // The first box starts on a column boundary and so has no leading part, which is why it
        // stands outside the loop.
        double sum = 0.0;
        for (int32_t i = 0; i < kx; ++i) sum += slot(i, c);
        if (fx > 1e-7) sum += fx * slot(kx, c);
        AreaStore<T>(out, c, static_cast<float>(sum) * areaScale);
        // p and t do across the row what cursor and carried do down the image: p is the column
        // being shared and t the part of it already taken.
        int64_t p = kx;
        double t = fx;
        for (int32_t k = 1; k < width; ++k) {
          const double lead = 1.0 - t;
          // For a reciprocal of 2.5, pixel 1 starts with p 2 and t 0.5: lead is 0.5 and n is 2, so
          // it sums half of column 2 and columns 3 and 4, and p moves to 5 with t 0.
          const int32_t n = TruncateToInt32(std::floor(invXFactor - lead + 1e-7));
          t = invXFactor - lead - n;
          double s = lead > 1e-7 ? lead * slot(p, c) : 0.0;
          for (int32_t i = 1; i <= n; ++i) s += slot(p + i, c);
          if (t > 1e-7) s += t * slot(p + n + 1, c);
          p += n + 1;
          AreaStore<T>(out, static_cast<ptrdiff_t>(k) * e + c, static_cast<float>(s) * areaScale);
        }
      }
    }
  }
  FreeBuffer(accumulator);
  return StatusOk;
}

}  // namespace

// Defines the three layouts of one sample type. The signatures come from the declaring macros of
// the header, so a changed parameter list has to be changed there and in the calls here. Ch1 and
// Ch4 pass their layout as pixelStride too, but Downscale uses that argument only for layout 3.
#define ZT_DOWNSCALE_MEMBERS(suffix, type)                                                                           \
  ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverage##suffix##Ch1) {                                                     \
    return Downscale<type>(origin, dst, srcStep, dstStep, srcSpan, width, height, invXFactor, invYFactor, areaScale, \
                           1, 1, ratioKind, regionRows);                                                             \
  }                                                                                                                  \
  ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverage##suffix##Ch4) {                                                     \
    return Downscale<type>(origin, dst, srcStep, dstStep, srcSpan, width, height, invXFactor, invYFactor, areaScale, \
                           4, 4, ratioKind, regionRows);                                                             \
  }                                                                                                                  \
  ZT_DECLARE_DOWNSCALE_AREA_CH3(DownscaleAreaAverage##suffix##Ch3) {                                                 \
    return Downscale<type>(origin, dst, srcStep, dstStep, srcSpan, width, height, invXFactor, invYFactor, areaScale, \
                           3, pixelStride, ratioKind, regionRows);                                                   \
  }

ZT_DOWNSCALE_MEMBERS(U8, uint8_t)
ZT_DOWNSCALE_MEMBERS(U16, uint16_t)
ZT_DOWNSCALE_MEMBERS(F32, float)

constinit const DownscaleAreaAverageKernels DownscaleAreaAverageKernelsT0 = {
    {DownscaleAreaAverageU8Ch1, DownscaleAreaAverageU16Ch1, DownscaleAreaAverageF32Ch1},
    {DownscaleAreaAverageU8Ch4, DownscaleAreaAverageU16Ch4, DownscaleAreaAverageF32Ch4},
    {DownscaleAreaAverageU8Ch3, DownscaleAreaAverageU16Ch3, DownscaleAreaAverageF32Ch3},
};

PrimitiveStatus RunResizeByFactorAreaAverage(const void* src, int32_t srcW, int32_t srcH, int32_t srcStep, int32_t roiX,
                                             int32_t roiY, int32_t roiW, int32_t roiH, void* dst, int32_t dstStep,
                                             int32_t dstW, int32_t dstH, double xFactor, double yFactor,
                                             int32_t pixelStride, int32_t channels, int32_t sampleType,
                                             int32_t planar) {
  return RunResizeByFactorAreaAverageWith(DownscaleAreaAverageKernelsT0, src, srcW, srcH, srcStep, roiX, roiY, roiW,
                                          roiH, dst, dstStep, dstW, dstH, xFactor, yFactor, pixelStride, channels,
                                          sampleType, planar);
}

PrimitiveStatus RunResizeByFactorAreaAverageWith(const DownscaleAreaAverageKernels& kernels, const void* src,
                                                 int32_t srcW, int32_t srcH, int32_t srcStep, int32_t roiX,
                                                 int32_t roiY, int32_t roiW, int32_t roiH, void* dst, int32_t dstStep,
                                                 int32_t dstW, int32_t dstH, double xFactor, double yFactor,
                                                 int32_t pixelStride, int32_t channels, int32_t sampleType,
                                                 int32_t planar) {
  PrimitiveStatus checked =
      CheckResizeByFactorArgs(src, srcW, srcH, roiX, roiY, roiW, roiH, dst, dstW, dstH, xFactor, yFactor);
  if (checked != StatusOk) return checked;

  // Clips the region to the image: roiX 90 with roiW 20 in a source 100 wide leaves 10 columns.
  // The result size is then worked out from the clipped region.
  const int32_t RW = std::min(roiW, srcW - roiX);
  const int32_t RH = std::min(roiH, srcH - roiY);
  int32_t NW = 0, NH = 0;
  PrimitiveStatus status = ResizeByFactorResultSize(RW, xFactor, dstW, &NW);
  if (status == StatusOk) status = ResizeByFactorResultSize(RH, yFactor, dstH, &NH);
  if (status != StatusOk) return status;
  // sampleType indexes the kernel table below, so other values have to leave here; they write
  // nothing and return StatusOk.
  if (sampleType != SampleTypeU8 && sampleType != SampleTypeU16 && sampleType != SampleTypeF32) return StatusOk;

  const double invXFactor = 1.0 / xFactor;
  const double invYFactor = 1.0 / yFactor;
  // This is one over the box area: factors 0.4 and 0.5 give 0.2, for a box of 2.5 by 2 pixels.
  const double areaScale = xFactor * yFactor;
  // Covers the result columns plus one more box and a column, but never more than the region. For
  // NW 3 and a reciprocal of 2.5 that is 10 + 1 = 11 columns. The minimum is taken in double,
  // before the cast.
  const int32_t srcSpan = static_cast<int32_t>(std::min<double>(RW, std::trunc((NW + 1.0) * invXFactor) + 1.0));
  // A reciprocal just above a whole number counts as whole. One just below it does not, since
  // floor drops to the integer before, and it takes the weighted path with a remainder near 1.
  const bool xWhole = invXFactor - std::floor(invXFactor) < 1e-7;
  bool yWhole = invYFactor - std::floor(invYFactor) < 1e-7;
  int32_t ratioKind = xWhole ? (yWhole ? AreaRatioBothWhole : AreaRatioHorizontalWhole)
                             : (yWhole ? AreaRatioVerticalWhole : AreaRatioFractional);
  // Integer column sums hold 65537 rows of 16-bit samples without wrapping;
  // taller blocks are summed in the float slots instead.
  const double maxSample = sampleType == SampleTypeU16 ? 65535.0 : 255.0;
  // For 8-bit samples the limit is 16843009 rows. Kind 1 keeps the whole-ratio loop across the row
  // but turns integerSums off in Downscale, so the rows go through the carried path.
  if (ratioKind == AreaRatioBothWhole && sampleType != SampleTypeF32 &&
      std::floor(invYFactor) * maxSample > 4294967295.0)
    ratioKind = AreaRatioHorizontalWhole;

  const int32_t b = SampleTypeBytes(sampleType);
  // Widened before multiplying, so that a large roiY times srcStep does not overflow 32 bits.
  const ptrdiff_t rowOffset = static_cast<ptrdiff_t>(roiY) * srcStep;
  // For planar images src and dst are arrays of plane pointers, and each plane runs through the
  // one-channel kernel. A channels value other than 4 means three planes here.
  if (planar) {
    const int planes = channels == 4 ? 4 : 3;
    PrimitiveStatus result = StatusOk;
    for (int p = 0; p < planes; ++p) {
      const uint8_t* plane = static_cast<const uint8_t* const*>(src)[p] + rowOffset + static_cast<ptrdiff_t>(roiX) * b;
      // A plane that runs out of memory does not stop the others, and the failure is still
      // returned at the end.
      if (kernels.ch1[sampleType](plane, static_cast<void* const*>(dst)[p], srcStep, dstStep, srcSpan, NW, NH,
                                  invXFactor, invYFactor, areaScale, ratioKind, RH) == StatusNoMemory)
        result = StatusNoMemory;
    }
    return result;
  }
  // Interleaved pixels are pixelStride samples apart, so roiX 10 with a stride of 4 and 2-byte
  // samples moves 80 bytes, where a plane would move 20.
  const uint8_t* origin = static_cast<const uint8_t*>(src) + rowOffset + static_cast<ptrdiff_t>(roiX) * pixelStride * b;
  if (channels == 1)
    return kernels.ch1[sampleType](origin, dst, srcStep, dstStep, srcSpan, NW, NH, invXFactor, invYFactor, areaScale,
                                   ratioKind, RH);
  if (channels == 4)
    return kernels.ch4[sampleType](origin, dst, srcStep, dstStep, srcSpan, NW, NH, invXFactor, invYFactor, areaScale,
                                   ratioKind, RH);
  // Every channel count other than 1 and 4 ends here, and only this kernel type needs pixelStride.
  return kernels.ch3[sampleType](origin, dst, srcStep, dstStep, srcSpan, NW, NH, invXFactor, invYFactor, areaScale,
                                 pixelStride, ratioKind, RH);
}
