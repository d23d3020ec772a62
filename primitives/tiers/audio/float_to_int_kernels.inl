// Float-to-integer kernels and entries of one vector tier: the scale
// routine, the truncating/nearest-even family, the ties-away family, the
// unsigned and double-precision members, and the float to packed 24-bit
// packs. A tier source defines ZT_AUDIO_TIER and includes this file.
//
// Every kernel runs one lane function over 4-lane vectors and over single
// samples placed in lane 0, so the head, block and tail paths give the same
// value for every input.
#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "primitives/audio/tier_names.h"
#include "primitives/audio/float_to_int_kernels.h"
#include "primitives/audio/mxcsr_scope.h"
#include "primitives/audio/sample_access.h"
#include "primitives/audio/signal_group.h"

#define TIER_NS ZT_T(audio_float_to_int)

namespace TIER_NS {
namespace {

inline __m128 Splat(uint32_t bits) { return _mm_castsi128_ps(_mm_set1_epi32(int32_t(bits))); }

// Runs `lane` (4 floats in, 4 int32 out) over the source; `store` writes the
// first k results of a step at index i.
template <typename Lane, typename Store>
inline void RunF32(const float* src, int32_t length, Lane lane, Store store) {
  ptrdiff_t i = 0;
  for (; i + 4 <= length; i += 4) store(i, lane(_mm_loadu_ps(src + i)), 4);
  for (; i < length; ++i) store(i, lane(_mm_set_ss(LoadAt<float>(src, i))), 1);
}

template <typename Lane, typename Store>
inline void RunF64(const double* src, int32_t length, Lane lane, Store store) {
  ptrdiff_t i = 0;
  for (; i + 2 <= length; i += 2) store(i, lane(_mm_loadu_pd(src + i)), 2);
  for (; i < length; ++i) store(i, lane(_mm_set_sd(LoadAt<double>(src, i))), 1);
}

// A full step of four goes out through `Block` (the pack instructions on
// the whole vector); the single samples of the tail through `Narrow`, the
// same saturation one lane at a time. Both are template arguments: held as
// pointers in the closure they stayed out-of-line calls in every step.
template <auto Narrow, auto Block, typename T>
inline auto Storer(T* dst) {
  return [dst](ptrdiff_t i, __m128i v, int k) {
    if (k == 4) {
      Block(reinterpret_cast<uint8_t*>(dst) + i * ptrdiff_t(sizeof(T)), v);
      return;
    }
    alignas(16) int32_t r[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(r), v);
    for (int j = 0; j < k; ++j) StoreAt<T>(dst, i + j, T(Narrow(r[j])));
  };
}

// The pack instructions' signed and unsigned saturations.
inline int32_t PackS16(int32_t v) { return Saturate16(v); }
inline int32_t PackS8(int32_t v) { return int32_t(Clamp64(Saturate16(v), -128, 127)); }
inline int32_t PackU8(int32_t v) { return int32_t(Clamp64(Saturate16(v), 0, 255)); }
// Bias by -32768, signed 16-bit saturation, flip of bit 15: min(v, 65535),
// the indefinite value giving 65535.
inline int32_t PackU16(int32_t v) { return Saturate16(int32_t(uint32_t(v) - 32768u)) ^ 0x8000; }
inline int32_t PackS32(int32_t v) { return v; }

// The same four at once.
inline void Store4Bytes(uint8_t* p, __m128i v) {
  const int32_t w = _mm_cvtsi128_si32(v);
  std::memcpy(p, &w, 4);
}
inline void BlockS16(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(v, v)); }
inline void BlockS8(uint8_t* p, __m128i v) {
  const __m128i w = _mm_packs_epi32(v, v);
  Store4Bytes(p, _mm_packs_epi16(w, w));
}
inline void BlockU8(uint8_t* p, __m128i v) {
  const __m128i w = _mm_packs_epi32(v, v);
  Store4Bytes(p, _mm_packus_epi16(w, w));
}
inline void BlockU16(uint8_t* p, __m128i v) {
  const __m128i w = _mm_packs_epi32(_mm_sub_epi32(v, _mm_set1_epi32(32768)), _mm_setzero_si128());
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_xor_si128(w, _mm_set1_epi16(int16_t(0x8000))));
}
inline void BlockS32(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline bool IsNanF32(uint32_t bits) { return (bits & 0x7FFFFFFFu) > 0x7F800000u; }
inline bool IsNanF64(uint64_t bits) {
  uint32_t hi = uint32_t(bits >> 32) & 0x7FFFFFFFu, lo = uint32_t(bits);
  return hi > 0x7FF00000u || (hi == 0x7FF00000u && lo != 0);
}

// After the exit step: a set invalid flag (raised by the call or left set by
// the caller) sends the kernels with a NaN pass over the source again.
template <typename T>
inline void NanPassF32(const float* src, T* dst, int32_t length, uint32_t mxcsr) {
  if (!(mxcsr & kMxcsrInvalidFlag)) return;
  for (ptrdiff_t i = 0; i < length; ++i) {
    if (IsNanF32(LoadAt<uint32_t>(src, i))) StoreAt<T>(dst, i, T(0));
  }
}

inline void NanPassF64(const double* src, int32_t* dst, int32_t length, uint32_t mxcsr) {
  if (!(mxcsr & kMxcsrInvalidFlag)) return;
  for (ptrdiff_t i = 0; i < length; ++i) {
    if (IsNanF64(LoadAt<uint64_t>(src, i))) StoreAt<int32_t>(dst, i, 0);
  }
}

inline __m128 Scale(__m128 x, bool scaled, __m128 factor) { return scaled ? _mm_mul_ps(x, factor) : x; }

inline __m128i Convert(__m128 y, int32_t flag) { return flag ? _mm_cvtps_epi32(y) : _mm_cvttps_epi32(y); }

// Lanes above 0x4EFFFFFF read as signed integers (y >= 2^31, +infinity,
// NaNs with the sign clear) turn the indefinite 0x80000000 into 0x7FFFFFFF.
inline __m128i FixPositiveOverflow(__m128 y, __m128i t) {
  __m128i mask = _mm_cmpgt_epi32(_mm_castps_si128(y), _mm_set1_epi32(0x4EFFFFFF));
  return _mm_xor_si128(t, mask);
}

inline __m128 AddToMagnitude(__m128 y, __m128 bias) {
  const __m128 signMask = Splat(0x80000000u);
  __m128 s = _mm_and_ps(y, signMask);
  __m128 m = _mm_add_ps(_mm_xor_ps(y, s), bias);
  return _mm_xor_ps(m, s);
}

constexpr uint32_t kJustBelowHalf = 0x3EFFFFFFu;  // 0.49999997, the largest F32 below 0.5

}  // namespace
}  // namespace TIER_NS

__m128 ZT_T(MakeScaleVectorF32)(int32_t scaleFactor) {
  // 2^-s as the repeated halving or doubling would leave it under the
  // caller's MXCSR: exact and normal for -127..126, a subnormal from 127 to
  // 149 (0 under flush-to-zero), 0 from 150 on, +infinity from -128 down.
  // Formed exactly in double and rounded once to single precision under
  // the caller's rounding and flush settings; past +-200 nothing changes.
  int32_t s = scaleFactor > 200 ? 200 : (scaleFactor < -200 ? -200 : scaleFactor);
  __m128 v = _mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(std::ldexp(1.0, -s)));
  return _mm_shuffle_ps(v, v, 0);
}

void ZT_T(ConvertF32ToS16ScaledTruncOrEvenKernel)(const float* src, int16_t* dst, int32_t length, int32_t flag,
                                                  int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128 factor = scaled ? ZT_T(MakeScaleVectorF32)(scaleFactor) : _mm_setzero_ps();
  if (flag) csr.ForceNearest();
  const __m128 clamp = _mm_set1_ps(32767.0f);
  TIER_NS::RunF32(
      src, length,
      [&](__m128 x) { return TIER_NS::Convert(_mm_min_ps(TIER_NS::Scale(x, scaled, factor), clamp), flag); },
      TIER_NS::Storer<TIER_NS::PackS16, TIER_NS::BlockS16>(dst));
  TIER_NS::NanPassF32(src, dst, length, csr.Finish());
}

void ZT_T(ConvertF32ToS8ScaledTruncOrEvenKernel)(const float* src, int8_t* dst, int32_t length, int32_t flag,
                                                 int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128 factor = scaled ? ZT_T(MakeScaleVectorF32)(scaleFactor) : _mm_setzero_ps();
  if (flag) csr.ForceNearest();
  const __m128 clamp = _mm_set1_ps(127.0f);
  TIER_NS::RunF32(
      src, length,
      [&](__m128 x) { return TIER_NS::Convert(_mm_min_ps(TIER_NS::Scale(x, scaled, factor), clamp), flag); },
      TIER_NS::Storer<TIER_NS::PackS8, TIER_NS::BlockS8>(dst));
  TIER_NS::NanPassF32(src, dst, length, csr.Finish());
}

void ZT_T(ConvertF32ToS32ScaledTruncOrEvenKernel)(const float* src, int32_t* dst, int32_t length, int32_t flag,
                                                  int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128 factor = scaled ? ZT_T(MakeScaleVectorF32)(scaleFactor) : _mm_setzero_ps();
  if (flag) csr.ForceNearest();
  TIER_NS::RunF32(
      src, length,
      [&](__m128 x) {
        __m128 y = TIER_NS::Scale(x, scaled, factor);
        return TIER_NS::FixPositiveOverflow(y, TIER_NS::Convert(y, flag));
      },
      TIER_NS::Storer<TIER_NS::PackS32, TIER_NS::BlockS32>(dst));
  TIER_NS::NanPassF32(src, dst, length, csr.Finish());
}

void ZT_T(ConvertF32ToU16ScaledTruncOrEvenKernel)(const float* src, uint16_t* dst, int32_t length, int32_t flag,
                                                  int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128 factor = scaled ? ZT_T(MakeScaleVectorF32)(scaleFactor) : _mm_setzero_ps();
  if (flag) csr.ForceNearest();
  TIER_NS::RunF32(
      src, length,
      [&](__m128 x) {
        // MAXPS returns its second operand, 0.0, for NaN and -0.0 alike.
        return TIER_NS::Convert(_mm_max_ps(TIER_NS::Scale(x, scaled, factor), _mm_setzero_ps()), flag);
      },
      TIER_NS::Storer<TIER_NS::PackU16, TIER_NS::BlockU16>(dst));
  csr.Finish();
}

void ZT_T(ConvertF32ToU8ScaledTruncOrEvenKernel)(const float* src, uint8_t* dst, int32_t length, int32_t flag,
                                                 int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128 factor = scaled ? ZT_T(MakeScaleVectorF32)(scaleFactor) : _mm_setzero_ps();
  if (flag) csr.ForceNearest();
  const __m128 clamp = _mm_set1_ps(255.0f);
  TIER_NS::RunF32(
      src, length,
      [&](__m128 x) { return TIER_NS::Convert(_mm_min_ps(TIER_NS::Scale(x, scaled, factor), clamp), flag); },
      TIER_NS::Storer<TIER_NS::PackU8, TIER_NS::BlockU8>(dst));
  TIER_NS::NanPassF32(src, dst, length, csr.Finish());
}

void ZT_T(ConvertF64ToS32ScaledTruncOrEvenKernel)(const double* src, int32_t* dst, int32_t length, int32_t flag,
                                                  int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  // The single-precision factor, widened exactly; the product in double.
  const __m128d factor = scaled ? _mm_cvtps_pd(ZT_T(MakeScaleVectorF32)(scaleFactor)) : _mm_setzero_pd();
  if (flag) csr.ForceNearest();
  const __m128d clamp = _mm_set1_pd(2147483647.0);
  TIER_NS::RunF64(
      src, length,
      [&](__m128d x) {
        __m128d y = _mm_min_pd(scaled ? _mm_mul_pd(x, factor) : x, clamp);
        return flag ? _mm_cvtpd_epi32(y) : _mm_cvttpd_epi32(y);
      },
      TIER_NS::Storer<TIER_NS::PackS32, TIER_NS::BlockS32>(dst));
  TIER_NS::NanPassF64(src, dst, length, csr.Finish());
}

void ZT_T(ConvertF32ToS16ScaledRoundAwayKernel)(const float* src, int16_t* dst, int32_t length, int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128 factor = scaled ? ZT_T(MakeScaleVectorF32)(scaleFactor) : _mm_setzero_ps();
  const __m128 clamp = _mm_set1_ps(32767.0f), bias = TIER_NS::Splat(TIER_NS::kJustBelowHalf);
  TIER_NS::RunF32(
      src, length,
      [&](__m128 x) {
        __m128 y = _mm_min_ps(TIER_NS::Scale(x, scaled, factor), clamp);
        return _mm_cvttps_epi32(TIER_NS::AddToMagnitude(y, bias));
      },
      TIER_NS::Storer<TIER_NS::PackS16, TIER_NS::BlockS16>(dst));
  csr.Finish();
}

void ZT_T(ConvertF32ToS8ScaledRoundAwayKernel)(const float* src, int8_t* dst, int32_t length, int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128 factor = scaled ? ZT_T(MakeScaleVectorF32)(scaleFactor) : _mm_setzero_ps();
  const __m128 clamp = _mm_set1_ps(127.0f), bias = TIER_NS::Splat(TIER_NS::kJustBelowHalf);
  TIER_NS::RunF32(
      src, length,
      [&](__m128 x) {
        __m128 y = _mm_min_ps(TIER_NS::Scale(x, scaled, factor), clamp);
        return _mm_cvttps_epi32(TIER_NS::AddToMagnitude(y, bias));
      },
      TIER_NS::Storer<TIER_NS::PackS8, TIER_NS::BlockS8>(dst));
  csr.Finish();
}

void ZT_T(ConvertF32ToS32ScaledRoundAwayKernel)(const float* src, int32_t* dst, int32_t length, int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128 factor = scaled ? ZT_T(MakeScaleVectorF32)(scaleFactor) : _mm_setzero_ps();
  // Under round-toward-zero |y| + 0.5 reaches k + 1 exactly when the
  // fraction is at least one half, whatever the caller's rounding mode.
  csr.ForceTowardZero();
  const __m128 bias = _mm_set1_ps(0.5f);
  TIER_NS::RunF32(
      src, length,
      [&](__m128 x) {
        __m128 y = TIER_NS::AddToMagnitude(TIER_NS::Scale(x, scaled, factor), bias);
        return TIER_NS::FixPositiveOverflow(y, _mm_cvttps_epi32(y));
      },
      TIER_NS::Storer<TIER_NS::PackS32, TIER_NS::BlockS32>(dst));
  csr.Finish();
}

void ZT_T(ConvertF32ToU8ScaledRoundAwayKernel)(const float* src, uint8_t* dst, int32_t length, int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128 factor = scaled ? ZT_T(MakeScaleVectorF32)(scaleFactor) : _mm_setzero_ps();
  const __m128 clamp = _mm_set1_ps(255.0f), bias = TIER_NS::Splat(TIER_NS::kJustBelowHalf);
  TIER_NS::RunF32(
      src, length,
      [&](__m128 x) {
        __m128 y = _mm_min_ps(TIER_NS::Scale(x, scaled, factor), clamp);
        return _mm_cvttps_epi32(_mm_add_ps(y, bias));
      },
      TIER_NS::Storer<TIER_NS::PackU8, TIER_NS::BlockU8>(dst));
  csr.Finish();
}

void ZT_T(ConvertF32ToU16ScaledRoundAwayKernel)(const float* src, uint16_t* dst, int32_t length, int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128 factor = scaled ? ZT_T(MakeScaleVectorF32)(scaleFactor) : _mm_setzero_ps();
  const __m128 bias = TIER_NS::Splat(TIER_NS::kJustBelowHalf);
  TIER_NS::RunF32(
      src, length,
      [&](__m128 x) {
        __m128 y = _mm_max_ps(TIER_NS::Scale(x, scaled, factor), _mm_setzero_ps());
        return _mm_cvttps_epi32(_mm_add_ps(y, bias));
      },
      TIER_NS::Storer<TIER_NS::PackU16, TIER_NS::BlockU16>(dst));
  csr.Finish();
}

void ZT_T(ConvertF64ToS32ScaledRoundAwayKernel)(const double* src, int32_t* dst, int32_t length, int32_t scaleFactor) {
  FloatToIntMxcsrScope csr;
  const bool scaled = scaleFactor != 0;
  const __m128d factor = scaled ? _mm_cvtps_pd(ZT_T(MakeScaleVectorF32)(scaleFactor)) : _mm_setzero_pd();
  const __m128d clamp = _mm_set1_pd(2147483647.0), half = _mm_set1_pd(0.5);
  const __m128d signMask = _mm_castsi128_pd(_mm_set1_epi64x(int64_t(0x8000000000000000ull)));
  TIER_NS::RunF64(
      src, length,
      [&](__m128d x) {
        __m128d y = _mm_min_pd(scaled ? _mm_mul_pd(x, factor) : x, clamp);
        __m128d s = _mm_and_pd(y, signMask);
        __m128d m = _mm_add_pd(_mm_xor_pd(y, s), half);
        return _mm_cvttpd_epi32(_mm_xor_pd(m, s));
      },
      TIER_NS::Storer<TIER_NS::PackS32, TIER_NS::BlockS32>(dst));
  csr.Finish();
}

namespace TIER_NS {
namespace {

// Clamp to [-8388608.0, 8388607.0] (a NaN becomes -8388608.0: MAXPS returns
// its second operand), round to nearest even, store packed 24-bit samples.
inline void PackF32ToS24(const float* src, uint8_t* dst, int32_t length, bool scaled, __m128 m) {
  NearestRoundingScope rounding;
  const __m128 lo = _mm_set1_ps(-8388608.0f), hi = _mm_set1_ps(8388607.0f);
  RunF32(
      src, length, [&](__m128 x) { return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(Scale(x, scaled, m), lo), hi)); },
      [dst](ptrdiff_t i, __m128i v, int k) {
        alignas(16) int32_t r[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(r), v);
        for (int j = 0; j < k; ++j) StoreS24(dst, i + j, r[j]);
      });
}

}  // namespace
}  // namespace TIER_NS

void ZT_T(ConvertF32ToS24Kernel)(const float* src, uint8_t* dst, int32_t length) {
  TIER_NS::PackF32ToS24(src, dst, length, false, _mm_setzero_ps());
}

void ZT_T(ConvertF32ToS24ScaledKernel)(const float* src, uint8_t* dst, int32_t length, int32_t scaleFactor) {
  const uint32_t bits = F32ToS24MultiplierBits(ClampF32ToS24Scale(scaleFactor));
  TIER_NS::PackF32ToS24(src, dst, length, true, TIER_NS::Splat(bits));
}

PrimitiveStatus ZT_T(ConvertF32ToS24)(const float* src, uint8_t* dst, int32_t length, int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  if (scaleFactor == 0) {
    ZT_T(ConvertF32ToS24Kernel)(src, dst, length);
  } else {
    ZT_T(ConvertF32ToS24ScaledKernel)(src, dst, length, scaleFactor);
  }
  return StatusOk;
}

PrimitiveStatus ZT_T(ConvertF32ToS8Scaled)(const float* src, int8_t* dst, int32_t length, int32_t roundMode,
                                           int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  if (roundMode == 0 || roundMode == 1) {
    ZT_T(ConvertF32ToS8ScaledTruncOrEvenKernel)(src, dst, length, roundMode, scaleFactor);
  } else {
    ZT_T(ConvertF32ToS8ScaledRoundAwayKernel)(src, dst, length, scaleFactor);
  }
  return StatusOk;
}

PrimitiveStatus ZT_T(ConvertF32ToS16Scaled)(const float* src, int16_t* dst, int32_t length, int32_t roundMode,
                                            int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  if (roundMode == 0 || roundMode == 1) {
    ZT_T(ConvertF32ToS16ScaledTruncOrEvenKernel)(src, dst, length, roundMode, scaleFactor);
  } else {
    ZT_T(ConvertF32ToS16ScaledRoundAwayKernel)(src, dst, length, scaleFactor);
  }
  return StatusOk;
}

PrimitiveStatus ZT_T(ConvertF32ToS32Scaled)(const float* src, int32_t* dst, int32_t length, int32_t roundMode,
                                            int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  if (roundMode == 0 || roundMode == 1) {
    ZT_T(ConvertF32ToS32ScaledTruncOrEvenKernel)(src, dst, length, roundMode, scaleFactor);
  } else {
    ZT_T(ConvertF32ToS32ScaledRoundAwayKernel)(src, dst, length, scaleFactor);
  }
  return StatusOk;
}

#undef TIER_NS
