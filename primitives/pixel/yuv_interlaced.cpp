// Interlaced 4:2:0, whose chroma rows alternate between the two fields.
#include "primitives/pixel/pixel_conversions.h"
#include "primitives/pixel/yuv_arithmetic.h"

namespace {

// Destination planes of type uint8_t* const* convert implicitly to this parameter type, so one
// check serves both directions.
bool PlanesNull(const uint8_t* const* planes, const int32_t* steps) {
  return !planes || !steps || !planes[0] || !planes[1] || !planes[2];
}

// Output row r of the UYVY picture with chroma rows a and b mixed as (wa a + wb b + 4) >> 3.
void InterlacedRow(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep, int32_t halfWidth,
                   int32_t row, int32_t a, int32_t wa, int32_t b, int32_t wb) {
  // Luma is taken from the output row's own index; just the chroma comes from rows a and b.
  const uint8_t* y = RowAt(planes[0], steps[0], row);
  const uint8_t* ua = RowAt(planes[1], steps[1], a);
  const uint8_t* ub = RowAt(planes[1], steps[1], b);
  const uint8_t* va = RowAt(planes[2], steps[2], a);
  const uint8_t* vb = RowAt(planes[2], steps[2], b);
  uint8_t* d = RowAt(dst, dstStep, row);
  for (int32_t i = 0; i < halfWidth; ++i, d += 4) {
    // The weights must add up to 8. The largest sum is then 255 x 8 + 4 = 2044, which shifts to
    // 255, so the cast loses nothing, and a weight of 8 copies the sample exactly.
    d[0] = static_cast<uint8_t>((wa * ua[i] + wb * ub[i] + 4) >> 3);
    d[1] = y[2 * i];
    d[2] = static_cast<uint8_t>((wa * va[i] + wb * vb[i] + 4) >> 3);
    d[3] = y[2 * i + 1];
  }
}

}  // namespace

PrimitiveStatus ConvertPlanar420InterlacedToUyvy_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                                    int32_t dstStep, int32_t width, int32_t height) {
  if (PlanesNull(planes, steps) || !dst) return StatusNullPointer;
  if (width < 2 || height < 4) return StatusBadSize;
  // Clearing the low two bits keeps whole groups of four rows, two per field: a height of 10 is
  // processed as 8.
  const int32_t half = width / 2, h = height & ~3;
  // The first row of each field has no earlier chroma row to mix with, so it copies its own; b
  // still has to name a valid row although its weight is 0.
  InterlacedRow(planes, steps, dst, dstStep, half, 0, 0, 8, 0, 0);
  InterlacedRow(planes, steps, dst, dstStep, half, 1, 1, 8, 1, 0);
  // Even output rows mix even chroma rows and odd ones odd chroma rows, so the fields stay apart.
  // With chroma 100 in row 0 and 180 in row 2, output row 2 gets (500 + 540 + 4) >> 3 = 130 and
  // row 4 gets 170. For a height of 4 the loop does not run.
  for (int32_t g = 0; 4 * g + 2 < h - 2; ++g) {
    InterlacedRow(planes, steps, dst, dstStep, half, 4 * g + 2, 2 * g, 5, 2 * g + 2, 3);
    InterlacedRow(planes, steps, dst, dstStep, half, 4 * g + 3, 2 * g + 1, 7, 2 * g + 3, 1);
    InterlacedRow(planes, steps, dst, dstStep, half, 4 * g + 4, 2 * g, 1, 2 * g + 2, 7);
    InterlacedRow(planes, steps, dst, dstStep, half, 4 * g + 5, 2 * g + 1, 3, 2 * g + 3, 5);
  }
  // The last two rows copy the final chroma row of their field: for h = 8, rows 6 and 7 take
  // chroma rows 2 and 3.
  InterlacedRow(planes, steps, dst, dstStep, half, h - 2, h / 2 - 2, 8, 0, 0);
  InterlacedRow(planes, steps, dst, dstStep, half, h - 1, h / 2 - 1, 8, 0, 0);
  return ((width & 1) || (height & 3)) ? StatusOddSizeRemainder : StatusOk;
}

PrimitiveStatus ConvertUyvyToPlanar420Interlaced_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                                    const int32_t* steps, int32_t width, int32_t height) {
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 4) return StatusBadSize;
  const int32_t half = width / 2, h = height & ~3;
  for (int32_t g = 0; 4 * g < h; ++g) {
    const uint8_t* s[4];
    // All four row pointers must be set before the chroma pass, which reads rows of both fields
    // from s.
    for (int k = 0; k < 4; ++k) {
      s[k] = RowAt(src, srcStep, 4 * g + k);
      uint8_t* y = RowAt(planes[0], steps[0], 4 * g + k);
      for (int32_t i = 0; i < half; ++i) {
        y[2 * i] = s[k][4 * i + 1];
        y[2 * i + 1] = s[k][4 * i + 3];
      }
    }
    for (int c = 0; c < 2; ++c) {
      uint8_t* top = RowAt(planes[1 + c], steps[1 + c], 2 * g);
      uint8_t* bottom = RowAt(planes[1 + c], steps[1 + c], 2 * g + 1);
      const int o = 2 * c;  // U is byte 0 of a group, V byte 2
      for (int32_t i = 0; i < half; ++i) {
        // Each field's rows are weighted 3 to 1 by nearness: values 100 and 180 give 120 for the
        // top field and 160 for the bottom one.
        top[i] = static_cast<uint8_t>((3 * s[0][4 * i + o] + s[2][4 * i + o] + 2) >> 2);
        bottom[i] = static_cast<uint8_t>((s[1][4 * i + o] + 3 * s[3][4 * i + o] + 2) >> 2);
      }
    }
  }
  return ((width & 1) || (height & 3)) ? StatusOddSizeRemainder : StatusOk;
}
