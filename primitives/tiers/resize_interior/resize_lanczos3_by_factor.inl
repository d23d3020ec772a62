// Lanczos-3 interior kernels of resize by factor, one tier (ZT_RSZ_TIER).
// No border strips surround them: the kernels repeat the first and last
// source rows in their ring (copies or repeated passes of the edge row), and
// the horizontal passes compute the few columns at each end of a row with
// the taps beyond the row folded onto its edge pixel, handing the run of
// columns between them to the plain Lanczos-3 pass in one call.
#include <cstddef>

#include "primitives/audio/signal_group.h"
#include "primitives/tiers/resize_interior/resize_interior_tiers.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_RESIZE_LANCZOS3_BY_FACTOR ZT_RSZ_T(resize_lanczos3_by_factor)
namespace ZT_NS_RESIZE_LANCZOS3_BY_FACTOR {
namespace {

template <typename T>
struct EdgeRow {
  const T* row;
  int32_t s;  // pixel stride in samples
  int32_t k;  // channel
  float operator[](int32_t x) const { return static_cast<float>(row[static_cast<ptrdiff_t>(x) * s + k]); }
};

// The edge formulas: folded weights summed first, times the edge pixel,
// added to the other products in their grouping.
template <typename T>
inline float EdgeL0(const EdgeRow<T>& p, const float* w) {
  return ((w[0] + w[1]) + w[2]) * p[0] + ((p[1] * w[3] + p[3] * w[5]) + p[2] * w[4]);
}
template <typename T>
inline float EdgeL1(const EdgeRow<T>& p, int32_t c, const float* w) {
  return (w[0] + w[1]) * p[c - 1] + (((p[c] * w[2] + p[c + 1] * w[3]) + p[c + 3] * w[5]) + p[c + 2] * w[4]);
}
template <typename T>
inline float EdgeR3(const EdgeRow<T>& p, int32_t W, const float* w) {
  return (w[5] + w[4]) * p[W - 1] + (((p[W - 5] * w[0] + p[W - 4] * w[1]) + p[W - 3] * w[2]) + p[W - 2] * w[3]);
}
template <typename T>
inline float EdgeR2(const EdgeRow<T>& p, int32_t W, const float* w) {
  return ((w[3] + w[5]) + w[4]) * p[W - 1] + ((p[W - 4] * w[0] + p[W - 3] * w[1]) + p[W - 2] * w[2]);
}
template <typename T>
inline float EdgeR1(const EdgeRow<T>& p, int32_t W, const float* w) {
  return (((w[2] + w[3]) + w[5]) + w[4]) * p[W - 1] + (p[W - 3] * w[0] + p[W - 2] * w[1]);
}

enum class Stage { L0, L1, R3, R2, R1 };

// One end column, every channel by the stage's formula.
template <typename T, int Channels>
inline void EndColumn(Stage stage, const T* srcRow, int32_t s, int32_t centre, int32_t W, const float* w, float* out) {
  for (int k = 0; k < Channels; ++k) {
    const EdgeRow<T> p{srcRow, s, k};
    switch (stage) {
      case Stage::L0:
        out[k] = EdgeL0(p, w);
        break;
      case Stage::L1:
        out[k] = EdgeL1(p, centre, w);
        break;
      case Stage::R3:
        out[k] = EdgeR3(p, W, w);
        break;
      case Stage::R2:
        out[k] = EdgeR2(p, W, w);
        break;
      case Stage::R1:
        out[k] = EdgeR1(p, W, w);
        break;
    }
  }
}

// The stages L0, L1 (by availLeft), the inner run, then R3, R2 and R1, each
// taking consecutive columns while its test on the centre offset holds.
template <typename T, int Channels, typename Inner>
void ByFactorAcross(const T* srcRow, int32_t s, const int32_t* columnOffsets, const float* columnWeights,
                    float* rowBuffer, int32_t dstWidth, int32_t availLeft, int32_t availWidth, Inner inner) {
  const int32_t W = availWidth;
  int32_t j = 0;
  auto stage = [&](Stage st, int32_t offset, int32_t centre) {
    for (; j < dstWidth && columnOffsets[j] == offset; ++j)
      EndColumn<T, Channels>(st, srcRow, s, centre, W, columnWeights + 6 * j, rowBuffer + Channels * j);
  };
  if (availLeft == 0) {
    stage(Stage::L0, 0, 0);
    stage(Stage::L1, s, 1);
  } else if (availLeft == 1) {
    stage(Stage::L1, 0, 0);
  }
  const int32_t j0 = j;
  while (j < dstWidth && columnOffsets[j] < (W - 3) * s) ++j;
  if (j > j0) inner(columnOffsets + j0, columnWeights + 6 * j0, rowBuffer + Channels * j0, j - j0);
  stage(Stage::R3, (W - 3) * s, W - 3);
  stage(Stage::R2, (W - 2) * s, W - 2);
  stage(Stage::R1, (W - 1) * s, W - 1);
}

#define ZT_RSZ_BY_FACTOR_PASSES(Type, T)                                                                             \
  void ByFactorCh4(const T* srcRow, const int32_t* columnOffsets, const float* columnWeights, float* rowBuffer,      \
                   int32_t dstWidth, int32_t availLeft, int32_t availWidth) {                                        \
    ByFactorAcross<T, 4>(srcRow, 4, columnOffsets, columnWeights, rowBuffer, dstWidth, availLeft, availWidth,        \
                         [&](const int32_t* o, const float* w, float* b, int32_t n) {                                \
                           ZT_RSZ_T(Lanczos3HorizontalPass##Type##Ch4)(srcRow, o, w, b, n);                          \
                         });                                                                                         \
  }                                                                                                                  \
  void ByFactorCh3(const T* srcRow, int32_t pixelChannels, const int32_t* columnOffsets, const float* columnWeights, \
                   float* rowBuffer, int32_t dstWidth, int32_t availLeft, int32_t availWidth) {                      \
    ByFactorAcross<T, 3>(srcRow, pixelChannels, columnOffsets, columnWeights, rowBuffer, dstWidth, availLeft,        \
                         availWidth, [&](const int32_t* o, const float* w, float* b, int32_t n) {                    \
                           ZT_RSZ_T(Lanczos3HorizontalPass##Type##Ch3)(srcRow, pixelChannels, o, w, b, n);           \
                         });                                                                                         \
  }                                                                                                                  \
  void ByFactorCh1(const T* srcRow, const int32_t* columnOffsets, const float* columnWeights, float* rowBuffer,      \
                   int32_t dstWidth, int32_t availLeft, int32_t availWidth) {                                        \
    ByFactorAcross<T, 1>(srcRow, 1, columnOffsets, columnWeights, rowBuffer, dstWidth, availLeft, availWidth,        \
                         [&](const int32_t* o, const float* w, float* b, int32_t n) {                                \
                           ZT_RSZ_T(Lanczos3HorizontalPass##Type##Ch1)(srcRow, o, w, b, n);                          \
                         });                                                                                         \
  }                                                                                                                  \
  struct Passes##Type {                                                                                              \
    using Sample = T;                                                                                                \
    static constexpr auto Ch1 = ByFactorCh1;                                                                         \
    static constexpr auto Ch3 = ByFactorCh3;                                                                         \
    static constexpr auto Ch4 = ByFactorCh4;                                                                         \
    static constexpr auto Vertical = ZT_RSZ_T(Lanczos3VerticalPass##Type);                                           \
    static constexpr auto VerticalCh3of4 = ZT_RSZ_T(Lanczos3VerticalPass##Type##Ch3of4);                             \
  };

namespace u8 {
ZT_RSZ_BY_FACTOR_PASSES(U8, uint8_t)
}
namespace u16 {
ZT_RSZ_BY_FACTOR_PASSES(U16, uint16_t)
}
namespace f32 {
ZT_RSZ_BY_FACTOR_PASSES(F32, float)
}
#undef ZT_RSZ_BY_FACTOR_PASSES

struct Extent {
  int32_t columnsLeft, rowsAbove, columnsAvailable, rowsAvailable;
};

template <typename P>
void Lanczos3ByFactorRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                          const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,
                          const float* columnWeights, float* const* buffers, const Extent& e, bool singleRowAdvance,
                          int32_t pixelStride, int32_t channels, bool plane) {
  using T = typename P::Sample;
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  const int32_t S = srcStep;
  const int32_t n = plane ? width : width * channels;
  auto filter = [&](int32_t row, float* out) {
    const T* r = s + static_cast<ptrdiff_t>(row) * S;
    if (plane)
      P::Ch1(r, columnOffsets, columnWeights, out, width, e.columnsLeft, e.columnsAvailable);
    else if (channels == 3)
      P::Ch3(r, pixelStride, columnOffsets, columnWeights, out, width, e.columnsLeft, e.columnsAvailable);
    else
      P::Ch4(r, columnOffsets, columnWeights, out, width, e.columnsLeft, e.columnsAvailable);
  };
  auto copy = [&](const float* from, float* to) { ZT_RSZ_T(CopySamples32)(from, to, n); };
  const int32_t lastRow = e.rowsAvailable - 1;

  float* ring[6];
  for (int k = 0; k < 6; ++k) ring[k] = buffers[k];
  if (e.rowsAvailable == 1) {
    filter(0, ring[3]);
    copy(ring[3], ring[4]);
    copy(ring[3], ring[5]);
  } else if (e.rowsAvailable == 2) {
    filter(0, ring[3]);
    filter(1, ring[4]);
    copy(ring[4], ring[5]);
  } else {
    filter(0, ring[3]);
    filter(1, ring[4]);
    filter(2, ring[5]);
  }
  if (e.rowsAbove == 0) {
    copy(ring[3], ring[1]);
    copy(ring[3], ring[2]);
  } else if (e.rowsAbove == 1) {
    filter(-1, ring[2]);
    copy(ring[2], ring[1]);
  } else {
    filter(-2, ring[1]);
    filter(-1, ring[2]);
  }
  int32_t last = S > 0 ? rowOffsets[0] - 1 : rowOffsets[0] + 1;
  auto beyond = [S](int32_t a, int32_t b) { return S > 0 ? a > b : a < b; };
  auto attains = [S](int32_t a, int32_t b) { return S > 0 ? a >= b : a <= b; };

  for (int32_t y = 0; y < height; ++y) {
    const int32_t c = rowOffsets[y];
    if (beyond(c, last)) {
      const int32_t r = S != 0 ? c / S : 0;
      if (singleRowAdvance) {
        float* oldest = ring[0];
        for (int k = 0; k < 5; ++k) ring[k] = ring[k + 1];
        ring[5] = oldest;
        if (beyond((lastRow - 2) * S, c))
          filter(r + 3, ring[5]);
        else
          copy(ring[4], ring[5]);
      } else {
        int k = 1;
        while (k < 6 && attains(c, last + (k + 1) * S)) ++k;
        float* refilled[6];
        for (int i = 0; i < k; ++i) {
          refilled[i] = ring[i];
          const int32_t row = r + 3 - i;
          filter(row > lastRow ? lastRow : row, refilled[i]);
        }
        float* next[6];
        int m = 0;
        for (int i = k; i < 6; ++i) next[m++] = ring[i];
        for (int i = k - 1; i >= 0; --i) next[m++] = refilled[i];
        for (int i = 0; i < 6; ++i) ring[i] = next[i];
      }
      last = c;
    }
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    const float* w = rowWeights + 6 * y;
    if (plane || pixelStride == channels)
      P::Vertical(out, n, w, ring[0], ring[1], ring[2], ring[3], ring[4], ring[5]);
    else
      P::VerticalCh3of4(out, width, w, ring[0], ring[1], ring[2], ring[3], ring[4], ring[5]);
  }
}

}  // namespace
}  // namespace ZT_NS_RESIZE_LANCZOS3_BY_FACTOR

#define ZT_RSZ_LANCZOS3_BY_FACTOR_MEMBERS(Type, ns)                                                                    \
  ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ZT_RSZ_T(ResizeLanczos3RowsPackedByFactor##Type)) {                             \
    namespace k = ZT_RSZ_T(resize_lanczos3_by_factor);                                                                 \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                      \
    k::Lanczos3ByFactorRows<k::ns::Passes##Type>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, \
                                                 rowWeights, columnWeights, buffers,                                   \
                                                 k::Extent{columnsLeft, rowsAbove, columnsAvailable, rowsAvailable},   \
                                                 singleRowAdvance != 0, pixelStride, channels, false);                 \
  }                                                                                                                    \
  ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ZT_RSZ_T(ResizeLanczos3RowsPlaneByFactor##Type)) {                               \
    namespace k = ZT_RSZ_T(resize_lanczos3_by_factor);                                                                 \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                      \
    k::Lanczos3ByFactorRows<k::ns::Passes##Type>(                                                                      \
        src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, buffers,      \
        k::Extent{columnsLeft, rowsAbove, columnsAvailable, rowsAvailable}, singleRowAdvance != 0, 1, 1, true);        \
  }

ZT_RSZ_LANCZOS3_BY_FACTOR_MEMBERS(U8, u8)
ZT_RSZ_LANCZOS3_BY_FACTOR_MEMBERS(U16, u16)
ZT_RSZ_LANCZOS3_BY_FACTOR_MEMBERS(F32, f32)
#undef ZT_RSZ_LANCZOS3_BY_FACTOR_MEMBERS
#undef ZT_NS_RESIZE_LANCZOS3_BY_FACTOR
