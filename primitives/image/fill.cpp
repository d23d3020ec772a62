// Fills of whole pixels and of one channel.
#include <cstring>

#include "primitives/image/image_operations.h"
#include "primitives/image/image_rows.h"

namespace {

// Checks nothing itself, so callers must first rule out null pointers and empty sizes. value must
// hold bpp bytes and lie outside the filled pixels, as memcpy does not allow overlap.
void FillPattern(const uint8_t* value, size_t bpp, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* d = ImageRow(dst, step, row);
    for (int32_t i = 0; i < width; ++i, d += bpp) std::memcpy(d, value, bpp);
  }
}

}  // namespace

PrimitiveStatus FillImage8_T0(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  if (!dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // One byte is one pixel here, so width is also the byte count, and padding after the row is left
  // as it was.
  for (int32_t row = 0; row < height; ++row) std::memset(ImageRow(dst, step, row), value, static_cast<size_t>(width));
  return StatusOk;
}

PrimitiveStatus FillImage24_T0(const uint8_t* value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  if (!dst || !value) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  FillPattern(value, 3, dst, step, width, height);
  return StatusOk;
}

PrimitiveStatus FillImage32_T0(uint32_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  if (!dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // Taken apart by shifts, lowest byte first, so memory looks the same whatever the byte order of
  // the host: 0x11223344 is stored as 44 33 22 11.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  FillPattern(bytes, 4, dst, step, width, height);
  return StatusOk;
}

// Takes the pixel in memory order: the bytes 44 33 22 11 fill just as FillImage32_T0 does for
// 0x11223344.
PrimitiveStatus FillImage32Bytes_T0(const uint8_t* value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  if (!dst || !value) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  FillPattern(value, 4, dst, step, width, height);
  return StatusOk;
}

PrimitiveStatus FillChannel32_T0(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  if (!dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* d = ImageRow(dst, step, row);
    // Writes byte 0 of each 4-byte pixel and leaves the other three. To fill another channel, the
    // caller moves dst forward by 1 to 3 bytes. The index is widened because 4 * i can overflow
    // int32_t.
    for (int32_t i = 0; i < width; ++i) d[4 * static_cast<ptrdiff_t>(i)] = value;
  }
  return StatusOk;
}
