// Row sums of the area-average kernels for one tier (ZT_RWS_TIER), SSE2:
// `rows` source rows added into the sum row, a group of columns at a time
// with its sums held in registers across all rows and stored once. Integer
// samples widen per row and wrap modulo 2^32; float sums round after every
// addition, starting from what the row holds, except the last width mod 16
// columns of the one-channel float summer, which add in double and round once.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "primitives/tiers/resize/resize_with_shift_tiers.h"

namespace {

template <typename T>
struct Lanes;

// Four samples widened to 32-bit lanes, the sums as 32-bit integers.
template <>
struct Lanes<uint8_t> {
  using V = __m128i;
  using Sum = uint32_t;
  static V Load(const uint8_t* p) {
    int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
  }
  static V Add(V a, V b) { return _mm_add_epi32(a, b); }
  static V LoadSum(const Sum* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void StoreSum(Sum* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static void StoreThree(Sum* p, V v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    const int32_t third = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
    std::memcpy(p + 2, &third, 4);
  }
};

template <>
struct Lanes<uint16_t> : Lanes<uint8_t> {
  static V Load(const uint8_t* p) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
};

template <>
struct Lanes<int16_t> {
  using V = __m128i;
  using Sum = int32_t;
  static V Load(const uint8_t* p) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
  }
  static V Add(V a, V b) { return _mm_add_epi32(a, b); }
  static V LoadSum(const Sum* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void StoreSum(Sum* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static void StoreThree(Sum* p, V v) { Lanes<uint8_t>::StoreThree(reinterpret_cast<uint32_t*>(p), v); }
};

template <>
struct Lanes<float> {
  using V = __m128;
  using Sum = float;
  static V Load(const uint8_t* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V LoadSum(const Sum* p) { return _mm_loadu_ps(p); }
  static void StoreSum(Sum* p, V v) { _mm_storeu_ps(p, v); }
  static void StoreThree(Sum* p, V v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
  }
};

// N runs of four samples: run n starts `runStep` samples after run n - 1
// (4 contiguous; the pixel stride for one pixel a run). `three`: a run's
// fourth sum is not a sum of this layout and keeps its value.
template <typename T, int N>
void SumGroup(const uint8_t* src, int32_t srcStep, int32_t rows, typename Lanes<T>::Sum* sums, ptrdiff_t runStep,
              bool three) {
  using L = Lanes<T>;
  typename L::V acc[N];
  for (int n = 0; n < N; ++n) acc[n] = L::LoadSum(sums + n * runStep);
  const uint8_t* row = src;
  for (int32_t r = 0; r < rows; ++r, row += srcStep)
    for (int n = 0; n < N; ++n) acc[n] = L::Add(acc[n], L::Load(row + n * runStep * static_cast<ptrdiff_t>(sizeof(T))));
  for (int n = 0; n < N; ++n) {
    if (three)
      L::StoreThree(sums + n * runStep, acc[n]);
    else
      L::StoreSum(sums + n * runStep, acc[n]);
  }
}

template <typename T>
T LoadSample(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One sample of `used` at element k, in the sums' own arithmetic.
template <typename T>
void SumScalar(const uint8_t* src, int32_t srcStep, int32_t rows, typename Lanes<T>::Sum* sums, ptrdiff_t k,
               int32_t used) {
  for (int32_t c = 0; c < used; ++c) {
    typename Lanes<T>::Sum s = sums[k + c];
    const uint8_t* row = src + (k + c) * static_cast<ptrdiff_t>(sizeof(T));
    for (int32_t r = 0; r < rows; ++r, row += srcStep) {
      if constexpr (std::is_same_v<T, float>)
        s = s + LoadSample<float>(row);
      else
        s = static_cast<typename Lanes<T>::Sum>(static_cast<uint32_t>(s) +
                                                static_cast<uint32_t>(static_cast<int32_t>(LoadSample<T>(row))));
    }
    sums[k + c] = s;
  }
}

template <typename T>
constexpr int GroupRuns() {
  return std::is_same_v<T, float> ? 4 : 2;
}

template <typename T>
void SumCh1(const void* src, int32_t srcStep, int32_t width, int32_t rows, typename Lanes<T>::Sum* sums) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  constexpr int runs = GroupRuns<T>();
  int32_t x = 0;
  for (; x + 4 * runs <= width; x += 4 * runs)
    SumGroup<T, runs>(s + static_cast<ptrdiff_t>(x) * sizeof(T), srcStep, rows, sums + x, 4, false);
  for (; x < width; ++x) {
    if constexpr (std::is_same_v<T, float>) {
      double acc = sums[x];
      const uint8_t* row = s + static_cast<ptrdiff_t>(x) * 4;
      for (int32_t r = 0; r < rows; ++r, row += srcStep) acc += LoadSample<float>(row);
      sums[x] = static_cast<float>(acc);
    } else {
      SumScalar<T>(s, srcStep, rows, sums, x, 1);
    }
  }
}

template <typename T>
void SumCh4(const void* src, int32_t srcStep, int32_t width, int32_t rows, typename Lanes<T>::Sum* sums) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  constexpr int runs = GroupRuns<T>();
  int32_t x = 0;
  for (; x + runs <= width; x += runs)
    SumGroup<T, runs>(s + static_cast<ptrdiff_t>(x) * 4 * sizeof(T), srcStep, rows, sums + 4 * x, 4, false);
  for (; x < width; ++x)
    SumGroup<T, 1>(s + static_cast<ptrdiff_t>(x) * 4 * sizeof(T), srcStep, rows, sums + 4 * x, 4, false);
}

template <typename T>
void SumCh3(const void* src, int32_t srcStep, int32_t width, int32_t rows, typename Lanes<T>::Sum* sums,
            int32_t pixelStride) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  int32_t x = 0;
  if (pixelStride == 4) {
    // A run per pixel: its four samples read, three of them summed.
    constexpr int runs = std::is_same_v<T, float> ? 4 : 2;
    for (; x + runs <= width; x += runs)
      SumGroup<T, runs>(s + static_cast<ptrdiff_t>(x) * 4 * sizeof(T), srcStep, rows, sums + 4 * x, 4, true);
    for (; x < width; ++x)
      SumGroup<T, 1>(s + static_cast<ptrdiff_t>(x) * 4 * sizeof(T), srcStep, rows, sums + 4 * x, 4, true);
    return;
  }
  // Four packed pixels are twelve contiguous samples.
  for (; x + 4 <= width; x += 4)
    SumGroup<T, 3>(s + static_cast<ptrdiff_t>(x) * 3 * sizeof(T), srcStep, rows, sums + 3 * x, 4, false);
  for (; x < width; ++x) SumScalar<T>(s, srcStep, rows, sums, static_cast<ptrdiff_t>(x) * 3, 3);
}

}  // namespace

#define ZT_RWS_ROW_SUM_MEMBERS(Type, T, Sum)                                                                    \
  void ZT_RWS_T(SumRows##Type##Ch1)(const void* src, int32_t srcStep, int32_t width, int32_t rows, Sum* sums) { \
    SumCh1<T>(src, srcStep, width, rows, sums);                                                                 \
  }                                                                                                             \
  void ZT_RWS_T(SumRows##Type##Ch4)(const void* src, int32_t srcStep, int32_t width, int32_t rows, Sum* sums) { \
    SumCh4<T>(src, srcStep, width, rows, sums);                                                                 \
  }                                                                                                             \
  void ZT_RWS_T(SumRows##Type##Ch3)(const void* src, int32_t srcStep, int32_t width, int32_t rows, Sum* sums,   \
                                    int32_t pixelStride) {                                                      \
    SumCh3<T>(src, srcStep, width, rows, sums, pixelStride);                                                    \
  }

ZT_RWS_ROW_SUM_MEMBERS(U8, uint8_t, uint32_t)
ZT_RWS_ROW_SUM_MEMBERS(U16, uint16_t, uint32_t)
ZT_RWS_ROW_SUM_MEMBERS(S16, int16_t, int32_t)
ZT_RWS_ROW_SUM_MEMBERS(F32, float, float)
