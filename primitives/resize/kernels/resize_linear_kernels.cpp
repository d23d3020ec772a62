// Bilinear interior kernels. Each needed source row is filtered across once
// into a work row; each destination row blends two work rows, which form a
// ring so that a row filtered for one destination row serves the next.
#include <cstddef>
#include <utility>

#include "primitives/resize/kernels/resize_interior_kernels.h"
#include "primitives/resize/kernels/resize_work_rows.h"

namespace {

// Integer members use Q14 weight pairs; U8 work rows keep the horizontal
// result in Q6 (times 64), the 16-bit members in the sample scale.
struct LinearU8 {
  using Sample = uint8_t;
  using Work = uint16_t;
  using ColumnWeight = uint16_t;
  using RowWeight = uint16_t;
  static constexpr int kColumnWeights = 2;
  // The weight pair must sum to 16384. Samples 100 and 200 with weights 12288 and 4096 give
  // 2048000, and after rounding and the shift 8000, which is 125 * 64. The largest result, 255 *
  // 64 = 16320, fits the 16-bit work row.
  static Work Horizontal(Sample a, Sample b, const ColumnWeight* w) {
    return static_cast<Work>((uint32_t{w[1]} * b + uint32_t{w[0]} * a + 128u) >> 8);
  }
  // Q6 times Q14 makes Q20, so 524288 is one half. Work values 8000 and 8064 at w = 8192 give 126
  // from a mean of 125.5; w = 16384 takes the lower row alone, w = 0 the upper.
  static Sample Vertical(Work u, Work l, RowWeight w) {
    return static_cast<Sample>((uint32_t{l} * w + uint32_t{u} * (16384u - w) + 524288u) >> 20);
  }
};

struct LinearU16 {
  using Sample = uint16_t;
  using Work = uint16_t;
  using ColumnWeight = uint16_t;
  using RowWeight = uint16_t;
  static constexpr int kColumnWeights = 2;
  // The shift by 14 takes off the whole weight scale, so this pass already rounds to a whole
  // sample and the vertical pass rounds again. The largest sum, 65535 * 16384 + 8192, fits 32
  // unsigned bits.
  static Work Horizontal(Sample a, Sample b, const ColumnWeight* w) {
    return static_cast<Work>((uint32_t{w[1]} * b + uint32_t{w[0]} * a + 8192u) >> 14);
  }
  static Sample Vertical(Work u, Work l, RowWeight w) {
    return static_cast<Sample>((uint32_t{l} * w + uint32_t{u} * (16384u - w) + 8192u) >> 14);
  }
};

// Signed products with an arithmetic shift: a floor division by 16384.
struct LinearS16 {
  using Sample = int16_t;
  using Work = int16_t;
  using ColumnWeight = uint16_t;
  using RowWeight = uint16_t;
  static constexpr int kColumnWeights = 2;
  // Adding 8192 before the floor sends halves upwards, for negative samples too: -3 and -4 at
  // equal weights give -57344 + 8192 = -49152, which shifts to -3.
  static Work Horizontal(Sample a, Sample b, const ColumnWeight* w) {
    return static_cast<Work>((int32_t{w[1]} * b + int32_t{w[0]} * a + 8192) >> 14);
  }
  static Sample Vertical(Work u, Work l, RowWeight w) {
    return static_cast<Sample>((int32_t{l} * w + int32_t{u} * (16384 - int32_t{w}) + 8192) >> 14);
  }
};

struct LinearF32 {
  using Sample = float;
  using Work = float;
  using ColumnWeight = float;
  using RowWeight = float;
  // One value a column, the fraction itself, so the horizontal pass steps through the weights by
  // one and not by two.
  static constexpr int kColumnWeights = 1;
  static Work Horizontal(Sample a, Sample b, const ColumnWeight* t) {
    double da = a;
    return static_cast<Work>(da + (static_cast<double>(b) - da) * static_cast<double>(*t));
  }
  // The blend is written as two products here and as a base plus a scaled difference in the
  // horizontal pass. The two forms can round differently, so swapping one for the other may change
  // low bits.
  static Sample Vertical(Work u, Work l, RowWeight t) {
    double dt = t;
    return static_cast<Sample>(static_cast<double>(l) * dt + static_cast<double>(u) * (1 - dt));
  }
};

// One source row into a work row: `outChannels` values a pixel from the
// pixels at o and o + pixelStep.
template <typename K>
void LinearHorizontalPass(const typename K::Sample* srcRow, int32_t n, int32_t pixelStep, int32_t outChannels,
                          const int32_t* columnOffsets, const typename K::ColumnWeight* columnWeights,
                          typename K::Work* out) {
  for (int32_t x = 0; x < n; ++x) {
    const typename K::Sample* p = srcRow + columnOffsets[x];
    const typename K::ColumnWeight* w = columnWeights + K::kColumnWeights * x;
    // The pixel at o + pixelStep is read whatever its weight, so offsets must stop one pixel short
    // of the last readable one. BuildAxis does this by giving last - 1 with fraction 1.0.
    for (int32_t c = 0; c < outChannels; ++c) out[x * outChannels + c] = K::Horizontal(p[c], p[pixelStep + c], w);
  }
}

template <typename K>
void LinearVerticalPass(typename K::Sample* dstRow, int32_t n, typename K::RowWeight w, const typename K::Work* upper,
                        const typename K::Work* lower) {
  for (int32_t i = 0; i < n; ++i) dstRow[i] = K::Vertical(upper[i], lower[i], w);
}

// Three elements of each four-element destination pixel; the fourth stays.
template <typename K>
void LinearVerticalPassCh3of4(typename K::Sample* dstRow, int32_t n, typename K::RowWeight w,
                              const typename K::Work* upper, const typename K::Work* lower) {
  for (int32_t q = 0; q < n; ++q)
    for (int c = 0; c < 3; ++c) dstRow[4 * q + c] = K::Vertical(upper[3 * q + c], lower[3 * q + c], w);
}

// In the blend `a` holds the filtered row at the current offset and `b` the one after it. Offsets
// 0, 0, S, 3S filter rows 0 and 1, then nothing, then row 2, then rows 4 and 3. Offsets must not
// turn back against the step's direction, and `height` must be at least 1, as the first offset is
// read before the loop.
template <typename K>
void LinearRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                const int32_t* rowOffsets, const int32_t* columnOffsets, const void* rowWeights,
                const void* columnWeights, void* rowBufferA, void* rowBufferB, int32_t pixelStride, int32_t channels,
                bool plane) {
  using Sample = typename K::Sample;
  using Work = typename K::Work;
  const Sample* s = static_cast<const Sample*>(src);
  Sample* d = static_cast<Sample*>(dst);
  const auto* rw = static_cast<const typename K::RowWeight*>(rowWeights);
  const auto* cw = static_cast<const typename K::ColumnWeight*>(columnWeights);
  Work* a = static_cast<Work*>(rowBufferA);
  Work* b = static_cast<Work*>(rowBufferB);

  const WorkRowLayout layout = MakeWorkRowLayout(plane, pixelStride, channels);
  const int32_t pixelStep = layout.pixelStep, outChannels = layout.outChannels;
  auto filter = [&](int32_t offset, Work* out) {
    LinearHorizontalPass<K>(s + offset, width, pixelStep, outChannels, columnOffsets, cw, out);
  };

  // The first row goes into `b` because the swap at y = 0 turns it into the upper row.
  filter(rowOffsets[0], b);
  // Just before the first offset, so that y = 0 advances without counting as a jump.
  int32_t last = srcStep > 0 ? rowOffsets[0] - 1 : rowOffsets[0] + 1;
  for (int32_t y = 0; y < height; ++y) {
    int32_t r = rowOffsets[y];
    bool advance = srcStep > 0 ? r > last : r < last;
    if (advance) {
      std::swap(a, b);
      filter(r + srcStep, b);
      // After a move of exactly one row the swapped-in `a` is already right; a longer move leaves
      // it with a skipped row, so it is filtered anew.
      bool jump = srcStep > 0 ? r > last + srcStep : r < last + srcStep;
      if (jump) filter(r, a);
      last = r;
    }
    Sample* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    if (plane)
      LinearVerticalPass<K>(out, width, rw[y], a, b);
    else if (pixelStride == channels)
      LinearVerticalPass<K>(out, width * channels, rw[y], a, b);
    else
      LinearVerticalPassCh3of4<K>(out, width, rw[y], a, b);
  }
}

}  // namespace

// Weights and work buffers come in untyped and must match the traits: uint16_t weights and 16-bit
// work rows for the integer members, float fractions and f32 work rows for F32.
#define ZT_LINEAR_MEMBERS(suffix, traits)                                                                          \
  void ResizeLinearRowsPacked##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, \
                                      int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,     \
                                      const void* rowWeights, const void* columnWeights, void* rowBufferA,         \
                                      void* rowBufferB, int32_t pixelStride, int32_t channels) {                   \
    LinearRows<traits>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights,           \
                       columnWeights, rowBufferA, rowBufferB, pixelStride, channels, false);                       \
  }                                                                                                                \
  void ResizeLinearRowsPlane##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,  \
                                     int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,      \
                                     const void* rowWeights, const void* columnWeights, void* rowBufferA,          \
                                     void* rowBufferB) {                                                           \
    LinearRows<traits>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights,           \
                       columnWeights, rowBufferA, rowBufferB, 1, 1, true);                                         \
  }

ZT_LINEAR_MEMBERS(U8, LinearU8)
ZT_LINEAR_MEMBERS(U16, LinearU16)
ZT_LINEAR_MEMBERS(F32, LinearF32)
ZT_LINEAR_MEMBERS(S16, LinearS16)
