// Reordering of YUV samples between packed, planar and NV12 layouts.
#include <cstring>

#include "primitives/pixel/pixel_conversions.h"
#include "primitives/pixel/yuv_arithmetic.h"

namespace {

// The plane array and the steps array are tested first because the later operands index planes.
bool PlanesNull(const uint8_t* const* planes, const int32_t* steps) {
  return !planes || !steps || !planes[0] || !planes[1] || !planes[2];
}

// Rewrites each whole 4-byte group: output byte k = input byte order[k].
void ShuffleGroups(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   const int (&order)[4]) {
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* d = RowAt(dst, dstStep, row);
    for (int32_t i = 0; i < width / 2; ++i, s += 4, d += 4) {
      // The group is copied before it is written, so the shuffle also works in place; without the
      // copy, d[0] would overwrite a byte that is still to be read.
      const uint8_t g[4] = {s[0], s[1], s[2], s[3]};
      for (int k = 0; k < 4; ++k) d[k] = g[order[k]];
    }
  }
}

// Planar rows (luma, cb, cr per output row given by chromaRow) to packed 4:2:2
// with byte offsets of Y0, U, Y1, V in a group.
void PlanarToPacked(const uint8_t* y, int32_t yStep, const uint8_t* u, int32_t uStep, const uint8_t* v, int32_t vStep,
                    uint8_t* dst, int32_t dstStep, int32_t width, int32_t rows, int chromaShift, int oy0, int ou,
                    int oy1, int ov) {
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* ly = RowAt(y, yStep, row);
    // With a shift of 1, output rows 0 and 1 both read chroma row 0, so chroma is repeated
    // downwards without interpolation; with 0, each row has its own.
    const uint8_t* lu = RowAt(u, uStep, row >> chromaShift);
    const uint8_t* lv = RowAt(v, vStep, row >> chromaShift);
    uint8_t* d = RowAt(dst, dstStep, row);
    // Only whole pairs are written, so an odd last column of the destination keeps its old
    // contents.
    for (int32_t i = 0; i < width / 2; ++i, d += 4) {
      d[oy0] = ly[2 * i];
      d[ou] = lu[i];
      d[oy1] = ly[2 * i + 1];
      d[ov] = lv[i];
    }
  }
}

// Packed 4:2:2 to planar; with chromaShift 1 only the upper row of each row pair gives chroma.
void PackedToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* y, int32_t yStep, uint8_t* u, int32_t uStep,
                    uint8_t* v, int32_t vStep, int32_t width, int32_t rows, int chromaShift, int oy0, int ou, int oy1,
                    int ov) {
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* ly = RowAt(y, yStep, row);
    // The mask is 0 for shift 0, which makes each row give chroma, and 1 for shift 1, which
    // selects the even rows. The odd rows' chroma is discarded, not averaged in.
    const bool chroma = (row & ((1 << chromaShift) - 1)) == 0;
    // On odd rows with shift 1 this points at the chroma row already filled by the row above,
    // which is why the writes below depend on the chroma flag.
    uint8_t* lu = RowAt(u, uStep, row >> chromaShift);
    uint8_t* lv = RowAt(v, vStep, row >> chromaShift);
    for (int32_t i = 0; i < width / 2; ++i, s += 4) {
      ly[2 * i] = s[oy0];
      ly[2 * i + 1] = s[oy1];
      if (chroma) {
        lu[i] = s[ou];
        lv[i] = s[ov];
      }
    }
  }
}

// Exchanges the bytes within each half of the group, turning 10 20 30 40 into 20 10 40 30. It is
// its own inverse, so both swap directions use it.
constexpr int kExchangePairs[4] = {1, 0, 3, 2};
// Bytes 1 and 3, the U and V of a YUY2 group, trade places while the luma bytes 0 and 2 stay.
constexpr int kExchangeChroma[4] = {0, 3, 2, 1};

}  // namespace

PrimitiveStatus SwapYuy2ToUyvy_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  ShuffleGroups(src, srcStep, dst, dstStep, width, height, kExchangePairs);
  return StatusOk;
}

PrimitiveStatus SwapUyvyToYuy2_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  ShuffleGroups(src, srcStep, dst, dstStep, width, height, kExchangePairs);
  return StatusOk;
}

PrimitiveStatus SwapYuy2Chroma_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  // The height is not tested here: with zero or a negative value the row loop does not run and
  // StatusOk is returned.
  if (width < 2) return StatusBadSize;
  ShuffleGroups(src, srcStep, dst, dstStep, width, height, kExchangeChroma);
  return StatusOk;
}

PrimitiveStatus ConvertPlanar422ToYuy2_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                          int32_t dstStep, int32_t width, int32_t height) {
  if (PlanesNull(planes, steps) || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  // The arguments after the height are the chroma shift, 0 for 4:2:2, and then the byte positions
  // of Y0, U, Y1 and V.
  PlanarToPacked(planes[0], steps[0], planes[1], steps[1], planes[2], steps[2], dst, dstStep, width, height, 0, 0, 1, 2,
                 3);
  return StatusOk;
}

PrimitiveStatus ConvertPlanar422ToYuy2Yv16_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                              int32_t dstStep, int32_t width, int32_t height) {
  if (PlanesNull(planes, steps) || !dst) return StatusNullPointer;
  if (width < 2) return StatusBadSize;
  // Planes 2 and 1 are passed in exchanged order, each together with its step, because planes[1]
  // holds V. Exchanging the pointers without the steps would break planes of different pitch.
  PlanarToPacked(planes[0], steps[0], planes[2], steps[2], planes[1], steps[1], dst, dstStep, width, height, 0, 0, 1, 2,
                 3);
  return StatusOk;
}

PrimitiveStatus ConvertYuy2ToPlanar422_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                          const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  PackedToPlanar(src, srcStep, planes[0], steps[0], planes[1], steps[1], planes[2], steps[2], width, height, 0, 0, 1, 2,
                 3);
  return StatusOk;
}

PrimitiveStatus ConvertYuy2ToPlanar422Yv16_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                              const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2) return StatusBadSize;
  // The exchange of planes 2 and 1 happens in the argument list, so the shared helper needs no
  // knowledge of the plane order.
  PackedToPlanar(src, srcStep, planes[0], steps[0], planes[2], steps[2], planes[1], steps[1], width, height, 0, 0, 1, 2,
                 3);
  return StatusOk;
}

PrimitiveStatus ConvertUyvyToPlanar422_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                          const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2) return StatusBadSize;
  // UYVY has luma in the odd bytes, so Y0 and Y1 are read at 1 and 3, U at 0 and V at 2.
  PackedToPlanar(src, srcStep, planes[0], steps[0], planes[1], steps[1], planes[2], steps[2], width, height, 0, 1, 0, 3,
                 2);
  return StatusOk;
}

PrimitiveStatus ConvertPlanar420ToYuy2_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                          int32_t dstStep, int32_t width, int32_t height) {
  if (PlanesNull(planes, steps) || !dst) return StatusNullPointer;
  // Two rows are the minimum because they share one chroma row.
  if (width < 2 || height < 2) return StatusBadSize;
  // The height is rounded down to even, so a height of 5 writes 4 rows and still returns StatusOk.
  // The U argument is planes[2] and the V argument planes[1].
  PlanarToPacked(planes[0], steps[0], planes[2], steps[2], planes[1], steps[1], dst, dstStep, width, height & ~1, 1, 0,
                 1, 2, 3);
  return StatusOk;
}

PrimitiveStatus ConvertPlanar420ToUyvy_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                          int32_t dstStep, int32_t width, int32_t height) {
  if (PlanesNull(planes, steps) || !dst) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  // Same plane exchange as for YUY2 output; the offsets 1, 0, 3, 2 put chroma in the even bytes.
  PlanarToPacked(planes[0], steps[0], planes[2], steps[2], planes[1], steps[1], dst, dstStep, width, height & ~1, 1, 1,
                 0, 3, 2);
  return StatusOk;
}

PrimitiveStatus ConvertYuy2ToPlanar420Yv12_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                              const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  // Rounding the height down to even keeps the chroma plane at height / 2 rows; an odd last row
  // would otherwise start one more. planes[1] receives V.
  PackedToPlanar(src, srcStep, planes[0], steps[0], planes[2], steps[2], planes[1], steps[1], width, height & ~1, 1, 0,
                 1, 2, 3);
  return StatusOk;
}

PrimitiveStatus ConvertYuy2ToPlanar420_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                          const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  // planes[1] receives U and planes[2] V, which is the single difference from the Yv12 variant
  // above.
  PackedToPlanar(src, srcStep, planes[0], steps[0], planes[1], steps[1], planes[2], steps[2], width, height & ~1, 1, 0,
                 1, 2, 3);
  return StatusOk;
}

PrimitiveStatus ConvertUyvyToPlanar420_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                          const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  // Chroma is taken from the even rows as in the YUY2 case, here from bytes 0 and 2 of each group.
  PackedToPlanar(src, srcStep, planes[0], steps[0], planes[1], steps[1], planes[2], steps[2], width, height & ~1, 1, 1,
                 0, 3, 2);
  return StatusOk;
}

PrimitiveStatus ConvertNv12ToPlanar420_T0(const uint8_t* srcY, int32_t srcYStep, const uint8_t* srcUV,
                                          int32_t srcUVStep, uint8_t* const* planes, const int32_t* steps,
                                          int32_t width, int32_t height) {
  if (!srcY || !srcUV || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  // Both sizes are cut to even up front, so the luma copy and the chroma loops cover the same
  // area: 7 x 5 becomes 6 x 4 luma samples with 3 x 2 samples in each chroma plane.
  const int32_t w = width & ~1, h = height & ~1;
  for (int32_t row = 0; row < h; ++row) {
    // Rows are copied one at a time because the two steps may differ. As memcpy is used, a source
    // row must not overlap its destination row.
    std::memcpy(RowAt(planes[0], steps[0], row), RowAt(srcY, srcYStep, row), static_cast<size_t>(w));
  }
  // One chroma row serves two luma rows, and each U, V byte pair serves two columns, so a chroma
  // row of the source holds w bytes.
  for (int32_t row = 0; row < h / 2; ++row) {
    const uint8_t* s = RowAt(srcUV, srcUVStep, row);
    uint8_t* u = RowAt(planes[1], steps[1], row);
    uint8_t* v = RowAt(planes[2], steps[2], row);
    for (int32_t i = 0; i < w / 2; ++i) {
      u[i] = s[2 * i];
      v[i] = s[2 * i + 1];
    }
  }
  return StatusOk;
}

PrimitiveStatus ConvertPlanar420ToNv12_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dstY,
                                          int32_t dstYStep, uint8_t* dstUV, int32_t dstUVStep, int32_t width,
                                          int32_t height) {
  if (PlanesNull(planes, steps) || !dstY || !dstUV) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  const int32_t w = width & ~1, h = height & ~1;
  for (int32_t row = 0; row < h; ++row) {
    std::memcpy(RowAt(dstY, dstYStep, row), RowAt(planes[0], steps[0], row), static_cast<size_t>(w));
  }
  // The writes go to a third buffer with its own step, so the luma plane and the interleaved plane
  // may have different pitches; U takes the even bytes and V the odd ones.
  for (int32_t row = 0; row < h / 2; ++row) {
    const uint8_t* u = RowAt(planes[1], steps[1], row);
    const uint8_t* v = RowAt(planes[2], steps[2], row);
    uint8_t* d = RowAt(dstUV, dstUVStep, row);
    for (int32_t i = 0; i < w / 2; ++i) {
      d[2 * i] = u[i];
      d[2 * i + 1] = v[i];
    }
  }
  // Trimmed odd rows or columns are not reported, unlike in the RGB to 4:2:0 conversions, so a
  // caller that cares has to check the size itself.
  return StatusOk;
}
