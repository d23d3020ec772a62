// Copies, and conversions between 3- and 4-byte pixels.
#include <cstring>

#include "primitives/image/image_operations.h"
#include "primitives/image/image_rows.h"

namespace {

// Serves the four pixel sizes, which differ only in bytes per pixel. It touches width * bpp bytes
// of each row, so padding between rows keeps its content.
PrimitiveStatus CopyRows(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                         int32_t height, size_t bpp) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // Widened before multiplying, because the product can exceed int32_t: at 3 bytes per pixel it
  // does so above 715827882 pixels.
  const size_t bytes = static_cast<size_t>(width) * bpp;
  for (int32_t row = 0; row < height; ++row) {
    // memmove allows the two rows to overlap. Across rows the ascending order matters: moving a
    // picture up in its own buffer reads each row before it is replaced, while moving it down
    // would read rows already replaced.
    std::memmove(ImageRow(dst, dstStep, row), ImageRow(src, srcStep, row), bytes);
  }
  return StatusOk;
}

}  // namespace

PrimitiveStatus CopyImage8_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height) {
  return CopyRows(src, srcStep, dst, dstStep, width, height, 1);
}

PrimitiveStatus CopyImage16_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height) {
  return CopyRows(src, srcStep, dst, dstStep, width, height, 2);
}

PrimitiveStatus CopyImage24_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height) {
  return CopyRows(src, srcStep, dst, dstStep, width, height, 3);
}

PrimitiveStatus CopyImage32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height) {
  return CopyRows(src, srcStep, dst, dstStep, width, height, 4);
}

// Drops the fourth byte and keeps the order of the other three. Reading stays ahead of writing, so
// this build can pack a row onto its own start: pixel 2 reads bytes 8 to 10 and writes bytes 6 to
// 8.
PrimitiveStatus ConvertRgb32ToRgb24_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                       int32_t width, int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = ImageRow(src, srcStep, row);
    uint8_t* d = ImageRow(dst, dstStep, row);
    for (int32_t i = 0; i < width; ++i, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return StatusOk;
}

// The fourth byte of each destination pixel is not written and keeps its old value. A row cannot
// be widened onto its own start: pixel 1 would write byte 4 before reading it as a source byte.
PrimitiveStatus ConvertRgb24ToRgb32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                       int32_t width, int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = ImageRow(src, srcStep, row);
    uint8_t* d = ImageRow(dst, dstStep, row);
    for (int32_t i = 0; i < width; ++i, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return StatusOk;
}
