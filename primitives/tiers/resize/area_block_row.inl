// The block pass of the whole-ratio area average for 16-bit and float
// samples, SSE2: four results a step from the sum row, each block's X
// column sums gathered into lanes. The arithmetic is the kernel's own:
// integer sums are exact in double (every column sum converts exactly and
// their totals stay below 2^53), float sums add in double from zero in
// column order, round to single precision, and are scaled in double; the
// roundings are the scalar store's. Internal linkage: every tier's build
// keeps its own copy.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "primitives/resize/resize_types.h"

namespace {

// Lanes of tap i for the four results from `o` on: one-channel rows take
// every X-th entry, four-channel ones the four entries of one column.
template <int X, int E>
__m128i BlockTapBits(const uint32_t* sums, int32_t o, int32_t i) {
  if constexpr (E == 4) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + (static_cast<ptrdiff_t>(o / 4) * X + i) * 4));
  } else {
    const uint32_t* p = sums + static_cast<ptrdiff_t>(o) * X + i;
    return _mm_setr_epi32(static_cast<int32_t>(p[0]), static_cast<int32_t>(p[X]), static_cast<int32_t>(p[2 * X]),
                          static_cast<int32_t>(p[3 * X]));
  }
}

// Unsigned 32-bit lanes to two double pairs, exactly.
inline void UnsignedToDouble(__m128i v, __m128d& lo, __m128d& hi) {
  const __m128i flipped = _mm_xor_si128(v, _mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
  const __m128d bias = _mm_set1_pd(2147483648.0);
  lo = _mm_add_pd(_mm_cvtepi32_pd(flipped), bias);
  hi = _mm_add_pd(_mm_cvtepi32_pd(_mm_srli_si128(flipped, 8)), bias);
}

// Sample type 1 (unsigned 16-bit), 2 (float) or 3 (signed 16-bit).
template <int X, int E, int Type>
int32_t AreaBlockRowOf(const void* sumRow, uint8_t* out, int32_t count, double areaScale) {
  const uint32_t* sums = static_cast<const uint32_t*>(sumRow);
  const int32_t n = count * E;
  const __m128d scale = _mm_set1_pd(areaScale);
  int32_t o = 0;
  for (; o + 4 <= n; o += 4) {
    __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
    for (int32_t i = 0; i < X; ++i) {
      const __m128i bits = BlockTapBits<X, E>(sums, o, i);
      __m128d a, b;
      if constexpr (Type == SampleTypeF32) {
        const __m128 f = _mm_castsi128_ps(bits);
        a = _mm_cvtps_pd(f);
        b = _mm_cvtps_pd(_mm_movehl_ps(f, f));
      } else if constexpr (Type == SampleTypeU16) {
        UnsignedToDouble(bits, a, b);
      } else {
        a = _mm_cvtepi32_pd(bits);
        b = _mm_cvtepi32_pd(_mm_srli_si128(bits, 8));
      }
      lo = _mm_add_pd(lo, a);
      hi = _mm_add_pd(hi, b);
    }
    if constexpr (Type == SampleTypeF32) {
      lo = _mm_mul_pd(_mm_cvtps_pd(_mm_cvtpd_ps(lo)), scale);
      hi = _mm_mul_pd(_mm_cvtps_pd(_mm_cvtpd_ps(hi)), scale);
      _mm_storeu_ps(reinterpret_cast<float*>(out) + o, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
    } else if constexpr (Type == SampleTypeU16) {
      // trunc(v + 0.5) held to 0..65535; a NaN gives 0, as the scalar
      // store's conversion does.
      const __m128d half = _mm_set1_pd(0.5), top = _mm_set1_pd(65535.0), zero = _mm_setzero_pd();
      auto round = [&](__m128d v) {
        return _mm_cvttpd_epi32(_mm_max_pd(_mm_min_pd(top, _mm_add_pd(_mm_mul_pd(v, scale), half)), zero));
      };
      const __m128i r = _mm_unpacklo_epi64(round(lo), round(hi));
      const __m128i bias = _mm_set1_epi32(32768);
      const __m128i packed =
          _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(r, bias), _mm_setzero_si128()), _mm_set1_epi16(-32768));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * static_cast<ptrdiff_t>(o)), packed);
    } else {
      // Halves away from zero; out of range and NaN convert to
      // 0x80000000 like the scalar truncation, then saturate.
      const __m128d half = _mm_set1_pd(0.5), zero = _mm_setzero_pd();
      auto round = [&](__m128d v) {
        const __m128d s = _mm_mul_pd(v, scale);
        const __m128d positive = _mm_cmpgt_pd(s, zero);
        const __m128d r =
            _mm_or_pd(_mm_and_pd(positive, _mm_add_pd(s, half)), _mm_andnot_pd(positive, _mm_sub_pd(s, half)));
        return _mm_cvttpd_epi32(r);
      };
      const __m128i r = _mm_unpacklo_epi64(round(lo), round(hi));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * static_cast<ptrdiff_t>(o)),
                       _mm_packs_epi32(r, _mm_setzero_si128()));
    }
  }
  return o / E;
}

template <int Type>
int32_t AreaBlockRowType(const void* sums, uint8_t* out, int32_t count, int32_t X, int32_t layout, double scale) {
  if (layout == 1) {
    switch (X) {
      case 2:
        return AreaBlockRowOf<2, 1, Type>(sums, out, count, scale);
      case 3:
        return AreaBlockRowOf<3, 1, Type>(sums, out, count, scale);
      case 4:
        return AreaBlockRowOf<4, 1, Type>(sums, out, count, scale);
      default:
        return 0;
    }
  }
  if (layout == 4) {
    switch (X) {
      case 2:
        return AreaBlockRowOf<2, 4, Type>(sums, out, count, scale);
      case 3:
        return AreaBlockRowOf<3, 4, Type>(sums, out, count, scale);
      case 4:
        return AreaBlockRowOf<4, 4, Type>(sums, out, count, scale);
      default:
        return 0;
    }
  }
  return 0;
}

[[maybe_unused]] int32_t AreaBlockRow(const void* sums, uint8_t* out, int32_t count, int32_t X, int32_t layout,
                                      int32_t sampleType, double areaScale) {
  switch (sampleType) {
    case SampleTypeU16:
      return AreaBlockRowType<SampleTypeU16>(sums, out, count, X, layout, areaScale);
    case SampleTypeF32:
      return AreaBlockRowType<SampleTypeF32>(sums, out, count, X, layout, areaScale);
    case SampleTypeS16:
      return AreaBlockRowType<SampleTypeS16>(sums, out, count, X, layout, areaScale);
    default:
      return 0;
  }
}

}  // namespace
