/*
 * Computes how many bytes of work memory a resize needs from the rectangles, the channel count and
 * the mode alone. Bad input is refused first; then the mode's formula adds up the tables and rows
 * that its run carves from the buffer, with counts rounded up to leave room for alignment. The
 * size is written only on success.
 */
#include <cstdint>

#include "primitives/resize/resize_with_shift.h"
#include "primitives/resize/resize_with_shift_context.h"

PrimitiveStatus GetResizeWithShiftBufferSize_T0(ImageRect srcRoi, ImageRect dstRect, int32_t channels,
                                                int32_t interpolation, int32_t* size) {
  if (!size) return StatusNullPointer;
  if (srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width <= 0 || srcRoi.height <= 0 || dstRect.x < 0 || dstRect.y < 0 ||
      dstRect.width <= 0 || dstRect.height <= 0)
    return StatusBadSize;
  if (channels != 1 && channels != 3 && channels != 4) return StatusBadChannelCount;
  const uint32_t value = static_cast<uint32_t>(interpolation);
  const uint32_t mode = value & InterpolationModeMask;
  if (!IsResizeWithShiftMode(mode) || ((value & EdgeBlendFlag) && (value & EdgeFadeFlag)))
    return StatusBadInterpolation;

  // 64-bit sums: a huge rectangle must fail, not wrap to a small size.
  auto up = [](int64_t v, int64_t n) { return (v + n - 1) / n * n; };
  const int64_t W = dstRect.width;
  const int64_t H = dstRect.height;
  const int64_t c = channels;
  // Two int32 offset tables, one entry per destination column and row. A 100 by 50 rectangle gives
  // 4 * (112 + 64) = 704 bytes, so nearest asks for 720.
  const int64_t B = 4 * (up(W, 16) + up(H, 16));
  int64_t bytes = 0;
  switch (mode) {
    case InterpolationAreaAverage:
      // Has to agree with the capacity in AreaAverageWindowFits. A region 100 wide with 4 channels
      // gives 8 * 4 * 112 + 16 = 3600 bytes.
      bytes = 8 * c * up(srcRoi.width, 16) + 16;
      break;
    case InterpolationNearest:
      bytes = B + 16;
      break;
    case InterpolationLinear:
      bytes = B + 4 * (up(W, 64) + up(H, 64)) + 4 * c * up(2 * W + 64, 64) + 16;
      break;
    case InterpolationLanczos3:
      bytes = B + 4 * (up(W, 32) + up(H, 32)) + 4 * c * up(6 * W + 160, 32) + 4 * up(6 * W + 160, 32) +
              4 * up(6 * H + 160, 32) + 16;
      break;
    default:
      // The four cubic modes end here, since IsResizeWithShiftMode has refused other numbers.
      bytes = B + 4 * (up(W, 32) + up(H, 32)) + 4 * c * up(4 * W + 192, 64) + 4 * up(4 * W + 96, 32) +
              4 * up(4 * H + 96, 32) + 16;
      break;
  }
  if (bytes > INT32_MAX) return StatusBadSize;
  *size = static_cast<int32_t>(bytes);
  return StatusOk;
}
