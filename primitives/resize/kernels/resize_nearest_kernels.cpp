// Nearest-neighbour interior kernels: pure gathers of whole pixels. The
// copies move bit patterns, so the 16-bit members serve signed samples too.
#include <cstddef>
#include <cstring>

#include "primitives/resize/kernels/resize_interior_kernels.h"

namespace {

// Offsets, `dstStep` and `pixelStride` count elements of T. Each destination row is gathered on
// its own, with no state from the row before, so offsets may repeat or run in any order. With
// three elements and a stride of 4, pixel x = 2 writes elements 8 .. 10 and leaves 11.
template <typename T, int Elements>
void NearestRows(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height, const int32_t* rowOffsets,
                 const int32_t* columnOffsets, int32_t pixelStride) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  for (int32_t y = 0; y < height; ++y) {
    const T* row = s + rowOffsets[y];
    // The row offset is formed in pointer width, so a large image does not overflow 32 bits.
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    // The copy size is known at compile time, so each memcpy can become a few plain moves; source
    // and destination pixels must not overlap.
    for (int32_t x = 0; x < width; ++x)
      std::memcpy(out + static_cast<ptrdiff_t>(x) * pixelStride, row + columnOffsets[x], Elements * sizeof(T));
  }
}

}  // namespace

// `pixelStride` spaces the destination pixels only; the source spacing is already inside
// `columnOffsets`.
void ResizeNearestRowsU8Ch3(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                            const int32_t* rowOffsets, const int32_t* columnOffsets, int32_t pixelStride) {
  NearestRows<uint8_t, 3>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, pixelStride);
}

void ResizeNearestRowsU16Ch3(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                             const int32_t* rowOffsets, const int32_t* columnOffsets, int32_t pixelStride) {
  NearestRows<uint16_t, 3>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, pixelStride);
}

// Copied as uint32_t, so that float samples, NaN patterns included, pass bit for bit.
void ResizeNearestRowsF32Ch3(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                             const int32_t* rowOffsets, const int32_t* columnOffsets, int32_t pixelStride) {
  NearestRows<uint32_t, 3>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, pixelStride);
}

// Destination samples lie side by side, so this form fits one-channel images and the single planes
// of a planar image.
void ResizeNearestRowsU8Ch1(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                            const int32_t* rowOffsets, const int32_t* columnOffsets) {
  NearestRows<uint8_t, 1>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, 1);
}

void ResizeNearestRowsU16Ch1(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                             const int32_t* rowOffsets, const int32_t* columnOffsets) {
  NearestRows<uint16_t, 1>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, 1);
}

void ResizeNearestRowsF32Ch1(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                             const int32_t* rowOffsets, const int32_t* columnOffsets) {
  NearestRows<uint32_t, 1>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, 1);
}

// All four elements are copied, so the fourth channel moves with the others, unlike the
// three-element forms at a stride of 4.
void ResizeNearestRowsU8Ch4(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                            const int32_t* rowOffsets, const int32_t* columnOffsets) {
  NearestRows<uint8_t, 4>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, 4);
}

void ResizeNearestRowsU16Ch4(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                             const int32_t* rowOffsets, const int32_t* columnOffsets) {
  NearestRows<uint16_t, 4>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, 4);
}

void ResizeNearestRowsF32Ch4(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                             const int32_t* rowOffsets, const int32_t* columnOffsets) {
  NearestRows<uint32_t, 4>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, 4);
}
