// Integer-to-float kernels and entries of one vector tier, with the
// conversion kernels every vector tier carries without an entry.
#include <emmintrin.h>
#if ZT_AUDIO_TIER >= 3
#include <tmmintrin.h>
#endif

#include "primitives/audio/tier_names.h"
#include "primitives/audio/int_to_float_kernels.h"
#include "primitives/audio/signal_group.h"

#define TIER_NS ZT_T(audio_int_to_float)

namespace TIER_NS {
namespace {

inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }
inline bool Aligned4(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

inline __m128i WidenS16Low(__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); }

// S16 to F32, optionally scaled: single samples until dst is 16-byte aligned
// (a dst that is not 4-byte aligned never gets there), then 8 a step with
// two 8-byte source loads and two aligned stores, then the tail.
template <bool kScaled>
inline void S16ToF32(const int16_t* src, float* dst, int32_t count, float m) {
  const __m128 vm = _mm_set1_ps(m);
  auto one = [&](ptrdiff_t i) {
    float v = float(LoadAt<int16_t>(src, i));
    StoreAt<float>(dst, i, kScaled ? v * m : v);
  };
  ptrdiff_t i = 0;
  for (; i < count && !Aligned16(dst + i); ++i) one(i);
  for (; i + 8 <= count; i += 8) {
    for (int k = 0; k < 8; k += 4) {
      __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i + k));
      __m128 f = _mm_cvtepi32_ps(WidenS16Low(v));
      _mm_store_ps(dst + i + k, kScaled ? _mm_mul_ps(f, vm) : f);
    }
  }
  for (; i < count; ++i) one(i);
}

// S32 to F32 as the ascending element-by-element loop gives it, also for
// overlapping or coinciding arrays: those, and short runs, stay scalar.
template <int kBlock>
inline void S32ToF32(const int32_t* src, float* dst, int32_t length, bool scaled, float m) {
  auto one = [&](ptrdiff_t i) {
    float v = float(LoadAt<int32_t>(src, i));
    StoreAt<float>(dst, i, scaled ? v * m : v);
  };
  intptr_t distance = reinterpret_cast<intptr_t>(dst) - reinterpret_cast<intptr_t>(src);
  intptr_t bytes = intptr_t(length) * 4;
  ptrdiff_t i = 0;
  if (length > 6 && (distance > bytes || distance < -bytes) && Aligned4(dst)) {
    ptrdiff_t h = Aligned16(dst) ? 0 : (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) / 4;
    if (length >= h + kBlock) {
      for (; i < h; ++i) one(i);
      const __m128 vm = _mm_set1_ps(m);
      for (; i + kBlock <= length; i += kBlock) {
        for (int k = 0; k < kBlock; k += 4) {
          __m128 f = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + k)));
          _mm_store_ps(dst + i + k, scaled ? _mm_mul_ps(f, vm) : f);
        }
      }
    }
  }
  for (; i < length; ++i) one(i);
}

inline PrimitiveStatus S32ToF32Entry(const int32_t* src, float* dst, int32_t length, int32_t scaleFactor,
                                     bool blocksOf8) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  bool scaled = scaleFactor != 0;
  float m = scaled ? ScaleMultiplierF32(ClampS32ToF32Scale(scaleFactor)) : 1.0f;
  if (blocksOf8) {
    S32ToF32<8>(src, dst, length, scaled, m);
  } else {
    S32ToF32<4>(src, dst, length, scaled, m);
  }
  return StatusOk;
}

// Scheme A of the further kernels: the head brings dst to 16 bytes, blocks
// of 4, a halving tail; the value of every element is `convert`.
template <typename S, typename D, typename Convert, typename Block>
inline void SchemeA(const S* src, D* dst, int32_t count, Convert convert, Block block) {
  ptrdiff_t i = 0;
  for (; i < count && !Aligned16(dst + i); ++i) StoreAt<D>(dst, i, convert(LoadAt<S>(src, i)));
  for (; i + 4 <= count; i += 4) block(src + i, dst + i);
  for (; i < count; ++i) StoreAt<D>(dst, i, convert(LoadAt<S>(src, i)));
}

}  // namespace
}  // namespace TIER_NS

void ZT_T(ConvertS16ToF32ScaledKernel)(const int16_t* src, float* dst, int32_t count, const float* multiplier) {
  TIER_NS::S16ToF32<true>(src, dst, count, *multiplier);
}

void ZT_T(ConvertS16ToF32Kernel)(const int16_t* src, float* dst, int32_t count) {
  TIER_NS::S16ToF32<false>(src, dst, count, 1.0f);
}

PrimitiveStatus ZT_T(ConvertS16ToF32Scaled)(const int16_t* src, float* dst, int32_t length, int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  if (scaleFactor == 0) {
    ZT_T(ConvertS16ToF32Kernel)(src, dst, length);
  } else {
    const float m = ScaleMultiplierF32(ClampS16ToF32Scale(scaleFactor));
    ZT_T(ConvertS16ToF32ScaledKernel)(src, dst, length, &m);
  }
  return StatusOk;
}

#if ZT_AUDIO_TIER == 1
PrimitiveStatus ConvertS32ToF32Scaled_T1(const int32_t* src, float* dst, int32_t length, int32_t scaleFactor) {
  return TIER_NS::S32ToF32Entry(src, dst, length, scaleFactor, false);
}
#elif ZT_AUDIO_TIER == 2
PrimitiveStatus ConvertS32ToF32Scaled_T2(const int32_t* src, float* dst, int32_t length, int32_t scaleFactor) {
  return TIER_NS::S32ToF32Entry(src, dst, length, scaleFactor, true);
}
#elif ZT_AUDIO_TIER == 3
// One variant serves tiers 3, 4 and 5; it needs nothing beyond SSE2.
PrimitiveStatus ConvertS32ToF32Scaled_T3to5(const int32_t* src, float* dst, int32_t length, int32_t scaleFactor) {
  return TIER_NS::S32ToF32Entry(src, dst, length, scaleFactor, true);
}
#endif

void ZT_T(ConvertS8ToF32Kernel)(const int8_t* src, float* dst, int32_t count) {
  TIER_NS::SchemeA(
      src, dst, count, [](int8_t v) { return float(v); },
      [](const int8_t* s, float* d) {
        __m128i v = _mm_cvtsi32_si128(LoadAt<int32_t>(s, 0));
#if ZT_AUDIO_TIER >= 3
        // Each byte into all four bytes of its lane, then an arithmetic shift.
        v = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3));
#else
        v = _mm_unpacklo_epi8(v, v);
        v = _mm_unpacklo_epi16(v, v);
#endif
        _mm_store_ps(d, _mm_cvtepi32_ps(_mm_srai_epi32(v, 24)));
      });
}

void ZT_T(ConvertU8ToF32Kernel)(const uint8_t* src, float* dst, int32_t count) {
  TIER_NS::SchemeA(
      src, dst, count, [](uint8_t v) { return float(v); },
      [](const uint8_t* s, float* d) {
        __m128i z = _mm_setzero_si128();
        __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(LoadAt<int32_t>(s, 0)), z), z);
        _mm_store_ps(d, _mm_cvtepi32_ps(v));
      });
}

void ZT_T(ConvertS16ToF32AnyAlignKernel)(const int16_t* src, float* dst, int32_t count) {
  TIER_NS::SchemeA(
      src, dst, count, [](int16_t v) { return float(v); },
      [](const int16_t* s, float* d) {
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_ps(d, _mm_cvtepi32_ps(TIER_NS::WidenS16Low(v)));
      });
}

void ZT_T(ConvertU16ToF32Kernel)(const uint16_t* src, float* dst, int32_t count) {
  TIER_NS::SchemeA(
      src, dst, count, [](uint16_t v) { return float(v); },
      [](const uint16_t* s, float* d) {
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_ps(d, _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128())));
      });
}

void ZT_T(ConvertS32ToF32Kernel)(const int32_t* src, float* dst, int32_t count) {
  TIER_NS::SchemeA(
      src, dst, count, [](int32_t v) { return float(v); },
      [](const int32_t* s, float* d) {
        _mm_storeu_ps(d, _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
      });
}

void ZT_T(ConvertS32ToF64Kernel)(const int32_t* src, double* dst, int32_t count) {
  for (ptrdiff_t i = 0; i < count; ++i) StoreAt<double>(dst, i, double(LoadAt<int32_t>(src, i)));
}

void ZT_T(ConvertS64ToS32ScaledKernel)(const int64_t* src, int32_t* dst, int32_t count, int32_t shift) {
  // Halves away from zero: x + 2^(shift-1) - 1, one more for x >= 0, then
  // an arithmetic shift; formed in wrapping 64-bit lanes as the vector code
  // forms it.
  const uint64_t h = (uint64_t(1) << (shift - 1)) - 1;
  for (ptrdiff_t i = 0; i < count; ++i) {
    int64_t x = LoadAt<int64_t>(src, i);
    int64_t r = int64_t(uint64_t(x) + h + (x >= 0 ? 1 : 0)) >> shift;
    StoreAt<int32_t>(dst, i, Saturate32(r));
  }
}

void ZT_T(ConvertF32ToF64Kernel)(const float* src, double* dst, int32_t count) {
  ptrdiff_t i = 0;
  for (; i + 2 <= count; i += 2) {
    __m128 v = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)));
    _mm_storeu_pd(dst + i, _mm_cvtps_pd(v));
  }
  for (; i < count; ++i) StoreAt<double>(dst, i, double(LoadAt<float>(src, i)));
}

void ZT_T(ConvertF64ToF32Kernel)(const double* src, float* dst, int32_t count) {
  // Clamped first (a NaN becomes the positive bound: MINSD returns its
  // second operand), so every result is finite.
  const __m128d hi = _mm_set1_pd(3.402823466e38), lo = _mm_set1_pd(-3.402823466e38);
  for (ptrdiff_t i = 0; i < count; ++i) {
    __m128d v = _mm_max_sd(_mm_min_sd(_mm_set_sd(LoadAt<double>(src, i)), hi), lo);
    StoreAt<float>(dst, i, _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), v)));
  }
}

void ZT_T(ConvertS16ToF64ScaledKernel)(const int16_t* src, double* dst, int32_t count, const double* multiplier) {
  const double m = *multiplier;
  for (ptrdiff_t i = 0; i < count; ++i) StoreAt<double>(dst, i, double(LoadAt<int16_t>(src, i)) * m);
}

void ZT_T(ConvertS16ToF64Kernel)(const int16_t* src, double* dst, int32_t count) {
  for (ptrdiff_t i = 0; i < count; ++i) StoreAt<double>(dst, i, double(LoadAt<int16_t>(src, i)));
}

#undef TIER_NS
