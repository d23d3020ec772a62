// Lanczos-3 interior kernels of resize with shift. A window of six f32 work
// rows follows the centre source row; rows that enter the window are
// filtered across once, rows that stay keep their buffers.
#include <cstddef>

#include "primitives/resize/kernels/resize_interior_kernels.h"
#include "primitives/resize/kernels/resize_work_rows.h"

namespace {

// Writes `n` pixels of one work row. Each value is the six-tap sum over pixels -2 .. +3 around the
// column offset, which counts elements from `srcRow`. All six taps must be readable, as nothing is
// clamped here.
template <typename T>
void Lanczos3HorizontalPass(const T* srcRow, int32_t n, int32_t pixelStep, int32_t outChannels,
                            const int32_t* columnOffsets, const float* columnWeights, float* out) {
  for (int32_t x = 0; x < n; ++x) {
    const T* p = srcRow + columnOffsets[x];
    const float* w = columnWeights + 6 * x;
    for (int32_t c = 0; c < outChannels; ++c) {
      // The sum stays in double and is rounded to f32 once, after the sixth tap; summing in float
      // would change low bits.
      double sum = 0.0;
      for (int t = 0; t < 6; ++t) sum += static_cast<double>(p[pixelStep * (t - 2) + c]) * w[t];
      out[x * outChannels + c] = static_cast<float>(sum);
    }
  }
}

// `count` is in elements, not pixels, since work row and destination share one layout here.
template <typename T>
void Lanczos3VerticalPass(T* dstRow, int32_t count, const float* w, float* const* window) {
  for (int32_t i = 0; i < count; ++i) dstRow[i] = Lanczos3Vertical<T>(window, i, w);
}

// Work rows hold three values a pixel while the destination has four: pixel q = 2 reads work
// elements 6 .. 8 and writes 8 .. 10. Element 11 keeps what the destination held.
template <typename T>
void Lanczos3VerticalPassCh3of4(T* dstRow, int32_t count, const float* w, float* const* window) {
  for (int32_t q = 0; q < count; ++q)
    for (int c = 0; c < 3; ++c) dstRow[4 * q + c] = Lanczos3Vertical<T>(window, 3 * q + c, w);
}

// Offsets and steps count elements of T, not bytes. `rowOffsets` needs at least one entry, as the
// first is read before the loop, and must run in the direction of the step, because an offset
// behind `last` leaves the window as it is.
template <typename T>
void Lanczos3Rows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                  const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,
                  const float* columnWeights, float* const* buffers, int32_t pixelStride, int32_t channels,
                  bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  const WorkRowLayout layout = MakeWorkRowLayout(plane, pixelStride, channels);
  const int32_t pixelStep = layout.pixelStep, outChannels = layout.outChannels;
  auto filter = [&](int32_t offset, float* out) {
    Lanczos3HorizontalPass<T>(s + offset, width, pixelStep, outChannels, columnOffsets, columnWeights, out);
  };

  const int32_t S = srcStep;
  float* window[6];
  for (int k = 0; k < 6; ++k) window[k] = buffers[k];
  // Positions 1 .. 5 get rows -2 .. +2, as if the centre were still one row further back. The
  // first destination row then moves them up by one and adds only row +3.
  for (int k = 1; k < 6; ++k) filter(rowOffsets[0] + (k - 3) * S, window[k]);
  // One element short of the first offset, so that the first row counts as a move but never as a
  // move of two rows.
  int32_t last = S > 0 ? rowOffsets[0] - 1 : rowOffsets[0] + 1;

  for (int32_t y = 0; y < height; ++y) {
    int32_t c = rowOffsets[y];
    if (S > 0 ? c > last : c < last) {
      for (int j = 1; j <= 6; ++j) {
        // Step j is due when the centre moved at least j rows. A move of two filters rows +3 and
        // +2 into positions 5 and 4; six or more replace the whole window.
        if (j > 1 && !(S > 0 ? c >= last + j * S : c <= last + j * S)) break;
        // Positions 0 .. 6 - j move up by one; the buffer that left
        // position 0 takes the entering row.
        float* t = window[0];
        for (int k = 0; k < 6 - j; ++k) window[k] = window[k + 1];
        window[6 - j] = t;
        filter(c + (4 - j) * S, window[6 - j]);
      }
      last = c;
    }
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    const float* w = rowWeights + 6 * y;
    if (plane)
      Lanczos3VerticalPass<T>(out, width, w, window);
    else if (pixelStride == channels)
      Lanczos3VerticalPass<T>(out, width * channels, w, window);
    else
      Lanczos3VerticalPassCh3of4<T>(out, width, w, window);
  }
}

}  // namespace

// The plane member fixes stride and channel count at 1. Both members gather their buffers into an
// array that Lanczos3Rows copies before it reorders them.
#define ZT_LANCZOS3_MEMBERS(suffix, type)                                                                            \
  void ResizeLanczos3RowsPacked##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, \
                                        int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,     \
                                        const float* rowWeights, const float* columnWeights, float* rowBuffer0,      \
                                        float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, float* rowBuffer4,  \
                                        float* rowBuffer5, int32_t pixelStride, int32_t channels) {                  \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                    \
    Lanczos3Rows<type>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights,             \
                       columnWeights, buffers, pixelStride, channels, false);                                        \
  }                                                                                                                  \
  void ResizeLanczos3RowsPlane##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,  \
                                       int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,      \
                                       const float* rowWeights, const float* columnWeights, float* rowBuffer0,       \
                                       float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, float* rowBuffer4,   \
                                       float* rowBuffer5) {                                                          \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                    \
    Lanczos3Rows<type>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights,             \
                       columnWeights, buffers, 1, 1, true);                                                          \
  }

ZT_LANCZOS3_MEMBERS(U8, uint8_t)
ZT_LANCZOS3_MEMBERS(U16, uint16_t)
ZT_LANCZOS3_MEMBERS(F32, float)
ZT_LANCZOS3_MEMBERS(S16, int16_t)
