/*
 * Converts pixel formats by running two conversions back to back through a temporary picture on
 * the heap. Each public function names a pair of steps and hands it, with the temporary's bytes
 * per pixel and row alignment, to one shared helper. That helper checks the size, allocates the
 * temporary, runs both steps and passes on their status.
 */
#include "convert/two_step_routines.h"

#include "convert/convert_memory.h"
#include "convert/hd_routines.h"
#include "convert/v210_routines.h"
#include "primitives/image/image_operations.h"
#include "primitives/pixel/pixel_conversions.h"

namespace {

using Step = PrimitiveStatus (*)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);

// Fixes the last argument at 255 so that the routine fits the Step signature.
PrimitiveStatus UyvyToRgb32Opaque(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height) {
  return ConvertUyvyToRgb32(src, srcStep, dst, dstStep, width, height, 255);
}

// tempRowBytes before rounding down to `align`.
PrimitiveStatus TwoSteps(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                         int32_t height, Step first, Step second, int32_t bytesPerPixel, int32_t align) {
  if (width < 1 || height < 1) return StatusBadSize;
  // Rounds the temporary's row up to a multiple of align: 5 pixels of 2 bytes with align 16 take
  // 10 bytes, so the step is 16. The 64-bit type keeps the size test below from overflowing.
  const int64_t step = (static_cast<int64_t>(width) * bytesPerPixel + align - 1) / align * align;
  const int64_t bytes = step * height;
  if (bytes > 0x7FFFFFFF) return StatusNoMemory;
  CHeapBlob temp;
  if (FAILED(ConvertBlobAlloc(temp, static_cast<uint32_t>(bytes))) || !temp.m_pData) return StatusNoMemory;
  const PrimitiveStatus s = first(src, srcStep, temp.m_pData, static_cast<int32_t>(step), width, height);
  if (s != StatusOk) return s;
  return second(temp.m_pData, static_cast<int32_t>(step), dst, dstStep, width, height);
}

}  // namespace

PrimitiveStatus ConvertRgb24ToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  // UYVY and YUY2 differ by a swap of the two bytes in each pair, so the swap named for the
  // opposite direction serves here too.
  return TwoSteps(src, srcStep, dst, dstStep, width, height, ConvertRgb24ToYuy2, SwapUyvyToYuy2, 2, 16);
}

PrimitiveStatus ConvertUyvyToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  return TwoSteps(src, srcStep, dst, dstStep, width, height, SwapYuy2ToUyvy, ConvertYuy2ToRgb24, 2, 16);
}

PrimitiveStatus ConvertV210ToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height) {
  return TwoSteps(src, srcStep, dst, dstStep, width, height, ConvertV210ToUyvy, SwapYuy2ToUyvy, 2, 16);
}

PrimitiveStatus ConvertV210ToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  // The second step goes through a temporary of its own, so two are held at once. Four bytes a
  // pixel is twice what a UYVY row fills.
  return TwoSteps(src, srcStep, dst, dstStep, width, height, ConvertV210ToUyvy, ConvertUyvyToRgb24, 4, 16);
}

PrimitiveStatus ConvertV210ToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  return TwoSteps(src, srcStep, dst, dstStep, width, height, ConvertV210ToUyvy, UyvyToRgb32Opaque, 4, 16);
}

PrimitiveStatus ConvertRgb24ToHdyc(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  return TwoSteps(src, srcStep, dst, dstStep, width, height, ConvertRgb24ToRgb32, ConvertRgb32ToHdyc, 4, 32);
}
