/*
 * Converts rows between packed 4:2:2 and interleaved RGB in fixed-point integers scaled by 256.
 * Reading shares one per-pixel loop, with the pixel size as a parameter. Writing handles pixels in
 * pairs and picks one of two rounding forms by position in the row. Nothing is kept between calls,
 * and a null pointer or a size below 1 returns an error status before any byte is written.
 */
#include "convert/hd_routines.h"

#include <cstddef>

namespace {

uint8_t Clamp8(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// One pixel of the HD matrix: y = Y - 16, u = Cb - 128, v = Cr - 128.
void HdPixel(int32_t y, int32_t u, int32_t v, uint8_t* bgr) {
  const int32_t yy = 298 * y;
  // Sums may be negative or exceed 255 after the shift, so each is clamped: y = 219 with neutral
  // chroma gives 65262 >> 8 = 254.
  bgr[0] = Clamp8((yy + 542 * u) >> 8);
  bgr[1] = Clamp8((yy - 55 * u - 137 * v) >> 8);
  bgr[2] = Clamp8((yy + 459 * v) >> 8);
}

PrimitiveStatus HdycToRgb(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                          int32_t height, int32_t bytesPerPixel) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  for (int32_t r = 0; r < height; ++r) {
    // The offset is computed in ptrdiff_t, so a negative step walks upwards from the row passed
    // in.
    const uint8_t* in = src + static_cast<ptrdiff_t>(r) * srcStep;
    uint8_t* out = dst + static_cast<ptrdiff_t>(r) * dstStep;
    for (int32_t x = 0; x < width; ++x) {
      // Both pixels of a pair use the same chroma without interpolation: x = 4 and x = 5 both read
      // bytes 8 to 11.
      const uint8_t* pair = in + static_cast<ptrdiff_t>(x / 2) * 4;
      const int32_t y = (x & 1 ? pair[3] : pair[1]) - 16;
      uint8_t* px = out + static_cast<ptrdiff_t>(x) * bytesPerPixel;
      HdPixel(y, pair[0] - 128, pair[2] - 128, px);
      if (bytesPerPixel == 4) px[3] = 255;
    }
  }
  return StatusOk;
}

int32_t LumaSum(const uint8_t* p) { return 16 * p[0] + 157 * p[1] + 49 * p[2]; }
int32_t CbOf(const uint8_t* p) { return 112 * p[0] - 87 * p[1] - 26 * p[2]; }
int32_t CrOf(const uint8_t* p) { return -10 * p[0] - 102 * p[1] + 112 * p[2]; }

// The block form (groups of four pixels).
void PairBlockForm(const uint8_t* p0, const uint8_t* p1, uint8_t* out) {
  // Two pixels are summed, so the shift is 9 rather than 8. The offset joins the 128 bias with
  // rounding: two pixels of grey 100 sum to -200 and give 128, where the tail form gives 127.
  out[0] = Clamp8((CbOf(p0) + CbOf(p1) + 65790) >> 9);
  out[1] = Clamp8((LumaSum(p0) + 4080) >> 8);
  out[2] = Clamp8((CrOf(p0) + CrOf(p1) + 65790) >> 9);
  out[3] = Clamp8((LumaSum(p1) + 4080) >> 8);
}

// The form of the pair after the last whole group; it differs from the
// block form by one step in some values.
void PairTailForm(const uint8_t* p0, const uint8_t* p1, uint8_t* out) {
  out[0] = Clamp8(((CbOf(p0) + CbOf(p1)) >> 9) + 128);
  out[1] = Clamp8((LumaSum(p0) >> 8) + 16);
  out[2] = Clamp8(((CrOf(p0) + CrOf(p1)) >> 9) + 128);
  out[3] = Clamp8((LumaSum(p1) >> 8) + 16);
}

}  // namespace

PrimitiveStatus ConvertHdycToRgb(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height) {
  return HdycToRgb(src, srcStep, dst, dstStep, width, height, 4);
}

PrimitiveStatus ConvertHdycToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  return HdycToRgb(src, srcStep, dst, dstStep, width, height, 3);
}

PrimitiveStatus ConvertRgb32ToHdyc(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // Width 7 gives blockEnd 4: pixels 0 to 3 use the block form, 4 and 5 the tail form, and 6 is
  // paired with itself.
  const int32_t blockEnd = width / 4 * 4;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* in = src + static_cast<ptrdiff_t>(r) * srcStep;
    uint8_t* out = dst + static_cast<ptrdiff_t>(r) * dstStep;
    for (int32_t x = 0; x < blockEnd; x += 2) PairBlockForm(in + x * 4, in + (x + 1) * 4, out + x * 2);
    int32_t x = blockEnd;
    if (width - x >= 2) {
      PairTailForm(in + x * 4, in + (x + 1) * 4, out + x * 2);
      x += 2;
    }
    if (x < width) PairTailForm(in + x * 4, in + x * 4, out + x * 2);
  }
  return StatusOk;
}
