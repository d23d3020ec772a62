/*
 * Computes in plain scalar code the bytes and status a YUV to RGB conversion is expected to give.
 * YuvToRgbPixel holds the formulas, while the loops above and below it walk the picture and pick a
 * formula for each pixel from its column: whole groups of eight pixels take the vector arithmetic
 * and the rest of the row may take another. The entry functions mostly just bind pixel size, alpha
 * and arithmetics to one of the shared loops. Since results are compared byte for byte, the place
 * of each rounding matters as much as the coefficients.
 */
#include "primitives/tier_check/yuv_to_rgb_model.h"

#include <cstddef>

namespace tier_check {
namespace {

// The shift rounds down for negative values too: F(4767, -1) is -10, not -9. Hence F(-c, x) and
// -F(c, x) differ by one unless the division is exact.
int32_t F(int32_t c, int32_t x) { return (c * (x << 7)) >> 16; }  // floor(c x x / 512)
// Integer division rounds toward zero, so the negative branch rounds the magnitude up instead:
// Floor(-13, 65536) is -1. The divisor must be positive.
int32_t Floor(int64_t n, int64_t d) { return static_cast<int32_t>(n >= 0 ? n / d : -((-n + d - 1) / d)); }
uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

PrimitiveStatus Planar420(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep,
                          int32_t width, int32_t height, int bpp, uint8_t alpha, YuvToRgbArithmetic vector) {
  if (!planes || !steps || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // Checked after the size, so a bad size together with a null plane reports StatusBadSize.
  if (!planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
  const int32_t pairs = width / 2;
  // Only whole two-row blocks are converted; with height 5 the last row stays unwritten, as does
  // an odd last column.
  for (int32_t row = 0; row + 1 < height; row += 2) {
    const uint8_t* u = planes[1] + static_cast<ptrdiff_t>(row / 2) * steps[1];
    const uint8_t* v = planes[2] + static_cast<ptrdiff_t>(row / 2) * steps[2];
    for (int32_t r = row; r < row + 2; ++r) {
      const uint8_t* y = planes[0] + static_cast<ptrdiff_t>(r) * steps[0];
      uint8_t* d = dst + static_cast<ptrdiff_t>(r) * dstStep;
      for (int32_t x = 0; x < 2 * pairs; ++x) {
        // Four chroma pairs make one vector group. Width 22 has 11 pairs, of which 8 go to the
        // vector arithmetic (pixels 0 to 15) and 3 to Q16Planar420 (pixels 16 to 21).
        const YuvToRgbArithmetic a = x / 2 < (pairs & ~3) ? vector : YuvToRgbArithmetic::Q16Planar420;
        YuvToRgbPixel(a, y[x], u[x / 2], v[x / 2], d + x * bpp);
        if (bpp == 4) d[x * 4 + 3] = alpha;
      }
    }
  }
  // The whole blocks have been written by now; this status only tells that a column or row was
  // left over.
  return ((width | height) & 1) ? StatusOddSizeRemainder : StatusOk;
}

// Packed rows: the first `vectorPixels` by `vector`, the other whole pairs by
// `pairs`, an odd last pixel by `last` with the V of the pair before it.
PrimitiveStatus Packed(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                       int32_t height, int bpp, uint8_t alpha, bool uyvy, int32_t vectorPixels,
                       YuvToRgbArithmetic vector, YuvToRgbArithmetic pairs, YuvToRgbArithmetic last) {
  if (!src || !dst) return StatusNullPointer;
  if (width < (uyvy ? 1 : 2) || height < 1) return StatusBadSize;
  // Byte positions within a four-byte pair: U Y V Y when uyvy is set, otherwise Y U Y V.
  const int oy[2] = {uyvy ? 1 : 0, uyvy ? 3 : 2}, ou = uyvy ? 0 : 1, ov = uyvy ? 2 : 3;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = src + static_cast<ptrdiff_t>(row) * srcStep;
    uint8_t* d = dst + static_cast<ptrdiff_t>(row) * dstStep;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* g = s + 4 * (x / 2);
      const bool odd = (width & 1) && x == width - 1;
      // The odd last pixel does not read the V of its own group. At width 5 it takes V from the
      // group of pixels 2 and 3; at width 1 there is no earlier group and U serves as V.
      const int32_t v = odd ? (x > 0 ? g[ov - 4] : g[ou]) : g[ov];
      // With vectorPixels 8 and width 15, pixels 0 to 7 use vector, 8 to 13 use pairs and 14 uses
      // last.
      const YuvToRgbArithmetic a = x < vectorPixels ? vector : (odd ? last : pairs);
      YuvToRgbPixel(a, g[oy[x & 1]], g[ou], v, d + x * bpp);
      if (bpp == 4) d[x * 4 + 3] = alpha;
    }
  }
  return StatusOk;
}

}  // namespace

// Writes exactly three bytes, so a caller with four-byte pixels stores alpha itself.
void YuvToRgbPixel(YuvToRgbArithmetic a, int32_t y, int32_t u, int32_t v, uint8_t* bgr) {
  const int32_t du = u - 128, dv = v - 128, dy = y - 16;
  switch (a) {
    case YuvToRgbArithmetic::Q16Planar420:
      // 1187776 is 16 x 76284 - 32768, the luma offset and a rounding half in one constant. With
      // neutral chroma y = 20 gives 5.
      bgr[0] = Clamp((76284 * y + 132186 * du - 1187776) >> 16);
      bgr[1] = Clamp((76284 * y - 25690 * du - 53281 * dv - 1187776) >> 16);
      bgr[2] = Clamp((76284 * y + 104595 * dv - 1187776) >> 16);
      return;
    case YuvToRgbArithmetic::Q16Rounded: {
      // The half is added openly here, and the coefficients are one or two below those of
      // Q16Planar420, so the two cases are not interchangeable.
      const int32_t t = dy * 76282 + 32768;
      bgr[0] = Clamp((t + du * 132184) >> 16);
      bgr[1] = Clamp((t - du * 25689 - dv * 53279) >> 16);
      bgr[2] = Clamp((t + dv * 104593) >> 16);
      return;
    }
    // No half is added, so y = 20 with neutral chroma gives 4 where the rounded forms give 5.
    case YuvToRgbArithmetic::Q16Truncated:
      // The centred form: floor((products - small constant) / 65536).
      bgr[0] = Clamp(Floor(dy * 76284 + du * 132186 - 13, 65536));
      bgr[1] = Clamp(Floor(dy * 76284 - du * 25690 - dv * 53281 - 14, 65536));
      bgr[2] = Clamp(Floor(dy * 76284 + dv * 104595 - 57, 65536));
      return;
    case YuvToRgbArithmetic::Q12:
      // Each term is floored before the sum, then the sum again: 512 x 8 makes the 4096 scale. For
      // dy = 4, F gives 37 and the result is 4.
      bgr[0] = Clamp((F(4767, dy) + F(8261, du)) >> 3);
      bgr[1] = Clamp((F(4767, dy) - F(1605, du) - F(3330, dv)) >> 3);
      bgr[2] = Clamp((F(4767, dy) + F(6537, dv)) >> 3);
      return;
    case YuvToRgbArithmetic::Q13:
      // The scale is 512 x 16 = 8192 and the 8 rounds the last shift. For dy = 4, F gives 74, and
      // 82 >> 4 is 5.
      bgr[0] = Clamp((F(9535, dy) + F(16523, du) + 8) >> 4);
      bgr[1] = Clamp((F(9535, dy) + F(-3211, du) + F(-6660, dv) + 8) >> 4);
      bgr[2] = Clamp((F(9535, dy) + F(13074, dv) + 8) >> 4);
      return;
    case YuvToRgbArithmetic::Q13GreenSubtracted:
      bgr[0] = Clamp((F(9535, dy) + F(16523, du) + 8) >> 4);
      // Subtracting the floored products differs from adding products of negative coefficients:
      // for du = 1 this takes away 6, while Q13 adds -7.
      bgr[1] = Clamp((F(9535, dy) - F(3211, du) - F(6660, dv) + 8) >> 4);
      bgr[2] = Clamp((F(9535, dy) + F(13074, dv) + 8) >> 4);
      return;
    case YuvToRgbArithmetic::Q12Aligned:
      // Differs from Q12 only in the luma and blue coefficients; the brackets in green do not
      // change the integer result.
      bgr[0] = Clamp((F(4769, dy) + F(8263, du)) >> 3);
      bgr[1] = Clamp((F(4769, dy) - (F(1605, du) + F(3330, dv))) >> 3);
      bgr[2] = Clamp((F(4769, dy) + F(6537, dv)) >> 3);
      return;
  }
}

PrimitiveStatus ModelPlanar420ToRgb24(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep,
                                      int32_t width, int32_t height) {
  // The alpha of 0 is never stored, because three-byte pixels have no room for it.
  return Planar420(planes, steps, dst, dstStep, width, height, 3, 0, YuvToRgbArithmetic::Q13);
}

PrimitiveStatus ModelPlanar420ToRgb32(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep,
                                      int32_t width, int32_t height, uint8_t alpha) {
  return Planar420(planes, steps, dst, dstStep, width, height, 4, alpha, YuvToRgbArithmetic::Q13GreenSubtracted);
}

PrimitiveStatus ModelUyvyToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, uint8_t alpha) {
  return Packed(src, srcStep, dst, dstStep, width, height, 4, alpha, true, width & ~7, YuvToRgbArithmetic::Q13,
                YuvToRgbArithmetic::Q16Rounded, YuvToRgbArithmetic::Q16Rounded);
}

PrimitiveStatus ModelYuy2ToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, uint8_t alpha) {
  return Packed(src, srcStep, dst, dstStep, width, height, 4, alpha, false, width & ~7, YuvToRgbArithmetic::Q12,
                YuvToRgbArithmetic::Q16Truncated, YuvToRgbArithmetic::Q16Truncated);
}

PrimitiveStatus ModelYuy2ToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height) {
  // Whole pairs after the vector part keep Q13, so only an odd last pixel changes arithmetic.
  return Packed(src, srcStep, dst, dstStep, width, height, 3, 0, false, width & ~7, YuvToRgbArithmetic::Q13,
                YuvToRgbArithmetic::Q13, YuvToRgbArithmetic::Q16Truncated);
}

PrimitiveStatus ModelPlanar422ToRgb24(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep,
                                      int32_t width, int32_t height) {
  // All pointers are tested before the size, so a null plane wins over a bad size, unlike in
  // Planar420.
  if (!planes || !steps || !dst || !planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* y = planes[0] + static_cast<ptrdiff_t>(row) * steps[0];
    // Chroma has full height here, so its row is not halved.
    const uint8_t* u = planes[1] + static_cast<ptrdiff_t>(row) * steps[1];
    const uint8_t* v = planes[2] + static_cast<ptrdiff_t>(row) * steps[2];
    uint8_t* d = dst + static_cast<ptrdiff_t>(row) * dstStep;
    // An odd last column is left unwritten, yet the status remains StatusOk.
    for (int32_t x = 0; x < (width & ~1); ++x) {
      const YuvToRgbArithmetic a = x < (width & ~7) ? YuvToRgbArithmetic::Q13 : YuvToRgbArithmetic::Q16Truncated;
      YuvToRgbPixel(a, y[x], u[x / 2], v[x / 2], d + 3 * x);
    }
  }
  return StatusOk;
}

}  // namespace tier_check
