// Mirrors about the horizontal axis, the vertical axis or both, copying or in place.
#include <cstring>

#include "primitives/image/image_operations.h"
#include "primitives/image/image_rows.h"

namespace {

// The checks shared by every mirror, after its pointer test.
PrimitiveStatus CheckMirror(int32_t width, int32_t height, int32_t axis) {
  // Sizes are tested before the axis, so width 0 with an unknown axis reports StatusBadSize.
  if (width < 1 || height < 1) return StatusBadSize;
  if (axis != MirrorAxisHorizontal && axis != MirrorAxisVertical && axis != MirrorAxisBoth) {
    return StatusBadMirrorAxis;
  }
  // A mirror needs two lines to exchange along its direction. A picture 5 wide and 1 high passes
  // for the vertical axis but fails for the horizontal axis and for both.
  if (axis != MirrorAxisVertical && height < 2) return StatusBadSize;
  if (axis != MirrorAxisHorizontal && width < 2) return StatusBadSize;
  return StatusOk;
}

// Walks the source from top to bottom and chooses the destination place of each row and pixel. The
// buffers must not overlap, since memcpy does not allow it and unread source pixels would be
// overwritten.
PrimitiveStatus MirrorCopy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t axis, size_t bpp) {
  if (!src || !dst) return StatusNullPointer;
  if (const PrimitiveStatus st = CheckMirror(width, height, axis); st != StatusOk) return st;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = ImageRow(src, srcStep, row);
    // Only the vertical axis keeps row order; with height 4 the other two send row 0 to row 3.
    uint8_t* d = ImageRow(dst, dstStep, axis == MirrorAxisVertical ? row : height - 1 - row);
    if (axis == MirrorAxisHorizontal) {
      // Pixels keep their order within the row, so it can be copied whole; padding beyond width
      // pixels is left alone.
      std::memcpy(d, s, static_cast<size_t>(width) * bpp);
      continue;
    }
    for (int32_t i = 0; i < width; ++i) std::memcpy(d + (width - 1 - i) * bpp, s + i * bpp, bpp);
  }
  return StatusOk;
}

// The two pixels must be distinct, because memcpy may not be given overlapping ranges; the loop
// bounds of both callers ensure this within a row and between separate rows.
void SwapPixels(uint8_t* a, uint8_t* b, size_t bpp) {
  // Four bytes is the largest pixel size passed in, so bpp must not exceed 4.
  uint8_t t[4];
  std::memcpy(t, a, bpp);
  std::memcpy(a, b, bpp);
  std::memcpy(b, t, bpp);
}

// Stops at half the width: with 5 pixels it swaps 0 with 4 and 1 with 3, and pixel 2 stays.
// Running over the full width would undo the work.
void ReverseRow(uint8_t* row, int32_t width, size_t bpp) {
  for (int32_t i = 0; i < width / 2; ++i) SwapPixels(row + i * bpp, row + (width - 1 - i) * bpp, bpp);
}

PrimitiveStatus MirrorInPlace(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis, size_t bpp) {
  if (!image) return StatusNullPointer;
  if (const PrimitiveStatus st = CheckMirror(width, height, axis); st != StatusOk) return st;
  if (axis == MirrorAxisVertical) {
    for (int32_t row = 0; row < height; ++row) ReverseRow(ImageRow(image, step, row), width, bpp);
    return StatusOk;
  }
  // Each pass settles two rows, so half the height is enough; going further would swap them back.
  for (int32_t row = 0; row < height / 2; ++row) {
    uint8_t* top = ImageRow(image, step, row);
    uint8_t* bottom = ImageRow(image, step, height - 1 - row);
    for (int32_t i = 0; i < width; ++i) {
      // For both axes the partner is also mirrored within its row, which completes the half turn
      // in a single swap.
      const int32_t j = axis == MirrorAxisBoth ? width - 1 - i : i;
      SwapPixels(top + i * bpp, bottom + j * bpp, bpp);
    }
  }
  // An odd height leaves a middle row without a partner. With height 5, rows 0 and 1 pair with 4
  // and 3, and row 2 still has to be reversed in itself.
  if (axis == MirrorAxisBoth && (height & 1)) ReverseRow(ImageRow(image, step, height / 2), width, bpp);
  return StatusOk;
}

}  // namespace

PrimitiveStatus MirrorImage8_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                int32_t height, int32_t axis) {
  return MirrorCopy(src, srcStep, dst, dstStep, width, height, axis, 1);
}

PrimitiveStatus MirrorImage16_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, int32_t axis) {
  return MirrorCopy(src, srcStep, dst, dstStep, width, height, axis, 2);
}

PrimitiveStatus MirrorImage24_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, int32_t axis) {
  return MirrorCopy(src, srcStep, dst, dstStep, width, height, axis, 3);
}

PrimitiveStatus MirrorImage32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, int32_t axis) {
  return MirrorCopy(src, srcStep, dst, dstStep, width, height, axis, 4);
}

PrimitiveStatus MirrorImage16InPlace_T0(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis) {
  return MirrorInPlace(image, step, width, height, axis, 2);
}

PrimitiveStatus MirrorImage24InPlace_T0(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis) {
  return MirrorInPlace(image, step, width, height, axis, 3);
}

PrimitiveStatus MirrorImage32InPlace_T0(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis) {
  return MirrorInPlace(image, step, width, height, axis, 4);
}
