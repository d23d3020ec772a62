// Half-precision conversion kernels of one vector tier: eight samples a
// step in 128-bit vectors, lane masks for NaN, infinity and sign, no
// tables. They run under the caller's rounding and flush settings and never
// touch MXCSR.
#include <emmintrin.h>

#include "primitives/audio/tier_names.h"
#include "primitives/audio/float_to_int_kernels.h"
#include "primitives/audio/sample_access.h"

#define TIER_NS ZT_T(audio_half_float)

namespace TIER_NS {
namespace {

inline __m128i Splat(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Four codes, zero-extended in 32-bit lanes, to their exact values times
// 2^-s as single precision (every lane normal or zero: subnormal codes are
// decoded as m x 2^-24, and the factor is clamped to 2^-40 .. 2^40, which
// leaves every result's rounding as the exact value's), converted toward
// zero (mode 0) or under the current rounding control, NaN 0, infinities
// and overflows saturated.
inline __m128i HalfToS16Lanes(__m128i code, int32_t mode, __m128 factor) {
  const __m128i magnitude = _mm_and_si128(code, Splat(0x7FFF));
  const __m128i isNan = _mm_cmpgt_epi32(magnitude, Splat(0x7C00));
  const __m128i isInf = _mm_cmpeq_epi32(magnitude, Splat(0x7C00));
  const __m128i negative = _mm_cmpgt_epi32(_mm_and_si128(code, Splat(0x8000)), _mm_setzero_si128());
  const __m128i isSubnormal = _mm_cmpeq_epi32(_mm_and_si128(code, Splat(0x7C00)), _mm_setzero_si128());
  __m128 normal = _mm_castsi128_ps(_mm_add_epi32(_mm_slli_epi32(magnitude, 13), Splat(0x38000000)));
  __m128 subnormal = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(code, Splat(0x3FF))), _mm_set1_ps(0x1p-24f));
  __m128 v = _mm_castsi128_ps(Select(isSubnormal, _mm_castps_si128(subnormal), _mm_castps_si128(normal)));
  v = _mm_mul_ps(v, factor);
  v = _mm_or_ps(v, _mm_castsi128_ps(_mm_and_si128(negative, Splat(0x80000000u))));
  __m128i t = mode == 0 ? _mm_cvttps_epi32(v) : _mm_cvtps_epi32(v);
  t = _mm_xor_si128(t, _mm_cmpgt_epi32(_mm_castps_si128(v), Splat(0x4EFFFFFF)));
  t = Select(isInf, Select(negative, Splat(0xFFFF8000u), Splat(0x7FFF)), t);
  return _mm_andnot_si128(isNan, t);
}

// Sign at bit 31, exponent and mantissa shifted into bits 27 to 13; an
// all-ones exponent becomes the single-precision one; the multiply by
// 2^112 rebiases normals, scales subnormals exactly and quiets a signalling
// NaN.
inline __m128 HalfToF32Lanes(__m128i code) {
  __m128i bits = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(code, Splat(0x8000)), 16),
                              _mm_slli_epi32(_mm_and_si128(code, Splat(0x7FFF)), 13));
  __m128i special = _mm_cmpeq_epi32(_mm_and_si128(code, Splat(0x7C00)), Splat(0x7C00));
  bits = _mm_or_si128(bits, _mm_and_si128(special, Splat(0x7F800000u)));
  return _mm_mul_ps(_mm_castsi128_ps(bits), _mm_castsi128_ps(Splat(0x77800000u)));
}

// Sign-extended samples: the magnitude converted exactly, rounded at the 13
// bits to be dropped (modes other than 0), rebiased by subtracting 0x3800
// from the upper half with unsigned saturation, shifted, the sign ORed in.
inline __m128i S16ToHalfLanes(__m128i x, int32_t mode) {
  const __m128i sign = _mm_srai_epi32(x, 31);
  __m128i bits = _mm_castps_si128(_mm_cvtepi32_ps(_mm_sub_epi32(_mm_xor_si128(x, sign), sign)));
  if (mode != 0) {
    bits = _mm_add_epi32(bits, _mm_add_epi32(Splat(0xFFF), _mm_and_si128(_mm_srli_epi32(bits, 13), Splat(1))));
  }
  __m128i upper = _mm_srli_epi32(bits, 16);
  upper = _mm_and_si128(_mm_cmpgt_epi32(upper, Splat(0x3800)), _mm_sub_epi32(upper, Splat(0x3800)));
  bits = _mm_or_si128(_mm_slli_epi32(upper, 16), _mm_and_si128(bits, Splat(0xFFFF)));
  return _mm_or_si128(_mm_srli_epi32(bits, 13), _mm_and_si128(sign, Splat(0xFFFF8000u)));
}

// The magnitude clamped (MINPS returns its second operand, the value, for a
// NaN), multiplied by 2^-112 under the current rounding control, then
// rounded at bit 13 with signed saturation (modes other than 0) or
// truncated to 15 bits (mode 0), the sign ORed in.
inline __m128i F32ToHalfLanes(__m128 x, int32_t mode) {
  const __m128i xb = _mm_castps_si128(x);
  // The sign as 0xFFFF8000, so that the signed 16-bit pack keeps the code.
  const __m128i sign = _mm_and_si128(_mm_srai_epi32(xb, 31), Splat(0xFFFF8000u));
  const __m128 a = _mm_castsi128_ps(_mm_and_si128(xb, Splat(0x7FFFFFFF)));
  __m128 bound = _mm_set1_ps(65536.0f);
  if (mode == 0) {
    __m128i special = _mm_cmpeq_epi32(_mm_and_si128(xb, Splat(0x7F800000u)), Splat(0x7F800000u));
    bound = _mm_castsi128_ps(Select(special, _mm_castps_si128(bound), Splat(0x477FFFFFu)));
  }
  __m128i p = _mm_castps_si128(_mm_mul_ps(_mm_min_ps(bound, a), _mm_castsi128_ps(Splat(0x07800000u))));
  __m128i h;
  if (mode != 0) {
    p = _mm_add_epi32(p, _mm_add_epi32(Splat(0xFFF), _mm_and_si128(_mm_srli_epi32(p, 13), Splat(1))));
    h = _mm_srli_epi32(p, 13);
    h = Select(_mm_cmpgt_epi32(h, Splat(0x7FFF)), Splat(0x7FFF), h);  // the pack's saturation
  } else {
    h = _mm_and_si128(_mm_srli_epi32(p, 13), Splat(0x7FFF));
  }
  return _mm_or_si128(h, sign);
}

// Eight samples a step as two groups of four lanes, single samples in lane
// 0 before the step's alignment and after the last step.
template <typename Lanes>
inline void Run8(int32_t length, Lanes lanes) {
  ptrdiff_t i = 0;
  for (; i + 8 <= length; i += 8) {
    lanes(i, 4);
    lanes(i + 4, 4);
  }
  for (; i < length; ++i) lanes(i, 1);
}

inline __m128i LoadCodes(const uint16_t* src, ptrdiff_t i, int k) {
  if (k == 1) return _mm_cvtsi32_si128(LoadAt<uint16_t>(src, i));
  return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)), _mm_setzero_si128());
}

template <typename T>
inline void Store16(T* dst, ptrdiff_t i, __m128i lanes, int k) {
  __m128i packed = _mm_packs_epi32(lanes, lanes);
  if (k == 1) {
    StoreAt<T>(dst, i, T(_mm_cvtsi128_si32(packed)));
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), packed);
  }
}

}  // namespace
}  // namespace TIER_NS

void ZT_T(ConvertF16ToS16ScaledTruncOrEvenKernel)(const uint16_t* src, int16_t* dst, int32_t length, int32_t mode,
                                                  int32_t scaleFactor) {
  const int32_t k = scaleFactor > 40 ? 40 : (scaleFactor < -40 ? -40 : scaleFactor);
  const __m128 factor = _mm_set1_ps(FloatFromBits(uint32_t(127 - k) << 23));
  TIER_NS::Run8(length, [&](ptrdiff_t i, int n) {
    TIER_NS::Store16(dst, i, TIER_NS::HalfToS16Lanes(TIER_NS::LoadCodes(src, i, n), mode, factor), n);
  });
}

void ZT_T(ConvertF16ToF32Kernel)(const uint16_t* src, float* dst, int32_t length) {
  TIER_NS::Run8(length, [&](ptrdiff_t i, int n) {
    __m128 v = TIER_NS::HalfToF32Lanes(TIER_NS::LoadCodes(src, i, n));
    if (n == 1) {
      StoreAt<float>(dst, i, _mm_cvtss_f32(v));
    } else {
      _mm_storeu_ps(dst + i, v);
    }
  });
}

void ZT_T(ConvertS16ToF16TruncOrEvenKernel)(const int16_t* src, uint16_t* dst, int32_t length, int32_t mode) {
  TIER_NS::Run8(length, [&](ptrdiff_t i, int n) {
    __m128i x = n == 1 ? _mm_cvtsi32_si128(LoadAt<int16_t>(src, i))
                       : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
    if (n != 1) x = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    TIER_NS::Store16(dst, i, TIER_NS::S16ToHalfLanes(x, mode), n);
  });
}

void ZT_T(ConvertF32ToF16TruncOrEvenKernel)(const float* src, uint16_t* dst, int32_t length, int32_t mode) {
  TIER_NS::Run8(length, [&](ptrdiff_t i, int n) {
    __m128 x = n == 1 ? _mm_set_ss(LoadAt<float>(src, i)) : _mm_loadu_ps(src + i);
    TIER_NS::Store16(dst, i, TIER_NS::F32ToHalfLanes(x, mode), n);
  });
}

#undef TIER_NS
