// Packed and planar YUV to RGB.
#include "primitives/pixel/pixel_conversions.h"
#include "primitives/pixel/yuv_arithmetic.h"

namespace {

using YuvToRgbFn = void (*)(int32_t y, int32_t u, int32_t v, uint8_t* bgr);

// Writes one pixel of `bpp` bytes; the fourth byte of RGB32 is the alpha.
inline void PutPixel(YuvToRgbFn set, int32_t y, int32_t u, int32_t v, uint8_t* d, int bpp, uint8_t alpha) {
  set(y, u, v, d);
  // With 3 bytes per pixel the alpha argument is ignored, because d[3] would then belong to the
  // next pixel or lie past the end of the row.
  if (bpp == 4) d[3] = alpha;
}

// Packed 4:2:2 rows; byte offsets of Y0, U, Y1, V in a group. A last odd pixel
// takes Y and U from its own incomplete group and V from the previous one
// (its own U when there is none).
void PackedToRgb(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                 int bpp, uint8_t alpha, YuvToRgbFn set, int oy0, int ou, int oy1, int ov) {
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* d = RowAt(dst, dstStep, row);
    // Each 4-byte group gives two pixels that share one U and one V. Both pointers move with the
    // groups, so after the loop s and d stand at the incomplete group and the last pixel of an odd
    // row.
    for (int32_t i = 0; i < width / 2; ++i, s += 4, d += 2 * bpp) {
      PutPixel(set, s[oy0], s[ou], s[ov], d, bpp, alpha);
      PutPixel(set, s[oy1], s[ou], s[ov], d + bpp, bpp, alpha);
    }
    if (width & 1) {
      // An incomplete group holds only two bytes, so its V position is already past the row. With
      // width 5 and V at offset 3, s is at byte 8 and s[ov - 4] reads byte 7, the V of the second
      // group, while s[ov] would read byte 11 of a 10-byte row.
      const int32_t v = width > 1 ? s[ov - 4] : s[ou];
      PutPixel(set, s[oy0], s[ou], v, d, bpp, alpha);
    }
  }
}

// Works on blocks of 2 by 2 pixels: the four Y samples of a block, two from each of two rows,
// share the one U and V sample at half the row and column index.
PrimitiveStatus Planar420ToRgb(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep,
                               int32_t width, int32_t height, int bpp, uint8_t alpha) {
  // Stops before an unpaired last row: with height 5, rows 0 to 3 are written and row 4 of the
  // destination is left as it was.
  for (int32_t row = 0; row + 1 < height; row += 2) {
    const uint8_t* y0 = RowAt(planes[0], steps[0], row);
    const uint8_t* y1 = RowAt(planes[0], steps[0], row + 1);
    const uint8_t* u = RowAt(planes[1], steps[1], row / 2);
    const uint8_t* v = RowAt(planes[2], steps[2], row / 2);
    uint8_t* d0 = RowAt(dst, dstStep, row);
    uint8_t* d1 = RowAt(dst, dstStep, row + 1);
    for (int32_t i = 0; i < width / 2; ++i) {
      const int32_t cu = u[i], cv = v[i];
      PutPixel(YuvToRgbSet3, y0[2 * i], cu, cv, d0 + 2 * i * bpp, bpp, alpha);
      PutPixel(YuvToRgbSet3, y0[2 * i + 1], cu, cv, d0 + (2 * i + 1) * bpp, bpp, alpha);
      PutPixel(YuvToRgbSet3, y1[2 * i], cu, cv, d1 + 2 * i * bpp, bpp, alpha);
      PutPixel(YuvToRgbSet3, y1[2 * i + 1], cu, cv, d1 + (2 * i + 1) * bpp, bpp, alpha);
    }
  }
  // The OR has its low bit set when either size is odd. A 5 by 4 image has its first four columns
  // written and reports the remainder; a 1 by 1 image writes nothing and reports it too.
  return ((width | height) & 1) ? StatusOddSizeRemainder : StatusOk;
}

}  // namespace

PrimitiveStatus ConvertUyvyToRgb32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height, uint8_t alpha) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // The group is laid out U, Y0, V, Y1. Width 1 is accepted here, so this is the one entry that
  // can reach the case where U stands in for V.
  PackedToRgb(src, srcStep, dst, dstStep, width, height, 4, alpha, YuvToRgbSet1, 1, 0, 3, 2);
  return StatusOk;
}

PrimitiveStatus ConvertYuy2ToRgb32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height, uint8_t alpha) {
  if (!src || !dst) return StatusNullPointer;
  // Two pixels are the least that hold a complete group, so an odd width from 3 up always finds a
  // previous V.
  if (width < 2 || height < 1) return StatusBadSize;
  PackedToRgb(src, srcStep, dst, dstStep, width, height, 4, alpha, YuvToRgbSet2, 0, 1, 2, 3);
  return StatusOk;
}

PrimitiveStatus ConvertYuy2ToRgb24_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  // The alpha of 0 is only a filler, as it is not written at 3 bytes per pixel.
  PackedToRgb(src, srcStep, dst, dstStep, width, height, 3, 0, YuvToRgbSet2, 0, 1, 2, 3);
  return StatusOk;
}

PrimitiveStatus ConvertPlanar420ToRgb24_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                           int32_t dstStep, int32_t width, int32_t height) {
  if (!planes || !steps || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // The plane pointers are looked at only after the size, so a bad size is reported ahead of a
  // null plane.
  if (!planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
  return Planar420ToRgb(planes, steps, dst, dstStep, width, height, 3, 0);
}

PrimitiveStatus ConvertPlanar420ToRgb32_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                           int32_t dstStep, int32_t width, int32_t height, uint8_t alpha) {
  if (!planes || !steps || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  if (!planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
  return Planar420ToRgb(planes, steps, dst, dstStep, width, height, 4, alpha);
}

PrimitiveStatus ConvertPlanar422ToRgb24_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                           int32_t dstStep, int32_t width, int32_t height) {
  // Here a null plane is reported ahead of a bad size, unlike in the 4:2:0 entries.
  if (!planes || !steps || !dst || !planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* y = RowAt(planes[0], steps[0], row);
    // Chroma is halved only across, so U and V use the same row number as Y and just their column
    // index is halved.
    const uint8_t* u = RowAt(planes[1], steps[1], row);
    const uint8_t* v = RowAt(planes[2], steps[2], row);
    uint8_t* d = RowAt(dst, dstStep, row);
    for (int32_t i = 0; i < width / 2; ++i, d += 6) {
      YuvToRgbSet2(y[2 * i], u[i], v[i], d);
      YuvToRgbSet2(y[2 * i + 1], u[i], v[i], d + 3);
    }
  }
  return StatusOk;
}
