// General-ratio area-average kernels of resize with shift: the footprints
// walk both axes with partial first and last rows and columns; an f32 row
// of column sums is padded at its edges and reduced in place.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_area_footprint.h"
#include "primitives/resize/kernels/resize_area_samples.h"

namespace {

// Averages source pixels under footprints of fractional size, one destination row at a time,
// through a single f32 work row. A row walk adds weighted source rows into column sums, PadEdges
// repeats the row's ends, and a column walk reduces the sums in place before the scale turns them
// into samples. The row walk keeps its position between destination rows, so they must be produced
// in order. PadEdges also serves three exported wrappers for 32-bit work rows.
void PadEdges(uint32_t* table, int32_t n, int32_t front, int32_t back, int32_t stride, int32_t used) {
  auto copy = [&](int32_t from, int32_t to) {
    for (int32_t c = 0; c < used; ++c)
      table[static_cast<ptrdiff_t>(to) * stride + c] = table[static_cast<ptrdiff_t>(from) * stride + c];
  };
  if (front > 0) {
    // Runs from the last entry down so that none is overwritten before it is copied. With n 3 and
    // front 2, a b c becomes a b a b c, and filling entry 1 from the untouched entry 0 gives a a a
    // b c.
    for (int32_t i = n - 1; i >= 0; --i) copy(i, i + front);
    for (int32_t i = 1; i < front; ++i) copy(0, i);
  }
  // The last entry now sits at n + front - 1, so this has to follow the shift; n must be at least
  // 1.
  for (int32_t i = 0; i < back; ++i) copy(n + front - 1, n + front + i);
}

// A uniform 100 under a 2.5 x 2.5 footprint gives column sums of 250, a footprint sum of 625 and,
// with areaScale 0.16, 100 again.
template <typename T>
void AreaAverageGeneral(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t dstW,
                        int32_t dstH, int32_t topPad, int32_t bottomPad, int32_t leftPad, int32_t rightPad,
                        double xFirst, double yFirst, double invXFactor, double invYFactor, double areaScale,
                        int32_t layout, int32_t pixelStride, void* buffer) {
  // e is the distance between pixels in samples, used the channels processed. With layout 3 and
  // pixelStride 4 the fourth destination sample is never written.
  const int32_t e = layout == 3 ? pixelStride : layout;
  const int32_t used = layout == 3 ? 3 : layout;
  float* sums = static_cast<float*>(buffer);
  const int32_t paddedCols = leftPad + srcCols + rightPad;
  const uint8_t* source = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(dst);

  // The rows read: position i of the row walk reads row i - topPad, held
  // to the R rows between the pads.
  const int32_t span = FootprintSpan(invYFactor, yFirst, dstH);
  // Four footprints of 2.5 rows from a leading edge span 10 positions; with topPad 1 and bottomPad
  // 2, R is 7. Positions 0 and 1 then read row 0, and positions 7 to 9 read row 6.
  const int32_t R = std::max(1, span - topPad - bottomPad);
  auto rowAt = [&](int32_t position) {
    const int32_t r = std::clamp(position - topPad, 0, R - 1);
    return source + static_cast<ptrdiff_t>(r) * srcStep;
  };
  // Each addition is computed in double but rounded to float when stored, so the order of the rows
  // can affect the last bits.
  auto addRow = [&](int32_t position, double w, bool whole) {
    const uint8_t* row = rowAt(position);
    for (int32_t x = 0; x < srcCols; ++x)
      for (int32_t c = 0; c < used; ++c) {
        const ptrdiff_t k = static_cast<ptrdiff_t>(x) * e + c;
        const double s = AreaLoad<T>(row, k);
        sums[k] = static_cast<float>(whole ? sums[k] + s : sums[k] + w * s);
      }
  };
  // Positions past the padded row read its last entry again.
  auto entry = [&](int32_t position, int32_t c) {
    return static_cast<double>(sums[static_cast<ptrdiff_t>(std::min(position, paddedCols - 1)) * e + c]);
  };

  FootprintWalk rows(invYFactor, yFirst);
  for (int32_t j = 0; j < dstH; ++j, out += dstStep) {
    for (int32_t x = 0; x < srcCols; ++x)
      for (int32_t c = 0; c < e; ++c) sums[static_cast<ptrdiff_t>(x) * e + c] = 0.0f;
    // Next carries the partial coverage left by the previous row, so it must be called exactly
    // once per destination row.
    const Footprint fy = rows.Next();
    if (fy.hasHead) addRow(fy.headPos, fy.headWeight, false);
    for (int32_t i = 0; i < fy.wholeCount; ++i) addRow(fy.wholeFirst + i, 1.0, true);
    if (fy.hasTail) addRow(fy.tailPos, fy.tailWeight, false);

    // Column positions count from the start of the left pad, so the row must be padded before the
    // column walk.
    PadEdges(reinterpret_cast<uint32_t*>(sums), srcCols, leftPad, rightPad, e, used);

    // In place: footprint k has moved past entry k before it is written.
    FootprintWalk cols(invXFactor, xFirst);
    // The column walk starts afresh for every row. With a step of 1 or more, footprint k + 1
    // starts no earlier than entry k + 1, so writing entry k destroys nothing still needed.
    for (int32_t k = 0; k < dstW; ++k) {
      const Footprint fx = cols.Next();
      for (int32_t c = 0; c < used; ++c) {
        double sum = fx.hasHead ? fx.headWeight * entry(fx.headPos, c) : 0.0;
        for (int32_t i = 0; i < fx.wholeCount; ++i) sum += entry(fx.wholeFirst + i, c);
        // A tail beyond the padded row is dropped, whereas entry would repeat the last column for
        // it.
        if (fx.hasTail && fx.tailPos < paddedCols) sum += fx.tailWeight * entry(fx.tailPos, c);
        sums[static_cast<ptrdiff_t>(k) * e + c] = static_cast<float>(sum);
      }
    }
    for (int32_t k = 0; k < dstW; ++k)
      for (int32_t c = 0; c < used; ++c) {
        const ptrdiff_t i = static_cast<ptrdiff_t>(k) * e + c;
        AreaStore<T>(out, i, sums[i] * areaScale);
      }
  }
}

}  // namespace

void PadIndexTableEdges(void* table, int32_t n, int32_t front, int32_t back) {
  PadEdges(static_cast<uint32_t*>(table), n, front, back, 1, 1);
}

void PadIndexTableEdgesCh4(void* table, int32_t n, int32_t front, int32_t back) {
  PadEdges(static_cast<uint32_t*>(table), n, front, back, 4, 4);
}

void PadIndexTableEdgesCh3(void* table, int32_t n, int32_t front, int32_t back, int32_t stride) {
  PadEdges(static_cast<uint32_t*>(table), n, front, back, stride, 3);
}

// The header's declaration macros supply the signatures, so the bodies rely on the parameter names
// used there. Layouts 1 and 4 ignore the pixelStride argument.
#define ZT_AREA_AVERAGE_MEMBERS(suffix, type)                                                                       \
  ZT_DECLARE_AREA_AVERAGE(ResizeAreaAverage##suffix##Ch1) {                                                         \
    AreaAverageGeneral<type>(src, dst, srcStep, dstStep, srcCols, dstW, dstH, topPad, bottomPad, leftPad, rightPad, \
                             xFirst, yFirst, invXFactor, invYFactor, areaScale, 1, 1, buffer);                      \
  }                                                                                                                 \
  ZT_DECLARE_AREA_AVERAGE(ResizeAreaAverage##suffix##Ch4) {                                                         \
    AreaAverageGeneral<type>(src, dst, srcStep, dstStep, srcCols, dstW, dstH, topPad, bottomPad, leftPad, rightPad, \
                             xFirst, yFirst, invXFactor, invYFactor, areaScale, 4, 4, buffer);                      \
  }                                                                                                                 \
  ZT_DECLARE_AREA_AVERAGE_CH3(ResizeAreaAverage##suffix##Ch3) {                                                     \
    AreaAverageGeneral<type>(src, dst, srcStep, dstStep, srcCols, dstW, dstH, topPad, bottomPad, leftPad, rightPad, \
                             xFirst, yFirst, invXFactor, invYFactor, areaScale, 3, pixelStride, buffer);            \
  }

ZT_AREA_AVERAGE_MEMBERS(U8, uint8_t)
ZT_AREA_AVERAGE_MEMBERS(U16, uint16_t)
ZT_AREA_AVERAGE_MEMBERS(F32, float)
ZT_AREA_AVERAGE_MEMBERS(S16, int16_t)
