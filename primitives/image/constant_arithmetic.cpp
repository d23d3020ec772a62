// Adding or multiplying a constant in place, scaled by a power of two and saturated.
#include "primitives/image/image_operations.h"
#include "primitives/image/image_rows.h"

namespace {

// t scaled by 2^-s: halves round to even, every result saturates at 255.
uint8_t Scale(uint32_t t, int32_t s) {
  if (s == 0) return static_cast<uint8_t>(t > 255 ? 255 : t);
  if (s > 0) {
    if (s > 30) return 0;  // t < 2^17 is below half of 2^s
    // With s = 1, t = 5 leaves q = 2 and r = half, so it stays 2; t = 7 leaves the odd q = 3 and
    // goes to 4.
    const uint32_t q = t >> s, r = t - (q << s), half = 1u << (s - 1);
    const uint32_t v = (r > half || (r == half && (q & 1u))) ? q + 1 : q;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
  }
  // Zero has to leave first, because the test for large shifts below would turn it into 255.
  if (t == 0) return 0;
  // Negated in 64 bits, since the negative of the lowest int32_t does not fit in 32.
  const int64_t up = -static_cast<int64_t>(s);
  if (up >= 8) return 255;
  // Here up is 1 to 7 and t at most 255 * 255, so the shift loses no bits.
  const uint32_t v = t << up;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// value must hold bpp bytes and lie outside the image: it is read again for each pixel, after
// earlier pixels have been written.
PrimitiveStatus AddConstant(const uint8_t* value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                            int32_t scaleFactor, int32_t bpp) {
  if (!value || !image) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* p = ImageRow(image, step, row);
    for (int32_t i = 0; i < width; ++i) {
      // The sum is scaled before it is clipped, so 200 + 100 with scaleFactor 1 gives 150;
      // clipping first would give 128.
      for (int32_t c = 0; c < bpp; ++c, ++p) *p = Scale(static_cast<uint32_t>(*p) + value[c], scaleFactor);
    }
  }
  return StatusOk;
}

}  // namespace

PrimitiveStatus AddConstant32InPlace_T0(const uint8_t* value, uint8_t* image, int32_t step, int32_t width,
                                        int32_t height, int32_t scaleFactor) {
  return AddConstant(value, image, step, width, height, scaleFactor, 4);
}

PrimitiveStatus AddConstant24InPlace_T0(const uint8_t* value, uint8_t* image, int32_t step, int32_t width,
                                        int32_t height, int32_t scaleFactor) {
  return AddConstant(value, image, step, width, height, scaleFactor, 3);
}

PrimitiveStatus MulConstant8InPlace_T0(uint8_t value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                                       int32_t scaleFactor) {
  if (!image) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // Multiplying by 1 without scaling changes nothing, so the rows are left alone once the
  // arguments have been checked.
  if (value == 1 && scaleFactor == 0) return StatusOk;
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* p = ImageRow(image, step, row);
    for (int32_t i = 0; i < width; ++i) p[i] = Scale(static_cast<uint32_t>(p[i]) * value, scaleFactor);
  }
  return StatusOk;
}
