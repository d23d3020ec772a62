/*
 * Computes RGB to YUV conversions one pixel at a time while reproducing the rounding of block-wise
 * vector code. Each public Model function fixes the pixel size and layout and passes on to Packed,
 * Planar or Planar420, which check the arguments and set up a sink. The 4:2:2 forms share one
 * loop, while 4:2:0 has its own over pairs of rows. Both loops choose vector or reference
 * arithmetic by position in the row and hand each sample to the sink, which alone knows where it
 * is stored. Pixels are read as blue, green, red, and nothing is kept between calls.
 */
#include "primitives/tier_check/rgb_to_yuv_model.h"

#include <cstddef>

namespace tier_check {
namespace {

// floor(c * x / 2^16) for the upper half of a 16-bit product.
int32_t High(int32_t c, int32_t x) { return (c * x) >> 16; }

// The reference formulas: 128 plus the floor of (products + rounding) / 2^shift, low 8 bits.
uint8_t ReferenceLuma(int32_t b, int32_t g, int32_t r) {
  // 0x108000 is 16 * 65536 plus half of 65536: an offset of 16 and rounding to nearest. Black
  // gives 16; white gives (56296 * 255 + 1081344) >> 16 = 235.
  return static_cast<uint8_t>((6423 * b + 33030 * g + 16843 * r + 0x108000) >> 16);
}
// Plain division rounds towards zero, which would be one too high for negative sums. With n = -3
// and d = 2 this gives -((3 + 1) / 2) = -2, not -1. d must be positive.
int32_t FloorDiv(int64_t n, int64_t d) { return static_cast<int32_t>(n >= 0 ? n / d : -((-n + d - 1) / d)); }
// The shift also averages: 16 for one pixel, 17 for the sum of two, 18 for the sum of four.
uint8_t ReferenceChroma(int64_t products, int32_t rounding, int shift) {
  return static_cast<uint8_t>(128 + FloorDiv(products + rounding, int64_t{1} << shift));
}
// The weights add up to zero, here and in ProductsV, so any grey gives 0 and a chroma of 128.
int64_t ProductsU(int32_t b, int32_t g, int32_t r) { return 28770 * b - 19071 * g - 9699 * r; }
int64_t ProductsV(int32_t b, int32_t g, int32_t r) { return 28770 * r - 24117 * g - 4653 * b; }

// Separates where a sample goes from how it is computed. Rows and pairs count in the chroma
// plane's own units, so 4:2:0 passes row / 2 to Pair.
struct Sink {
  virtual void Pixel(int32_t row, int32_t x, uint8_t y) = 0;
  virtual void Pair(int32_t row, int32_t pair, uint8_t u, uint8_t v) = 0;
  // For the last pixel of an odd width: it brings a U value but no V.
  virtual void Single(int32_t row, int32_t x, uint8_t u) = 0;
};

void Model(const uint8_t* src, int32_t srcStep, int32_t width, int32_t height, int bpp, bool uyvy, Sink& sink) {
  // 65536 is half of the divisor 2^17, so U rounds to nearest. 65534 makes an exact half in V go
  // down: products of 65536 give 1 for U and 0 for V. 16384 is only an eighth of the divisor.
  const int32_t pairRoundingU = uyvy ? 65536 : 16384, pairRoundingV = uyvy ? 65534 : 16384;
  const int32_t singleRounding = uyvy ? 32768 : 8192;
  for (int32_t row = 0; row < height; ++row) {
    // Widening before the multiplication keeps row * srcStep from overflowing 32 bits, and a
    // negative step walks upwards through memory.
    const uint8_t* s = src + static_cast<ptrdiff_t>(row) * srcStep;
    for (int32_t x = 0; x + 1 < width; x += 2) {
      const uint8_t* p = s + x * bpp;
      const uint8_t* q = p + bpp;
      const int32_t bs = p[0] + q[0], gs = p[1] + q[1], rs = p[2] + q[2];
      uint8_t u, v;
      // Only whole blocks of 8 pixels take the vector path. For width 13 the limit is 8: pixels 0
      // to 7 are vector, 8 to 11 reference, and 12 is left to the odd-pixel branch.
      if (x < (width & ~7)) {
        sink.Pixel(row, x, VectorLuma(p[0], p[1], p[2]));
        sink.Pixel(row, x + 1, VectorLuma(q[0], q[1], q[2]));
        (uyvy ? VectorUyvyChroma : VectorYuy2Chroma)(bs, gs, rs, &u, &v);
      } else {
        sink.Pixel(row, x, ReferenceLuma(p[0], p[1], p[2]));
        sink.Pixel(row, x + 1, ReferenceLuma(q[0], q[1], q[2]));
        u = ReferenceChroma(ProductsU(bs, gs, rs), pairRoundingU, 17);
        v = ReferenceChroma(ProductsV(bs, gs, rs), pairRoundingV, 17);
      }
      sink.Pair(row, x / 2, u, v);
    }
    if (width & 1) {
      const uint8_t* p = s + (width - 1) * bpp;
      sink.Pixel(row, width - 1, ReferenceLuma(p[0], p[1], p[2]));
      // One pixel instead of a sum of two, so both the rounding and the divisor are half of the
      // pair's.
      sink.Single(row, width - 1, ReferenceChroma(ProductsU(p[0], p[1], p[2]), singleRounding, 16));
    }
  }
}

struct PackedSink : Sink {
  uint8_t* dst;
  int32_t step;
  bool uyvy;
  PackedSink(uint8_t* d, int32_t s, bool u) : dst(d), step(s), uyvy(u) {}
  uint8_t* At(int32_t row) { return dst + static_cast<ptrdiff_t>(row) * step; }
  // A pair takes four bytes: U Y V Y when uyvy is set, Y U Y V otherwise.
  void Pixel(int32_t row, int32_t x, uint8_t y) override { At(row)[2 * x + (uyvy ? 1 : 0)] = y; }
  void Pair(int32_t row, int32_t pair, uint8_t u, uint8_t v) override {
    At(row)[4 * pair + (uyvy ? 0 : 1)] = u;
    At(row)[4 * pair + (uyvy ? 2 : 3)] = v;
  }
  // x is even here, so 2 * x is the start of a new group. With width 5 and uyvy, U goes to byte 8
  // and Y to byte 9, the last of the row's 10 bytes; V would lie past them.
  void Single(int32_t row, int32_t x, uint8_t u) override { At(row)[2 * x + (uyvy ? 0 : 1)] = u; }
};

struct PlanarSink : Sink {
  uint8_t* const* planes;
  const int32_t* steps;
  PlanarSink(uint8_t* const* p, const int32_t* s) : planes(p), steps(s) {}
  uint8_t* At(int i, int32_t row) { return planes[i] + static_cast<ptrdiff_t>(row) * steps[i]; }
  void Pixel(int32_t row, int32_t x, uint8_t y) override { At(0, row)[x] = y; }
  void Pair(int32_t row, int32_t pair, uint8_t u, uint8_t v) override {
    At(1, row)[pair] = u;
    At(2, row)[pair] = v;
  }
  // Planar output drops the odd pixel's chroma: width 5 gives 5 luma samples but 2 in each chroma
  // plane.
  void Single(int32_t, int32_t, uint8_t) override {}
};

PrimitiveStatus Packed(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                       int32_t height, int bpp, bool uyvy) {
  if (!src || !dst) return StatusNullPointer;
  // UYVY accepts a single pixel, which the odd-pixel branch handles alone; YUY2 needs a full pair.
  // Null pointers are reported ahead of bad sizes.
  if (width < (uyvy ? 1 : 2) || height < 1) return StatusBadSize;
  PackedSink sink(dst, dstStep, uyvy);
  Model(src, srcStep, width, height, bpp, uyvy, sink);
  return StatusOk;
}

PrimitiveStatus Planar(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps, int32_t width,
                       int32_t height, int bpp) {
  // The order matters: planes itself is tested before its elements are read.
  if (!src || !planes || !steps || !planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  PlanarSink sink(planes, steps);
  Model(src, srcStep, width, height, bpp, false, sink);
  return StatusOk;
}

PrimitiveStatus Planar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps,
                          int32_t width, int32_t height, int bpp) {
  if (!src || !planes || !steps || !planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  PlanarSink sink(planes, steps);
  // Only complete 2 x 2 blocks are converted. Unlike the 4:2:2 loop, an odd last row or column
  // gets no luma either.
  for (int32_t row = 0; row + 1 < height; row += 2) {
    const uint8_t* s0 = src + static_cast<ptrdiff_t>(row) * srcStep;
    const uint8_t* s1 = s0 + srcStep;
    for (int32_t x = 0; x + 1 < width; x += 2) {
      // Top left, top right, bottom left, bottom right, so i / 2 is the row and i % 2 the column
      // within the block.
      const uint8_t* px[4] = {s0 + x * bpp, s0 + (x + 1) * bpp, s1 + x * bpp, s1 + (x + 1) * bpp};
      // The vector limit is 4 pixels here. For width 7, pixels 0 to 3 are vector, 4 and 5
      // reference, and 6 is skipped.
      const bool vector = x < (width & ~3);
      int32_t sum[3] = {0, 0, 0};
      for (int i = 0; i < 4; ++i) {
        const uint8_t* p = px[i];
        const uint8_t y = vector ? VectorLuma(p[0], p[1], p[2]) : ReferenceLuma(p[0], p[1], p[2]);
        sink.Pixel(row + i / 2, x + i % 2, y);
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
      }
      uint8_t u, v;
      if (vector) {
        VectorBlockChroma(sum[0], sum[1], sum[2], &u, &v);
      } else {
        // 32768 is an eighth of the divisor 2^18, the same proportion as the YUY2 pair rounding.
        u = ReferenceChroma(ProductsU(sum[0], sum[1], sum[2]), 32768, 18);
        v = ReferenceChroma(ProductsV(sum[0], sum[1], sum[2]), 32768, 18);
      }
      sink.Pair(row / 2, x / 2, u, v);
    }
  }
  // Odd sizes are reported only after all complete blocks have been written, so this status still
  // comes with output.
  return ((width | height) & 1) ? StatusOddSizeRemainder : StatusOk;
}

}  // namespace

// Weights are half the reference ones, as the shifts divide by 2^15 in total. 2112 is 16 * 128 +
// 64, the offset and half a unit. White gives (8389 + 16450 + 3199 + 2112) >> 7 = 235.
uint8_t VectorLuma(int32_t b, int32_t g, int32_t r) {
  return static_cast<uint8_t>((High(8422, r << 8) + High(16515, g << 8) + High(3212, b << 8) + 2112) >> 7);
}

// The negative weights sit inside High, so those terms are floored downwards; subtracting floored
// positive terms, as the YUY2 form does, rounds them the other way. The two must not be merged.
// 16448 is 128 * 128 + 64.
void VectorUyvyChroma(int32_t bs, int32_t gs, int32_t rs, uint8_t* u, uint8_t* v) {
  *u = static_cast<uint8_t>((High(28770, bs << 6) + High(-19071, gs << 6) + High(-9699, rs << 6) + 16448) >> 7);
  *v = static_cast<uint8_t>((High(28770, rs << 6) + High(-24117, gs << 6) + High(-4653, bs << 6) + 16448) >> 7);
}

// Shifting by 5 and then 6 still divides the pair's sum by 2^17. 8200 is 128 * 64 + 8, where 8 is
// an eighth of a unit.
void VectorYuy2Chroma(int32_t bs, int32_t gs, int32_t rs, uint8_t* u, uint8_t* v) {
  *u = static_cast<uint8_t>((High(28770, bs << 5) - High(9699, rs << 5) - High(19071, gs << 5) + 8200) >> 6);
  *v = static_cast<uint8_t>((High(28770, rs << 5) - High(24117, gs << 5) - High(4653, bs << 5) + 8200) >> 6);
}

// Sums of four pixels reach 1020, and 1020 << 5 = 32640 still fits a signed 16-bit value. The
// final shift of 7 makes the divisor 2^18; 16400 is 128 * 128 + 16, again an eighth of a unit.
void VectorBlockChroma(int32_t bs, int32_t gs, int32_t rs, uint8_t* u, uint8_t* v) {
  *u = static_cast<uint8_t>((High(28770, bs << 5) - High(9699, rs << 5) - High(19071, gs << 5) + 16400) >> 7);
  *v = static_cast<uint8_t>((High(28770, rs << 5) - High(24117, gs << 5) - High(4653, bs << 5) + 16400) >> 7);
}

PrimitiveStatus ModelRgb32ToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height) {
  return Packed(src, srcStep, dst, dstStep, width, height, 4, true);
}
PrimitiveStatus ModelRgb32ToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height) {
  return Packed(src, srcStep, dst, dstStep, width, height, 4, false);
}
PrimitiveStatus ModelRgb24ToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height) {
  return Packed(src, srcStep, dst, dstStep, width, height, 3, false);
}
PrimitiveStatus ModelRgb32ToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps,
                                      int32_t width, int32_t height) {
  return Planar(src, srcStep, planes, steps, width, height, 4);
}
PrimitiveStatus ModelRgb24ToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps,
                                      int32_t width, int32_t height) {
  return Planar(src, srcStep, planes, steps, width, height, 3);
}

PrimitiveStatus ModelRgb24ToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps,
                                      int32_t width, int32_t height) {
  return Planar420(src, srcStep, planes, steps, width, height, 3);
}
PrimitiveStatus ModelRgb32ToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps,
                                      int32_t width, int32_t height) {
  return Planar420(src, srcStep, planes, steps, width, height, 4);
}

}  // namespace tier_check
