// Linear border strips of integer samples, one build that tiers 3 to 5 hold:
// (a w0 + b w1 + 8192) >> 14 exactly as tier 0 computes it, in 32-bit lanes.
// A pixel's channels share one vector step (packed), four columns share one
// in the top and bottom strips of a plane, and the left and right strips
// compute one value per row that every column of the strip takes.
#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "primitives/tiers/resize/resize_with_shift_t3to5.h"

namespace {

// Four (a, b) pairs of 16-bit samples times four (w0, w1) pairs of Q14
// weights, rounded and shifted: four 32-bit results. Unsigned 16-bit samples
// are moved into the signed range first and the offset's products added
// back, so the pairwise multiply-add stays exact.
template <typename T>
__m128i BlendPairs(__m128i ab, __m128i ww) {
  const __m128i round = _mm_set1_epi32(8192);
  if constexpr (std::is_same_v<T, uint16_t>) {
    const __m128i offset = _mm_slli_epi32(_mm_madd_epi16(ww, _mm_set1_epi16(1)), 15);
    const __m128i signedAb = _mm_xor_si128(ab, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(signedAb, ww), offset);
    return _mm_srli_epi32(_mm_add_epi32(sum, round), 14);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(ab, ww), round), 14);
  } else {
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(ab, ww), round), 14);
  }
}

// Up to four samples widened to 16-bit lanes; nothing past `n` is read.
template <typename T>
__m128i LoadLanes(const T* p, int32_t n) {
  uint64_t bits = 0;
  std::memcpy(&bits, p, static_cast<size_t>(n) * sizeof(T));
  const __m128i v = _mm_cvtsi64_si128(static_cast<long long>(bits));
  if constexpr (std::is_same_v<T, uint8_t>)
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
  else
    return v;
}

// The low bits of four 32-bit results, packed to samples, `n` stored.
template <typename T>
void StoreLanes(T* p, __m128i v, int32_t n) {
  alignas(16) T out[16 / sizeof(T)];
  if constexpr (std::is_same_v<T, uint8_t>)
    v = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  else
    v = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
  _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
  std::memcpy(p, out, static_cast<size_t>(n) * sizeof(T));
}

__m128i WeightPair(uint16_t w0, uint16_t w1) {
  return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(w1) << 16 | w0));
}

template <typename T>
void BorderLinearQ14(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH,
                     int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                     const void* rowWeights, const void* columnWeights, int32_t topRows, int32_t bottomRows,
                     int32_t leftCols, int32_t rightCols, int32_t pixelStride, int32_t channels, bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  const uint16_t* rw = static_cast<const uint16_t*>(rowWeights);
  const uint16_t* cw = static_cast<const uint16_t*>(columnWeights);

  int32_t pixelStep = 1;
  int32_t computed = 1;
  if (!plane) {
    pixelStep = channels == 3 ? pixelStride : 4;
    computed = channels == 3 ? 3 : 4;
  }
  const ptrdiff_t lastCol = static_cast<ptrdiff_t>(srcW - 1) * pixelStep;
  const ptrdiff_t lastPair = static_cast<ptrdiff_t>(srcW - 2) * pixelStep;
  auto taps = [&](int32_t x, ptrdiff_t& left, ptrdiff_t& right) {
    const ptrdiff_t o = columnOffsets[x];
    left = o;
    right = o + pixelStep;
    if (o < 0)
      left = right = 0;
    else if (o > lastPair)
      left = right = lastCol;
  };

  auto acrossRow = [&](int32_t y, const T* srcRow) {
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    int32_t x = 0;
    if (plane) {
      for (; x + 4 <= width; x += 4) {
        ptrdiff_t l[4], r[4];
        for (int k = 0; k < 4; ++k) taps(x + k, l[k], r[k]);
        const __m128i ab = _mm_setr_epi16(static_cast<int16_t>(srcRow[l[0]]), static_cast<int16_t>(srcRow[r[0]]),
                                          static_cast<int16_t>(srcRow[l[1]]), static_cast<int16_t>(srcRow[r[1]]),
                                          static_cast<int16_t>(srcRow[l[2]]), static_cast<int16_t>(srcRow[r[2]]),
                                          static_cast<int16_t>(srcRow[l[3]]), static_cast<int16_t>(srcRow[r[3]]));
        const __m128i ww = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cw + 2 * static_cast<ptrdiff_t>(x)));
        StoreLanes(out + x, BlendPairs<T>(ab, ww), 4);
      }
    }
    for (; x < width; ++x) {
      ptrdiff_t left, right;
      taps(x, left, right);
      const __m128i ab = _mm_unpacklo_epi16(LoadLanes(srcRow + left, computed), LoadLanes(srcRow + right, computed));
      const uint16_t* w = cw + 2 * static_cast<ptrdiff_t>(x);
      StoreLanes(out + static_cast<ptrdiff_t>(x) * pixelStep, BlendPairs<T>(ab, WeightPair(w[0], w[1])), computed);
    }
  };
  auto downColumns = [&](int32_t y, int32_t x0, int32_t x1, ptrdiff_t column) {
    const T* upper = s + rowOffsets[y] + column;
    const T* lower = upper + srcStep;
    const __m128i ab = _mm_unpacklo_epi16(LoadLanes(upper, computed), LoadLanes(lower, computed));
    const __m128i v = BlendPairs<T>(ab, WeightPair(static_cast<uint16_t>(16384 - rw[y]), rw[y]));
    alignas(16) T value[16 / sizeof(T)];
    StoreLanes(value, v, computed);
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    for (int32_t x = x0; x < x1; ++x)
      std::memcpy(out + static_cast<ptrdiff_t>(x) * pixelStep, value, static_cast<size_t>(computed) * sizeof(T));
  };

  for (int32_t y = 0; y < topRows; ++y) acrossRow(y, s);
  for (int32_t y = topRows; y < height - bottomRows; ++y) {
    if (leftCols > 0) downColumns(y, 0, leftCols, 0);
    if (rightCols > 0) downColumns(y, width - rightCols, width, lastCol);
  }
  const T* lastRow = s + static_cast<ptrdiff_t>(srcH - 1) * srcStep;
  for (int32_t y = height - bottomRows; y < height; ++y) acrossRow(y, lastRow);
}

}  // namespace

#define ZT_RWS_BORDER_LINEAR_Q14_MEMBERS(suffix, type)                                                                \
  ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPacked##suffix##_T3to5) {                                         \
    BorderLinearQ14<type>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets,           \
                          rowWeights, columnWeights, topRows, bottomRows, leftCols, rightCols, pixelStride, channels, \
                          false);                                                                                     \
  }                                                                                                                   \
  ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlane##suffix##_T3to5) {                                           \
    BorderLinearQ14<type>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets,           \
                          rowWeights, columnWeights, topRows, bottomRows, leftCols, rightCols, 1, 1, true);           \
  }

ZT_RWS_BORDER_LINEAR_Q14_MEMBERS(U8, uint8_t)
ZT_RWS_BORDER_LINEAR_Q14_MEMBERS(U16, uint16_t)
ZT_RWS_BORDER_LINEAR_Q14_MEMBERS(S16, int16_t)
