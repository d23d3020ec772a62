// Linear border strips: the top and bottom strips interpolate across source
// row 0 or the last row only, the left and right strips down source column 0
// or the last column only. One Q14 rounding per value (no Q6 step as in the
// interior).
#include <cstddef>

#include "primitives/resize/kernels/resize_border_kernels.h"

namespace {

// Arithmetic policy for integer samples in Q14. Acc must hold a sample times 16384 plus the
// rounding term, and must be signed when T is.
template <typename T, typename Acc>
struct BorderLinearInt {
  using Sample = T;
  using Weight = uint16_t;
  // Column weights come in pairs, so BorderLinear advances two entries per destination column.
  static constexpr int kColumnWeights = 2;
  // Adding 8192, half of 16384, before the shift rounds to nearest with halves going up. With
  // weights 8192 and 8192, samples 10 and 11 give (172032 + 8192) >> 14 = 11, while -10 and -11
  // give -10.
  static T Across(T a, T b, const Weight* w) { return static_cast<T>((Acc{w[0]} * a + Acc{w[1]} * b + 8192) >> 14); }
  // One weight is stored per row and belongs to the lower sample; the upper one gets the rest. It
  // must not exceed 16384, or the unsigned subtraction wraps. Upper 100, lower 200 and weight 4096
  // give 125.
  static T Down(T upper, T lower, Weight w) {
    return static_cast<T>((Acc{w} * lower + (16384 - Acc{w}) * upper + 8192) >> 14);
  }
};

// Unsigned arithmetic for the unsigned samples; signed products and an
// arithmetic shift (a floor division) for the signed ones.
using BorderLinearU8 = BorderLinearInt<uint8_t, uint32_t>;
using BorderLinearU16 = BorderLinearInt<uint16_t, uint32_t>;
using BorderLinearS16 = BorderLinearInt<int16_t, int32_t>;

// Same interface for float samples: the weight is the fraction of the second sample, and the
// result is narrowed to float only once, at the end.
struct BorderLinearF32 {
  using Sample = float;
  using Weight = float;
  static constexpr int kColumnWeights = 1;
  static float Across(float a, float b, const Weight* t) {
    double dt = *t;
    return static_cast<float>(static_cast<double>(b) * dt + (1 - dt) * static_cast<double>(a));
  }
  static float Down(float upper, float lower, Weight t) {
    double dt = t;
    return static_cast<float>(static_cast<double>(lower) * dt + static_cast<double>(upper) * (1 - dt));
  }
};

// K supplies the sample type, weight type and blending, so both weight tables must really hold
// K::Weight elements.
template <typename K>
void BorderLinear(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH,
                  int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                  const void* rowWeights, const void* columnWeights, int32_t topRows, int32_t bottomRows,
                  int32_t leftCols, int32_t rightCols, int32_t pixelStride, int32_t channels, bool plane) {
  using T = typename K::Sample;
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  const auto* rw = static_cast<const typename K::Weight*>(rowWeights);
  const auto* cw = static_cast<const typename K::Weight*>(columnWeights);

  int32_t pixelStep = 1;
  int32_t computed = 1;
  if (!plane) {
    pixelStep = channels == 3 ? pixelStride : 4;
    computed = channels == 3 ? 3 : 4;
  }
  const ptrdiff_t lastCol = static_cast<ptrdiff_t>(srcW - 1) * pixelStep;
  // Largest offset that still has a right neighbour. For a source one column wide it is negative,
  // so every offset collapses onto column 0.
  const ptrdiff_t lastPair = static_cast<ptrdiff_t>(srcW - 2) * pixelStep;

  // Blends along one source row, whose vertical position is already fixed, so no row weight is
  // used. With srcW = 4 and a step of 3, offset 6 reads elements 6 and 9, while offset 9 reads 9
  // twice instead of reaching 12.
  auto acrossRow = [&](int32_t y, const T* srcRow) {
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    for (int32_t x = 0; x < width; ++x) {
      ptrdiff_t o = columnOffsets[x];
      ptrdiff_t left = o;
      ptrdiff_t right = o + pixelStep;
      if (o < 0)
        left = right = 0;
      else if (o > lastPair)
        left = right = lastCol;
      const typename K::Weight* w = cw + K::kColumnWeights * x;
      T* px = out + static_cast<ptrdiff_t>(x) * pixelStep;
      for (int32_t c = 0; c < computed; ++c) px[c] = K::Across(srcRow[left + c], srcRow[right + c], w);
    }
  };
  // Blends two neighbouring source rows at a fixed column, so rowOffsets[y] must name a row that
  // has another one srcStep further on.
  auto downColumns = [&](int32_t y, int32_t x0, int32_t x1, ptrdiff_t column) {
    const T* upper = s + rowOffsets[y] + column;
    const T* lower = upper + srcStep;
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    for (int32_t x = x0; x < x1; ++x) {
      T* px = out + static_cast<ptrdiff_t>(x) * pixelStep;
      for (int32_t c = 0; c < computed; ++c) px[c] = K::Down(upper[c], lower[c], rw[y]);
    }
  };

  for (int32_t y = 0; y < topRows; ++y) acrossRow(y, s);
  // Rows between the strips get only their left and right columns written; the columns in the
  // middle are not touched.
  for (int32_t y = topRows; y < height - bottomRows; ++y) {
    if (leftCols > 0) downColumns(y, 0, leftCols, 0);
    if (rightCols > 0) downColumns(y, width - rightCols, width, lastCol);
  }
  // Widening before the multiplication keeps large images from overflowing 32 bits, and a negative
  // srcStep works as well.
  const T* lastRow = s + static_cast<ptrdiff_t>(srcH - 1) * srcStep;
  for (int32_t y = height - bottomRows; y < height; ++y) acrossRow(y, lastRow);
}

}  // namespace

// The plane wrapper passes true last, which makes BorderLinear ignore the two 1 arguments before
// it.
#define ZT_BORDER_LINEAR_MEMBERS(suffix, traits)                                                                       \
  void ResizeBorderLinearPacked##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW,    \
                                        int32_t srcH, int32_t width, int32_t height, const int32_t* rowOffsets,        \
                                        const int32_t* columnOffsets, const void* rowWeights,                          \
                                        const void* columnWeights, int32_t topRows, int32_t bottomRows,                \
                                        int32_t leftCols, int32_t rightCols, int32_t pixelStride, int32_t channels) {  \
    BorderLinear<traits>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets, rowWeights, \
                         columnWeights, topRows, bottomRows, leftCols, rightCols, pixelStride, channels, false);       \
  }                                                                                                                    \
  void ResizeBorderLinearPlane##suffix(                                                                                \
      const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width,         \
      int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const void* rowWeights,                 \
      const void* columnWeights, int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols) {           \
    BorderLinear<traits>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets, rowWeights, \
                         columnWeights, topRows, bottomRows, leftCols, rightCols, 1, 1, true);                         \
  }

ZT_BORDER_LINEAR_MEMBERS(U8, BorderLinearU8)
ZT_BORDER_LINEAR_MEMBERS(U16, BorderLinearU16)
ZT_BORDER_LINEAR_MEMBERS(S16, BorderLinearS16)
ZT_BORDER_LINEAR_MEMBERS(F32, BorderLinearF32)
