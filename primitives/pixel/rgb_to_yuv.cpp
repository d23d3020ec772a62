// RGB to packed and planar YUV.
#include "primitives/pixel/pixel_conversions.h"
#include "primitives/pixel/yuv_arithmetic.h"

namespace {

// Converts RGB rows of `bpp`-byte pixels to packed 4:2:2. `uyvy` selects the
// byte order; cu, cv round the pair chroma, c1 the chroma of a lone last pixel.
void RgbToPacked(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                 int bpp, bool uyvy, int32_t cu, int32_t cv, int32_t c1) {
  // Integer division leaves out a lone last pixel: a width of 5 gives 2 pairs, and the fifth pixel
  // is handled after the loop.
  const int32_t pairs = width / 2;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* d = RowAt(dst, dstStep, row);
    for (int32_t i = 0; i < pairs; ++i, s += 2 * bpp, d += 4) {
      const uint8_t* p = s + bpp;
      // The channels are summed but not halved, so no precision is lost; the shift by 17 in the
      // chroma step removes 16 fraction bits and divides by two at once.
      const int32_t sb = s[0] + p[0], sg = s[1] + p[1], sr = s[2] + p[2];
      // Bytes 0, 1 and 2 are blue, green and red. Luma needs no clamp: the constants map black to
      // 16 and white to 235.
      const uint8_t y0 = LumaOf(s[0], s[1], s[2]), y1 = LumaOf(p[0], p[1], p[2]);
      // The three weights of each chroma formula add up to zero, so a grey pair gives exactly 128,
      // and the extremes stay within 16 to 240.
      const uint8_t u = ChromaU(sb, sg, sr, cu, 17), v = ChromaV(sb, sg, sr, cv, 17);
      if (uyvy) {
        d[0] = u;
        d[1] = y0;
        d[2] = v;
        d[3] = y1;
      } else {
        d[0] = y0;
        d[1] = u;
        d[2] = y1;
        d[3] = v;
      }
    }
    // The pair loop has already moved s and d to the lone pixel. Half a group remains, so just
    // luma and U are stored and V has no place; the shift is 16 because one pixel is summed, not
    // two.
    if (width & 1) {
      const uint8_t y = LumaOf(s[0], s[1], s[2]);
      const uint8_t u = ChromaU(s[0], s[1], s[2], c1, 16);
      d[0] = uyvy ? u : y;
      d[1] = uyvy ? y : u;
    }
  }
}

// Writes one U and one V per horizontal pixel pair on every row, with the pair's channel sums
// rounded as in the YUY2 output.
void RgbToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps, int32_t width,
                    int32_t height, int bpp) {
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* y = RowAt(planes[0], steps[0], row);
    uint8_t* u = RowAt(planes[1], steps[1], row);
    uint8_t* v = RowAt(planes[2], steps[2], row);
    for (int32_t i = 0; i < width / 2; ++i, s += 2 * bpp) {
      const uint8_t* p = s + bpp;
      const int32_t sb = s[0] + p[0], sg = s[1] + p[1], sr = s[2] + p[2];
      y[2 * i] = LumaOf(s[0], s[1], s[2]);
      y[2 * i + 1] = LumaOf(p[0], p[1], p[2]);
      u[i] = ChromaU(sb, sg, sr, kPairRounding, 17);
      v[i] = ChromaV(sb, sg, sr, kPairRounding, 17);
    }
    // An odd last pixel gets luma but no chroma sample; s points at it because the loop advanced
    // by whole pairs.
    if (width & 1) y[width - 1] = LumaOf(s[0], s[1], s[2]);
  }
}

// Handles whole 2 x 2 blocks and leaves an odd last row or column unwritten. A 5 x 3 picture
// yields 4 x 2 luma samples and 2 x 1 samples per chroma plane.
PrimitiveStatus RgbToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps,
                               int32_t width, int32_t height, int bpp) {
  // Testing row + 1 keeps the second row of the pair inside the picture when the height is odd.
  for (int32_t row = 0; row + 1 < height; row += 2) {
    const uint8_t* s0 = RowAt(src, srcStep, row);
    const uint8_t* s1 = RowAt(src, srcStep, row + 1);
    uint8_t* y0 = RowAt(planes[0], steps[0], row);
    uint8_t* y1 = RowAt(planes[0], steps[0], row + 1);
    uint8_t* u = RowAt(planes[1], steps[1], row / 2);
    uint8_t* v = RowAt(planes[2], steps[2], row / 2);
    for (int32_t i = 0; i < width / 2; ++i, s0 += 2 * bpp, s1 += 2 * bpp) {
      const uint8_t* a = s0;
      const uint8_t* b = s0 + bpp;
      const uint8_t* c = s1;
      const uint8_t* d = s1 + bpp;
      y0[2 * i] = LumaOf(a[0], a[1], a[2]);
      y0[2 * i + 1] = LumaOf(b[0], b[1], b[2]);
      y1[2 * i] = LumaOf(c[0], c[1], c[2]);
      y1[2 * i + 1] = LumaOf(d[0], d[1], d[2]);
      const int32_t sb = a[0] + b[0] + c[0] + d[0];
      const int32_t sg = a[1] + b[1] + c[1] + d[1];
      const int32_t sr = a[2] + b[2] + c[2] + d[2];
      // Four pixels are summed, so the shift is 18: 16 fraction bits plus two for the division by
      // four.
      u[i] = ChromaU(sb, sg, sr, kBlockRounding, 18);
      v[i] = ChromaV(sb, sg, sr, kBlockRounding, 18);
    }
  }
  // The bitwise or has its lowest bit set when either size is odd, so one test covers both. The
  // status is given after the even part has been written.
  return ((width | height) & 1) ? StatusOddSizeRemainder : StatusOk;
}

// The array pointers are tested before planes is indexed, so the order of the operands matters.
// The step values themselves are not checked.
bool PlanesNull(uint8_t* const* planes, const int32_t* steps) {
  return !planes || !steps || !planes[0] || !planes[1] || !planes[2];
}

}  // namespace

PrimitiveStatus ConvertRgb32ToUyvy_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // U is rounded to nearest and V with a constant two below half, so an exact half rounds down. A
  // pair with blue sum 3 and no green or red gives 3 x 28770 = 86310: adding 0x10000 makes U 129,
  // while the 0x4000 used for YUY2 leaves it at 128.
  RgbToPacked(src, srcStep, dst, dstStep, width, height, 4, true, (128 << 17) + 0x10000, (128 << 17) + 0xFFFE,
              (128 << 16) + 0x8000);
  return StatusOk;
}

PrimitiveStatus ConvertRgb32ToYuy2_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  // 0x2000 is an eighth of the 16-bit unit, the same fraction kPairRounding adds at shift 17, so a
  // lone pixel rounds like a pair of identical pixels.
  RgbToPacked(src, srcStep, dst, dstStep, width, height, 4, false, kPairRounding, kPairRounding, (128 << 16) + 0x2000);
  return StatusOk;
}

PrimitiveStatus ConvertRgb24ToYuy2_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  RgbToPacked(src, srcStep, dst, dstStep, width, height, 3, false, kPairRounding, kPairRounding, (128 << 16) + 0x2000);
  return StatusOk;
}

PrimitiveStatus ConvertRgb32ToPlanar422_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  RgbToPlanar422(src, srcStep, planes, steps, width, height, 4);
  return StatusOk;
}

PrimitiveStatus ConvertRgb24ToPlanar422_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  RgbToPlanar422(src, srcStep, planes, steps, width, height, 3);
  return StatusOk;
}

PrimitiveStatus ConvertRgb24ToPlanar420_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  return RgbToPlanar420(src, srcStep, planes, steps, width, height, 3);
}

PrimitiveStatus ConvertRgb32ToPlanar420_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  return RgbToPlanar420(src, srcStep, planes, steps, width, height, 4);
}
