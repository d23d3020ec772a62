/*
 * Rearranges the four bytes of each pixel in place, validating all arguments before the first
 * write.
 */
#include "primitives/image/image_operations.h"
#include "primitives/image/image_rows.h"

PrimitiveStatus ReorderChannels32InPlace_T0(uint8_t* image, int32_t step, int32_t width, int32_t height,
                                            const int32_t* order) {
  if (!image || !order) return StatusNullPointer;
  if (step < 1) return StatusBadStep;
  if (width < 1 || height < 1) return StatusBadSize;
  for (int i = 0; i < 4; ++i) {
    if (order[i] < 0 || order[i] > 3) return StatusBadChannelIndex;
  }
  // Writes through a byte pointer may alias order; the local copy keeps the checked indices.
  const int32_t o[4] = {order[0], order[1], order[2], order[3]};
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* p = ImageRow(image, step, row);
    for (int32_t i = 0; i < width; ++i, p += 4) {
      // Without this snapshot, order {2, 1, 0, 3} would read byte 0 after overwriting it.
      const uint8_t old[4] = {p[0], p[1], p[2], p[3]};
      for (int k = 0; k < 4; ++k) p[k] = old[o[k]];
    }
  }
  return StatusOk;
}
