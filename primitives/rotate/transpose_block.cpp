/*
 * Copies blocks of pixels from source columns into destination rows. Every exported function
 * forwards to the one template, TransposeBlockBytes, and they differ only in its two constants:
 * the distance between neighbouring pixels and the number of bytes copied from each. No state is
 * kept between calls. The caller must supply pointers and steps that keep every pixel inside its
 * images, and source and destination pixels must not overlap, since memcpy does not allow it.
 */
#include "primitives/rotate/transpose_block.h"

#include <cstddef>
#include <cstring>

namespace {

// Pixels move bit for bit (float NaN payloads included), so every form is a
// byte copy of the bytes it owns; memcpy keeps unaligned pixels defined.
template <ptrdiff_t PixelBytes, size_t CopyBytes>
void TransposeBlockBytes(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                         int32_t direction) {
  if (rows < 1 || m < 1) return;
  const auto* s0 = static_cast<const unsigned char*>(src);
  auto* d0 = static_cast<unsigned char*>(dst);
  // Widened so that c * pixelStep is computed in pointer width: on a 64-bit build a step of 65536
  // bytes and c = 32768 give 2^31, one more than int32_t holds.
  const ptrdiff_t pixelStep = srcStep;
  for (int32_t r = 0; r < rows; ++r) {
    // The destination row selects the source column. With direction -1 and 3-byte pixels, row 2
    // starts 6 bytes before src, so src must then point at the rightmost column the block reads.
    const unsigned char* s = s0 + static_cast<ptrdiff_t>(r) * direction * PixelBytes;
    unsigned char* d = d0 + static_cast<ptrdiff_t>(r) * dstStep;
    for (int32_t c = 0; c < m; ++c) std::memcpy(d + c * PixelBytes, s + c * pixelStep, CopyBytes);
  }
}

}  // namespace

void TransposeBlock8(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                     int32_t direction) {
  TransposeBlockBytes<1, 1>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock16(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction) {
  TransposeBlockBytes<2, 2>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock24(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction) {
  TransposeBlockBytes<3, 3>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock8x4(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                       int32_t direction) {
  // Has the same constants as TransposeBlock32: the four bytes move as one unit, whatever elements
  // they hold.
  TransposeBlockBytes<4, 4>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock24Of32(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                          int32_t direction) {
  // Pixels lie 4 bytes apart but 3 are copied: pixel 1 of a row writes bytes 4 to 6 and byte 7
  // keeps its old value.
  TransposeBlockBytes<4, 3>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock32(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction) {
  TransposeBlockBytes<4, 4>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock48(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction) {
  TransposeBlockBytes<6, 6>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock48Of64(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                          int32_t direction) {
  // Three 2-byte elements are copied, so bytes 6 and 7 of each destination pixel stay as they
  // were.
  TransposeBlockBytes<8, 6>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock64(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction) {
  TransposeBlockBytes<8, 8>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock96(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction) {
  TransposeBlockBytes<12, 12>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock96Of128(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                           int32_t direction) {
  // Three 4-byte elements are copied; bytes 12 to 15 of each destination pixel stay as they were.
  TransposeBlockBytes<16, 12>(src, dst, rows, m, srcStep, dstStep, direction);
}

void TransposeBlock128(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                       int32_t direction) {
  TransposeBlockBytes<16, 16>(src, dst, rows, m, srcStep, dstStep, direction);
}
