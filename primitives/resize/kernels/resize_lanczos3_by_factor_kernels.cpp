// Lanczos-3 interior kernels of resize by factor. With no border kernels
// behind them they clamp at the source edges themselves: a tap beyond the
// image takes the nearest edge column (its weight merged with the edge
// tap's), and a window row beyond the image is a copy of the filtered edge
// row beside it.
#include <algorithm>
#include <cstddef>

#include "primitives/audio/signal_group.h"
#include "primitives/resize/kernels/resize_by_factor_kernels.h"
#include "primitives/resize/kernels/resize_work_rows.h"

namespace {

// Limits counted from src: valid columns run from -columnsLeft to columnsAvailable - 1, and rows
// from -rowsAbove to rowsAvailable - 1.
struct Extent {
  int32_t columnsLeft, rowsAbove, columnsAvailable, rowsAvailable;
};

template <typename T>
void Lanczos3ByFactorHorizontalPass(const T* srcRow, int32_t n, int32_t pixelStep, int32_t outChannels,
                                    const int32_t* columnOffsets, const float* columnWeights, float* out,
                                    const Extent& e) {
  for (int32_t x = 0; x < n; ++x) {
    // Dividing by the pixel step turns a sample offset into a column that can be clamped: offset
    // 12 at step 4 is column 3, with taps on columns 1 to 6.
    const int32_t centre = columnOffsets[x] / pixelStep;
    const float* w = columnWeights + 6 * x;
    // Merged weights of the clamped columns, in tap order.
    int32_t column[6];
    double weight[6];
    int taps = 0;
    for (int t = 0; t < 6; ++t) {
      const int32_t c = std::clamp(centre + t - 2, -e.columnsLeft, e.columnsAvailable - 1);
      // Clamped columns never decrease with t, so looking at the previous entry finds every
      // repeat. At centre 0 with nothing to the left, columns -2 to 3 become 0, 0, 0, 1, 2, 3:
      // four taps, the first weighing w[0] + w[1] + w[2].
      if (taps > 0 && column[taps - 1] == c) {
        weight[taps - 1] += w[t];
      } else {
        column[taps] = c;
        weight[taps] = w[t];
        ++taps;
      }
    }
    for (int32_t ch = 0; ch < outChannels; ++ch) {
      double sum = 0.0;
      for (int t = 0; t < taps; ++t)
        sum += static_cast<double>(srcRow[static_cast<ptrdiff_t>(column[t]) * pixelStep + ch]) * weight[t];
      out[x * outChannels + ch] = static_cast<float>(sum);
    }
  }
}

template <typename T>
void Lanczos3ByFactorRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                          const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,
                          const float* columnWeights, float* const* buffers, const Extent& e, bool singleRowAdvance,
                          int32_t pixelStride, int32_t channels, bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  const WorkRowLayout layout = MakeWorkRowLayout(plane, pixelStride, channels);
  const int32_t pixelStep = layout.pixelStep, outChannels = layout.outChannels;
  const int32_t rowFloats = width * outChannels;
  const int32_t S = srcStep;
  auto filter = [&](int32_t row, float* out) {
    Lanczos3ByFactorHorizontalPass<T>(s + static_cast<ptrdiff_t>(row) * S, width, pixelStep, outChannels, columnOffsets,
                                      columnWeights, out, e);
  };
  auto copy = [&](const float* from, float* to) { CopySamples32_T0(from, to, rowFloats); };
  const int32_t lastRow = e.rowsAvailable - 1;

  // Once advanced, W[k] holds source row c - 2 + k. Rotating this local copy leaves the caller's
  // array in order.
  float* W[6];
  for (int k = 0; k < 6; ++k) W[k] = buffers[k];
  // The window starts one row behind: W[1] to W[5] take rows -2 to 2, and W[0] stays unfilled
  // until the first advance recycles it. This layout requires the first result row to be centred
  // on src row 0.
  if (e.rowsAvailable == 1) {
    filter(0, W[3]);
    copy(W[3], W[4]);
    copy(W[3], W[5]);
  } else if (e.rowsAvailable == 2) {
    filter(0, W[3]);
    filter(1, W[4]);
    copy(W[4], W[5]);
  } else {
    filter(0, W[3]);
    filter(1, W[4]);
    filter(2, W[5]);
  }
  // Comes after row 0 is filtered, because W[3] is the source of the copies.
  if (e.rowsAbove == 0) {
    copy(W[3], W[1]);
    copy(W[3], W[2]);
  } else if (e.rowsAbove == 1) {
    filter(-1, W[2]);
    copy(W[2], W[1]);
  } else {
    filter(-2, W[1]);
    filter(-1, W[2]);
  }
  // Set just before the first offset, so the first result row counts as an advance and completes
  // the window.
  int32_t last = S > 0 ? rowOffsets[0] - 1 : rowOffsets[0] + 1;
  // With a negative step, offsets fall as rows advance, so both comparisons flip.
  auto advanced = [S](int32_t offset, int32_t bound) { return S > 0 ? offset > bound : offset < bound; };
  auto reached = [S](int32_t offset, int32_t bound) { return S > 0 ? offset >= bound : offset <= bound; };

  for (int32_t y = 0; y < height; ++y) {
    const int32_t offset = rowOffsets[y];
    const int32_t c = S != 0 ? offset / S : 0;
    // Result rows that repeat an offset, as in enlarging, reuse the window without filtering.
    if (advanced(offset, last)) {
      // The flag is a promise: this path shifts by exactly one row, and a larger jump would leave
      // stale rows in the window.
      if (singleRowAdvance) {
        float* t = W[0];
        for (int k = 0; k < 5; ++k) W[k] = W[k + 1];
        W[5] = t;
        // Past the last row, W[4] already holds the edge row, so copying it saves a filter pass.
        if (c + 3 <= lastRow)
          filter(c + 3, W[5]);
        else
          copy(W[4], W[5]);
      } else {
        // Each turn brings in one row, from the bottom up. For a jump of two, the first turn puts
        // row c + 3 in W[5], the second puts c + 2 in W[4], and the four surviving rows end in
        // W[0] to W[3]. Jumps of six or more replace the whole window.
        for (int j = 1; j <= 6; ++j) {
          if (j > 1 && !reached(offset, last + j * S)) break;
          float* t = W[0];
          for (int k = 0; k < 6 - j; ++k) W[k] = W[k + 1];
          W[6 - j] = t;
          // Only rows c + 1 to c + 3 can pass the end while c is itself a source row, so later
          // turns need no limit.
          const int32_t row = j <= 3 ? std::min(c + 4 - j, lastRow) : c + 4 - j;
          filter(row, W[6 - j]);
        }
      }
      last = offset;
    }
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    const float* w = rowWeights + 6 * y;
    if (plane || pixelStride == channels) {
      for (int32_t i = 0; i < rowFloats; ++i) out[i] = Lanczos3Vertical<T>(W, i, w);
    } else {
      for (int32_t q = 0; q < width; ++q)
        for (int ch = 0; ch < 3; ++ch) out[4 * q + ch] = Lanczos3Vertical<T>(W, 3 * q + ch, w);
    }
  }
}

}  // namespace

// Extent is filled by position from four values of one type, so a swapped pair would compile
// unnoticed.
#define ZT_LANCZOS3_BY_FACTOR_MEMBERS(suffix, type)                                                                    \
  ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactor##suffix) {                                     \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                      \
    Lanczos3ByFactorRows<type>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights,       \
                               columnWeights, buffers,                                                                 \
                               Extent{columnsLeft, rowsAbove, columnsAvailable, rowsAvailable}, singleRowAdvance != 0, \
                               pixelStride, channels, false);                                                          \
  }                                                                                                                    \
  ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactor##suffix) {                                       \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                      \
    Lanczos3ByFactorRows<type>(                                                                                        \
        src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, buffers,      \
        Extent{columnsLeft, rowsAbove, columnsAvailable, rowsAvailable}, singleRowAdvance != 0, 1, 1, true);           \
  }

ZT_LANCZOS3_BY_FACTOR_MEMBERS(U8, uint8_t)
ZT_LANCZOS3_BY_FACTOR_MEMBERS(U16, uint16_t)
ZT_LANCZOS3_BY_FACTOR_MEMBERS(F32, float)
