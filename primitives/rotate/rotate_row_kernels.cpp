/*
 * Fills the destination rows of a rotation from precomputed column spans. RotateRows walks the
 * rows and columns, advancing a source position by the inverse matrix's coefficients, and
 * RotateRowPass::Pixel samples the source there and writes one destination pixel. Sample type,
 * layout and mode are template arguments, so those choices are settled at compile time; the macro
 * below gives each combination a plain function for RotateRowTable. Coordinates get no general
 * clamp here: the spans must name only pixels whose source position lies in the image.
 */
#include "primitives/rotate/rotate_row_kernels.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/rotate/cubic_pixel.h"
#include "primitives/rotate/unaligned_sample.h"

namespace {

// The values are the slots within a group of three table entries, matching mode / 2 in
// RotateClipRows.
enum RowMode { Nearest = 0, Linear = 1, Cubic = 2 };

// Overloads on the sample type, so that the template can call one name and reach the kernel of its
// type.
void CubicPixel(const uint8_t* w, int32_t step, int32_t tap, uint8_t* d, int32_t n, float t, float u) {
  RotateCubicPixelU8(w, step, tap, d, n, t, u);
}
void CubicPixel(const uint16_t* w, int32_t step, int32_t tap, uint16_t* d, int32_t n, float t, float u) {
  RotateCubicPixelU16(w, step, tap, d, n, t, u);
}
void CubicPixel(const float* w, int32_t step, int32_t tap, float* d, int32_t n, float t, float u) {
  RotateCubicPixelF32(w, step, tap, d, n, t, u);
}
// The planar counterparts take arrays of plane addresses, one byte offset shared by the source
// planes, and the destination column.
void CubicPlanes(const uint8_t* const* s, int32_t step, int32_t off, uint8_t* const* d, int32_t x, int32_t n, float t,
                 float u) {
  RotateCubicPlanesU8(s, step, off, d, x, n, t, u);
}
void CubicPlanes(const uint16_t* const* s, int32_t step, int32_t off, uint16_t* const* d, int32_t x, int32_t n, float t,
                 float u) {
  RotateCubicPlanesU16(s, step, off, d, x, n, t, u);
}
void CubicPlanes(const float* const* s, int32_t step, int32_t off, float* const* d, int32_t x, int32_t n, float t,
                 float u) {
  RotateCubicPlanesF32(s, step, off, d, x, n, t, u);
}

// U8 rounds, U16 truncates, F32 keeps the value.
template <typename T>
T StoreLinear(double v) {
  // An interpolated 127.5 is stored as 128 in U8 and as 127 in U16.
  if constexpr (std::is_floating_point_v<T>)
    return static_cast<T>(v);
  else if constexpr (sizeof(T) == 1)
    return static_cast<T>(TruncateToInt32(v + 0.5));
  else
    return static_cast<T>(TruncateToInt32(v));
}

// Start of the 4 x 4 window along one axis: slid inwards at the edges.
int32_t CubicWindowStart(int32_t i, int32_t last) {
  // With last = 9, i = 5 starts at 4, i = 0 at 0, and both i = 8 and i = 9 at 6, so the window
  // ends on the last sample. Needs last >= 3; RotateClipRows switches smaller images to linear.
  if (i >= last - 1) return last - 3;
  if (i <= 0) return 0;
  return i - 1;
}

// Holds the source base addresses, which stay fixed, and the current destination row, which
// RotateRows advances. For the packed layouts only plane 0 exists.
template <typename T, int32_t Layout, int Mode>
struct RotateRowPass {
  static constexpr bool Planar = RotateLayoutIsPlanar(Layout);
  static constexpr int32_t Channels = RotateLayoutChannels(Layout);
  // Elements computed a pixel (packed) or planes (planar).
  static constexpr int32_t Elements = Layout == RotateLayoutAC4 ? 3 : Channels;
  // An AC4 pixel of U16 spans 8 bytes although only three elements are computed, so the fourth
  // destination element keeps its old value.
  static constexpr ptrdiff_t PixelBytes = Planar ? ptrdiff_t(sizeof(T)) : ptrdiff_t(sizeof(T)) * Channels;
  // Elements from a sample to the same sample of the next pixel.
  static constexpr int32_t NextPixel = Planar ? 1 : Channels;

  const unsigned char* src[Planar ? Channels : 1];
  unsigned char* row[Planar ? Channels : 1];
  // Kept wider than the int32_t argument so that on 64-bit platforms y * srcStep is not computed
  // in 32 bits.
  ptrdiff_t srcStep;
  // Last valid indices of the whole source image, not its size.
  int32_t lastCol, lastRow;

  // Steps are in bytes, so the result may not be aligned for T; the callers here read it through
  // memcpy, LoadSample or the cubic kernels instead of dereferencing it.
  const T* At(int32_t plane, int32_t x, int32_t y) const {
    return reinterpret_cast<const T*>(src[plane] + y * srcStep + x * PixelBytes);
  }
  T* Out(int32_t plane, int32_t x) const { return reinterpret_cast<T*>(row[plane] + x * PixelBytes); }

  // X is the destination column; sx and sy are the source position it maps to. The row is implied
  // by the current row addresses.
  void Pixel(int32_t X, double sx, double sy) const {
    if constexpr (Mode == Nearest) {
      // Rounds halves up, so 2.5 takes pixel 3. A position a rounding error below zero still gives
      // 0.
      const int32_t x = TruncateToInt32(sx + 0.5), y = TruncateToInt32(sy + 0.5);
      if constexpr (Planar) {
        for (int32_t p = 0; p < Channels; ++p) std::memcpy(Out(p, X), At(p, x, y), sizeof(T));
      } else {
        // Copies Elements rather than Channels, which for AC4 leaves the fourth element alone.
        std::memcpy(Out(0, X), At(0, x, y), sizeof(T) * Elements);
      }
    } else {
      // The small bias absorbs rounding error from the stepping: 2.99999995 counts as pixel 3 with
      // a fraction near zero, not as pixel 2.
      int32_t ix = TruncateToInt32(sx + 1e-7), iy = TruncateToInt32(sy + 1e-7);
      if constexpr (Mode == Linear) {
        double fx = sx - ix, fy = sy - iy;
        // The last column has no right neighbour, so the pair moves back one and puts the full
        // weight on its second sample: with lastCol = 9, sx = 9 gives ix = 8 and fx = 1, which is
        // column 9. This needs at least two columns, which RotateClipRows ensures.
        if (ix >= lastCol) {
          ix = lastCol - 1;
          fx = 1.0;
        }
        // Same for the last row, so iy + 1 never passes lastRow.
        if (iy >= lastRow) {
          iy = lastRow - 1;
          fy = 1.0;
        }
        for (int32_t e = 0; e < Elements; ++e) {
          // Planar layouts step through planes and packed ones through elements of one pixel; the
          // other index stays 0.
          const int32_t plane = Planar ? e : 0, k = Planar ? 0 : e;
          const T* r0 = At(plane, ix, iy);
          const T* r1 = At(plane, ix, iy + 1);
          const double p00 = LoadSample<T>(r0 + k), p01 = LoadSample<T>(r0 + k + NextPixel);
          const double p10 = LoadSample<T>(r1 + k), p11 = LoadSample<T>(r1 + k + NextPixel);
          // Blends along x in both rows, then along y. With samples 10 and 20 above, 30 and 40
          // below and both fractions 0.5, top is 15, bottom 35 and the result 25.
          const double top = p00 + (p01 - p00) * fx;
          const double bottom = p10 + (p11 - p10) * fx;
          StoreSample<T>(Out(plane, X) + k, StoreLinear<T>(top + (bottom - top) * fy));
        }
      } else {
        const int32_t x0 = CubicWindowStart(ix, lastCol), y0 = CubicWindowStart(iy, lastRow);
        // Measured from the window's second sample. Inside the image t lies between 0 and 1: sx =
        // 5.25 gives x0 = 4 and t = 0.25. Where the window was slid it leaves that range: sx =
        // 0.25 gives -0.75, and sx = 8.5 with lastCol = 9 gives 1.5.
        const float t = static_cast<float>(sx - (x0 + 1));
        const float u = static_cast<float>(sy - (y0 + 1));
        if constexpr (Planar) {
          const T* planes[Channels];
          T* rows[Channels];
          for (int32_t p = 0; p < Channels; ++p) {
            // Base addresses are passed unshifted; the offset below selects the window in each
            // source plane, and X the destination column.
            planes[p] = reinterpret_cast<const T*>(src[p]);
            rows[p] = reinterpret_cast<T*>(row[p]);
          }
          const ptrdiff_t offset = y0 * srcStep + x0 * PixelBytes;
          CubicPlanes(planes, static_cast<int32_t>(srcStep), static_cast<int32_t>(offset), rows, X, Channels, t, u);
        } else {
          // Channels is the distance between neighbouring taps and Elements the number of results,
          // 4 and 3 for AC4.
          CubicPixel(At(0, x0, y0), static_cast<int32_t>(srcStep), Channels, Out(0, X), Elements, t, u);
        }
      }
    }
  }
};

// dst must already address firstRow, and spans[0] belongs to that row, not to row 0.
template <typename T, int32_t Layout, int Mode>
void RotateRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow, int32_t lastRow,
                const RowSpan* spans, const double* inverse, int32_t lastSrcColumn, int32_t lastSrcRow) {
  using Pass = RotateRowPass<T, Layout, Mode>;
  Pass pass;
  if constexpr (Pass::Planar) {
    for (int32_t p = 0; p < Pass::Channels; ++p) {
      pass.src[p] = static_cast<const unsigned char* const*>(src)[p];
      pass.row[p] = static_cast<unsigned char* const*>(dst)[p];
    }
  } else {
    pass.src[0] = static_cast<const unsigned char*>(src);
    pass.row[0] = static_cast<unsigned char*>(dst);
  }
  pass.srcStep = srcStep;
  pass.lastCol = lastSrcColumn;
  pass.lastRow = lastSrcRow;

  const double a00 = inverse[0], a01 = inverse[1], b0 = inverse[2];
  const double a10 = inverse[3], a11 = inverse[4], b1 = inverse[5];
  // The part of the source position that depends on the row alone. It starts at firstRow so that
  // it agrees with dst and the spans.
  double rx = a01 * firstRow + b0, ry = a11 * firstRow + b1;
  for (int32_t y = firstRow, i = 0; y <= lastRow; ++y, ++i) {
    const int32_t xs = spans[i].first, xe = spans[i].last;
    // A row with first > last is empty: nothing is drawn, but the steps at the end of the loop
    // still run so that later rows stay in place.
    if (xs <= xe) {
      // The start is recomputed by multiplication for each row, so the error gathered by adding
      // a00 and a10 along a row does not carry into the next one.
      double sx = a00 * xs + rx, sy = a10 * xs + ry;
      for (int32_t x = xs; x <= xe; ++x) {
        pass.Pixel(x, sx, sy);
        sx += a00;
        sy += a10;
      }
    }
    rx += a01;
    ry += a11;
    // The reference is needed to move the stored addresses themselves; each plane advances by the
    // same byte step.
    for (auto& r : pass.row) r += dstStep;
  }
}

}  // namespace

// The unnamed last parameter is ignored; it is there to fit the table's common signature, and
// RotateClipRows passes 0.
#define ZT_ROTATE_ROW_DEF(name, T, layout, mode)                                                               \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow, int32_t lastRow,   \
            const RowSpan* spans, const double* inverse, int32_t lastSrcColumn, int32_t lastSrcRow, int32_t) { \
    RotateRows<T, layout, mode>(src, dst, srcStep, dstStep, firstRow, lastRow, spans, inverse, lastSrcColumn,  \
                                lastSrcRow);                                                                   \
  }
// Three types, six layouts and three modes give 54 kernels, with Ch3of4 standing for the AC4
// layout. The table after them must keep mode varying fastest, then layout, then type in the order
// U8, F32, U16, because RotateClipRows computes the position: linear on U16 P4 is 3 * (5 + 6 * 2)
// + 1 = 52.
ZT_ROTATE_ROW_DEF(RotateRowNearestU8Ch1, uint8_t, RotateLayoutC1, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU8Ch1, uint8_t, RotateLayoutC1, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU8Ch1, uint8_t, RotateLayoutC1, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU8Ch3, uint8_t, RotateLayoutC3, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU8Ch3, uint8_t, RotateLayoutC3, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU8Ch3, uint8_t, RotateLayoutC3, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU8Ch3of4, uint8_t, RotateLayoutAC4, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU8Ch3of4, uint8_t, RotateLayoutAC4, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU8Ch3of4, uint8_t, RotateLayoutAC4, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU8Pl3, uint8_t, RotateLayoutP3, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU8Pl3, uint8_t, RotateLayoutP3, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU8Pl3, uint8_t, RotateLayoutP3, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU8Ch4, uint8_t, RotateLayoutC4, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU8Ch4, uint8_t, RotateLayoutC4, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU8Ch4, uint8_t, RotateLayoutC4, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU8Pl4, uint8_t, RotateLayoutP4, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU8Pl4, uint8_t, RotateLayoutP4, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU8Pl4, uint8_t, RotateLayoutP4, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestF32Ch1, float, RotateLayoutC1, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearF32Ch1, float, RotateLayoutC1, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicF32Ch1, float, RotateLayoutC1, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestF32Ch3, float, RotateLayoutC3, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearF32Ch3, float, RotateLayoutC3, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicF32Ch3, float, RotateLayoutC3, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestF32Ch3of4, float, RotateLayoutAC4, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearF32Ch3of4, float, RotateLayoutAC4, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicF32Ch3of4, float, RotateLayoutAC4, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestF32Pl3, float, RotateLayoutP3, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearF32Pl3, float, RotateLayoutP3, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicF32Pl3, float, RotateLayoutP3, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestF32Ch4, float, RotateLayoutC4, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearF32Ch4, float, RotateLayoutC4, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicF32Ch4, float, RotateLayoutC4, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestF32Pl4, float, RotateLayoutP4, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearF32Pl4, float, RotateLayoutP4, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicF32Pl4, float, RotateLayoutP4, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU16Ch1, uint16_t, RotateLayoutC1, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU16Ch1, uint16_t, RotateLayoutC1, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU16Ch1, uint16_t, RotateLayoutC1, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU16Ch3, uint16_t, RotateLayoutC3, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU16Ch3, uint16_t, RotateLayoutC3, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU16Ch3, uint16_t, RotateLayoutC3, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU16Ch3of4, uint16_t, RotateLayoutAC4, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU16Ch3of4, uint16_t, RotateLayoutAC4, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU16Ch3of4, uint16_t, RotateLayoutAC4, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU16Pl3, uint16_t, RotateLayoutP3, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU16Pl3, uint16_t, RotateLayoutP3, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU16Pl3, uint16_t, RotateLayoutP3, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU16Ch4, uint16_t, RotateLayoutC4, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU16Ch4, uint16_t, RotateLayoutC4, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU16Ch4, uint16_t, RotateLayoutC4, Cubic)
ZT_ROTATE_ROW_DEF(RotateRowNearestU16Pl4, uint16_t, RotateLayoutP4, Nearest)
ZT_ROTATE_ROW_DEF(RotateRowLinearU16Pl4, uint16_t, RotateLayoutP4, Linear)
ZT_ROTATE_ROW_DEF(RotateRowCubicU16Pl4, uint16_t, RotateLayoutP4, Cubic)
#undef ZT_ROTATE_ROW_DEF

const RotateRowKernel RotateRowTable[RotateRowTableSize] = {
    RotateRowNearestU8Ch1,     RotateRowLinearU8Ch1,     RotateRowCubicU8Ch1,       RotateRowNearestU8Ch3,
    RotateRowLinearU8Ch3,      RotateRowCubicU8Ch3,      RotateRowNearestU8Ch3of4,  RotateRowLinearU8Ch3of4,
    RotateRowCubicU8Ch3of4,    RotateRowNearestU8Pl3,    RotateRowLinearU8Pl3,      RotateRowCubicU8Pl3,
    RotateRowNearestU8Ch4,     RotateRowLinearU8Ch4,     RotateRowCubicU8Ch4,       RotateRowNearestU8Pl4,
    RotateRowLinearU8Pl4,      RotateRowCubicU8Pl4,      RotateRowNearestF32Ch1,    RotateRowLinearF32Ch1,
    RotateRowCubicF32Ch1,      RotateRowNearestF32Ch3,   RotateRowLinearF32Ch3,     RotateRowCubicF32Ch3,
    RotateRowNearestF32Ch3of4, RotateRowLinearF32Ch3of4, RotateRowCubicF32Ch3of4,   RotateRowNearestF32Pl3,
    RotateRowLinearF32Pl3,     RotateRowCubicF32Pl3,     RotateRowNearestF32Ch4,    RotateRowLinearF32Ch4,
    RotateRowCubicF32Ch4,      RotateRowNearestF32Pl4,   RotateRowLinearF32Pl4,     RotateRowCubicF32Pl4,
    RotateRowNearestU16Ch1,    RotateRowLinearU16Ch1,    RotateRowCubicU16Ch1,      RotateRowNearestU16Ch3,
    RotateRowLinearU16Ch3,     RotateRowCubicU16Ch3,     RotateRowNearestU16Ch3of4, RotateRowLinearU16Ch3of4,
    RotateRowCubicU16Ch3of4,   RotateRowNearestU16Pl3,   RotateRowLinearU16Pl3,     RotateRowCubicU16Pl3,
    RotateRowNearestU16Ch4,    RotateRowLinearU16Ch4,    RotateRowCubicU16Ch4,      RotateRowNearestU16Pl4,
    RotateRowLinearU16Pl4,     RotateRowCubicU16Pl4,
};
