// Row sums of the area-average kernels, tier 4 (tier 5 runs them under
// second names).
// The 8-bit and signed 16-bit members widen with SSE4.1 (pmovzxbd,
// pmovsxwd); the unsigned 16-bit and float members are the earlier tiers'
// SSE2 body built again here. Sums are added into the sum row, each group
// of columns held in registers across all rows and stored once.
#include <smmintrin.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "primitives/tiers/resize/resize_with_shift_t4.h"

// The shared SSE2 body, kept apart so that only its U16 and F32 members are
// bound to tier 4's names below.
namespace rows_sse2 {
#define ZT_RWS_TIER 4
#include "primitives/tiers/resize/row_sums.inl"
}  // namespace rows_sse2

namespace {

template <typename T>
struct Widen;

template <>
struct Widen<uint8_t> {
  using Sum = uint32_t;
  static __m128i Load(const uint8_t* p) {
    int32_t word;
    std::memcpy(&word, p, 4);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(word));
  }
  static Sum Scalar(const uint8_t* p) { return *p; }
};

template <>
struct Widen<int16_t> {
  using Sum = int32_t;
  static __m128i Load(const uint8_t* p) {
    return _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  static Sum Scalar(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
};

template <typename Sum>
__m128i LoadSums(const Sum* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

template <typename Sum>
void StoreSums(Sum* p, __m128i v, bool three) {
  if (!three) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    return;
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  const int32_t third = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
  std::memcpy(p + 2, &third, 4);
}

// N runs of four samples, run n `runStep` samples after run n - 1; with
// `three`, each run's fourth sum is dropped and its element kept.
template <typename T, int N>
void SumGroup(const uint8_t* src, int32_t srcStep, int32_t rows, typename Widen<T>::Sum* sums, ptrdiff_t runStep,
              bool three) {
  __m128i acc[N];
  for (int n = 0; n < N; ++n) acc[n] = LoadSums(sums + n * runStep);
  const uint8_t* row = src;
  for (int32_t r = 0; r < rows; ++r, row += srcStep)
    for (int n = 0; n < N; ++n)
      acc[n] = _mm_add_epi32(acc[n], Widen<T>::Load(row + n * runStep * static_cast<ptrdiff_t>(sizeof(T))));
  for (int n = 0; n < N; ++n) StoreSums(sums + n * runStep, acc[n], three);
}

// `used` consecutive samples from element k, one at a time, modulo 2^32.
template <typename T>
void SumScalar(const uint8_t* src, int32_t srcStep, int32_t rows, typename Widen<T>::Sum* sums, ptrdiff_t k,
               int32_t used) {
  using Sum = typename Widen<T>::Sum;
  for (int32_t c = 0; c < used; ++c) {
    uint32_t s = static_cast<uint32_t>(sums[k + c]);
    const uint8_t* row = src + (k + c) * static_cast<ptrdiff_t>(sizeof(T));
    for (int32_t r = 0; r < rows; ++r, row += srcStep) s += static_cast<uint32_t>(Widen<T>::Scalar(row));
    sums[k + c] = static_cast<Sum>(s);
  }
}

template <typename T>
void SumCh1(const void* src, int32_t srcStep, int32_t width, int32_t rows, typename Widen<T>::Sum* sums) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  int32_t x = 0;
  for (; x + 8 <= width; x += 8)
    SumGroup<T, 2>(s + static_cast<ptrdiff_t>(x) * sizeof(T), srcStep, rows, sums + x, 4, false);
  if (x < width) SumScalar<T>(s, srcStep, rows, sums, x, width - x);
}

template <typename T>
void SumCh4(const void* src, int32_t srcStep, int32_t width, int32_t rows, typename Widen<T>::Sum* sums) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  int32_t x = 0;
  for (; x + 2 <= width; x += 2)
    SumGroup<T, 2>(s + static_cast<ptrdiff_t>(x) * 4 * sizeof(T), srcStep, rows, sums + 4 * x, 4, false);
  if (x < width) SumGroup<T, 1>(s + static_cast<ptrdiff_t>(x) * 4 * sizeof(T), srcStep, rows, sums + 4 * x, 4, false);
}

template <typename T>
void SumCh3(const void* src, int32_t srcStep, int32_t width, int32_t rows, typename Widen<T>::Sum* sums,
            int32_t pixelStride) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  int32_t x = 0;
  if (pixelStride == 4) {
    // A run per pixel: its four samples read, three of them stored.
    for (; x + 2 <= width; x += 2)
      SumGroup<T, 2>(s + static_cast<ptrdiff_t>(x) * 4 * sizeof(T), srcStep, rows, sums + 4 * x, 4, true);
    if (x < width) SumGroup<T, 1>(s + static_cast<ptrdiff_t>(x) * 4 * sizeof(T), srcStep, rows, sums + 4 * x, 4, true);
    return;
  }
  // Four packed pixels are twelve contiguous samples; a last pixel is read
  // sample by sample, nothing after it.
  for (; x + 4 <= width; x += 4)
    SumGroup<T, 3>(s + static_cast<ptrdiff_t>(x) * 3 * sizeof(T), srcStep, rows, sums + 3 * x, 4, false);
  for (; x < width; ++x) SumScalar<T>(s, srcStep, rows, sums, static_cast<ptrdiff_t>(x) * 3, 3);
}

}  // namespace

#define ZT_T4_WIDENING_MEMBERS(Type, T, Sum)                                                             \
  void SumRows##Type##Ch1_T4(const void* src, int32_t srcStep, int32_t width, int32_t rows, Sum* sums) { \
    SumCh1<T>(src, srcStep, width, rows, sums);                                                          \
  }                                                                                                      \
  void SumRows##Type##Ch4_T4(const void* src, int32_t srcStep, int32_t width, int32_t rows, Sum* sums) { \
    SumCh4<T>(src, srcStep, width, rows, sums);                                                          \
  }                                                                                                      \
  void SumRows##Type##Ch3_T4(const void* src, int32_t srcStep, int32_t width, int32_t rows, Sum* sums,   \
                             int32_t pixelStride) {                                                      \
    SumCh3<T>(src, srcStep, width, rows, sums, pixelStride);                                             \
  }

#define ZT_T4_SHARED_MEMBERS(Type, Sum)                                                                  \
  void SumRows##Type##Ch1_T4(const void* src, int32_t srcStep, int32_t width, int32_t rows, Sum* sums) { \
    rows_sse2::SumRows##Type##Ch1_T4(src, srcStep, width, rows, sums);                                   \
  }                                                                                                      \
  void SumRows##Type##Ch4_T4(const void* src, int32_t srcStep, int32_t width, int32_t rows, Sum* sums) { \
    rows_sse2::SumRows##Type##Ch4_T4(src, srcStep, width, rows, sums);                                   \
  }                                                                                                      \
  void SumRows##Type##Ch3_T4(const void* src, int32_t srcStep, int32_t width, int32_t rows, Sum* sums,   \
                             int32_t pixelStride) {                                                      \
    rows_sse2::SumRows##Type##Ch3_T4(src, srcStep, width, rows, sums, pixelStride);                      \
  }

ZT_T4_WIDENING_MEMBERS(U8, uint8_t, uint32_t)
ZT_T4_WIDENING_MEMBERS(S16, int16_t, int32_t)
ZT_T4_SHARED_MEMBERS(U16, uint32_t)
ZT_T4_SHARED_MEMBERS(F32, float)
