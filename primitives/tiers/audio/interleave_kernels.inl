// Channel interleaving kernels and entries of one vector tier. Channel by
// channel: the plane side is walked contiguously, the interleaved side with
// the step of one frame. A single sample and a vector step compute the same
// value for every input.
#include <emmintrin.h>

#include "primitives/audio/tier_names.h"
#include "primitives/audio/interleave_kernels.h"
#include "primitives/audio/mxcsr_scope.h"
#include "primitives/audio/sample_access.h"

#define TIER_NS ZT_T(audio_interleave)

namespace TIER_NS {
namespace {

inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }
inline bool Aligned4(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

inline __m128d DoubleConst(uint64_t bits) { return _mm_castsi128_pd(_mm_set1_epi64x(int64_t(bits))); }

// 24-bit sample (f, c) read as the 4-byte word that starts one byte before
// it; the three sample bytes fill the top 24 bits.
inline int32_t S24Word(const uint8_t* src, ptrdiff_t index) { return LoadAt<int32_t>(src + 3 * index - 1, 0) >> 8; }

// (v x A) + B in double precision, then narrowed to F32: two lanes.
inline __m128 DecodeS24Pair(__m128i v, __m128d a, __m128d b) {
  return _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(v), a), b));
}

// min(x, 1.0) then max(c, -1.0) in double: a NaN becomes 1.0. Then
// c x 8388607.5 - 0.5 converted to nearest-even under the forced rounding.
inline __m128i EncodeS24Pair(__m128 x2) {
  __m128d c = _mm_min_pd(_mm_cvtps_pd(x2), _mm_set1_pd(1.0));
  c = _mm_max_pd(c, _mm_set1_pd(-1.0));
  return _mm_cvtpd_epi32(_mm_add_pd(_mm_mul_pd(c, _mm_set1_pd(kS24EncodeScale)), _mm_set1_pd(-0.5)));
}

// Single precision throughout: the product and the difference are each
// rounded to F32. With both clamps a NaN becomes 1.0; the vector steps use
// only the upper clamp and leave the low end to the 16-bit saturation.
inline __m128i EncodeS16(__m128 x, bool lowerClamp) {
  __m128 c = _mm_min_ps(x, _mm_set1_ps(1.0f));
  if (lowerClamp) c = _mm_max_ps(c, _mm_set1_ps(-1.0f));
  __m128 p = _mm_mul_ps(c, _mm_set1_ps(32767.5f));
  return _mm_cvtps_epi32(_mm_sub_ps(p, _mm_set1_ps(0.5f)));
}

inline __m128 DecodeS16(__m128i v) {
  __m128 p = _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(FloatFromBits(kS16DecodeScaleBits)));
  return _mm_add_ps(p, _mm_set1_ps(FloatFromBits(kS16DecodeOffsetBits)));
}

}  // namespace
}  // namespace TIER_NS

void ZT_T(DeinterleaveS24ToF32Kernel)(const uint8_t* src, float* const* planes, int32_t channels, int32_t frames) {
  uint64_t aBits = kS24DecodeScaleBits, bBits = kS24DecodeOffsetBits;
  const __m128d a = TIER_NS::DoubleConst(aBits), b = TIER_NS::DoubleConst(bBits);
  for (int32_t c = 0; c < channels; ++c) {
    float* plane = planes[c];
    auto one = [&](ptrdiff_t f, int32_t v) {
      StoreAt<float>(plane, f, _mm_cvtss_f32(TIER_NS::DecodeS24Pair(_mm_cvtsi32_si128(v), a, b)));
    };
    // The channel's first sample is read byte by byte, so the word read of
    // every later sample stays inside the buffer.
    one(0, LoadS24(src, c));
    ptrdiff_t f = 1;
    if (TIER_NS::Aligned4(plane)) {
      for (; f < frames && !TIER_NS::Aligned16(plane + f); ++f) {
        one(f, TIER_NS::S24Word(src, f * channels + c));
      }
      for (; f + 8 <= frames; f += 8) {
        int32_t w[8];
        for (int k = 0; k < 8; ++k) w[k] = TIER_NS::S24Word(src, (f + k) * channels + c);
        for (int k = 0; k < 8; k += 4) {
          __m128 lo = TIER_NS::DecodeS24Pair(_mm_setr_epi32(w[k], w[k + 1], 0, 0), a, b);
          __m128 hi = TIER_NS::DecodeS24Pair(_mm_setr_epi32(w[k + 2], w[k + 3], 0, 0), a, b);
          _mm_store_ps(plane + f + k, _mm_movelh_ps(lo, hi));
        }
      }
    }
    for (; f < frames; ++f) one(f, TIER_NS::S24Word(src, f * channels + c));
  }
}

void ZT_T(InterleaveF32ToS24Kernel)(const float* const* planes, int32_t channels, int32_t frames, uint8_t* dst) {
  NearestRoundingScope rounding;
  for (int32_t c = 0; c < channels; ++c) {
    const float* plane = planes[c];
    auto one = [&](ptrdiff_t f) {
      __m128i v = TIER_NS::EncodeS24Pair(_mm_set_ss(LoadAt<float>(plane, f)));
      StoreS24(dst, f * channels + c, _mm_cvtsi128_si32(v));
    };
    ptrdiff_t f = 0;
    if (frames > 0 && (reinterpret_cast<uintptr_t>(plane) & 4)) one(f++);
    for (; f + 8 <= frames; f += 8) {
      alignas(16) int32_t r[8];
      for (int k = 0; k < 8; k += 2) {
        __m128 x2 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + f + k)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(r + k), TIER_NS::EncodeS24Pair(x2));
      }
      for (int k = 0; k < 8; ++k) StoreS24(dst, (f + k) * channels + c, r[k]);
    }
    for (; f < frames; ++f) one(f);
  }
}

void ZT_T(DeinterleaveS16ToF32Kernel)(const int16_t* src, float* const* planes, int32_t channels, int32_t frames) {
  for (int32_t c = 0; c < channels; ++c) {
    float* plane = planes[c];
    auto one = [&](ptrdiff_t f) {
      __m128i v = _mm_cvtsi32_si128(LoadAt<int16_t>(src, f * channels + c));
      StoreAt<float>(plane, f, _mm_cvtss_f32(TIER_NS::DecodeS16(v)));
    };
    ptrdiff_t f = 0;
    if (TIER_NS::Aligned4(plane)) {
      for (; f < frames && !TIER_NS::Aligned16(plane + f); ++f) one(f);
      for (; f + 8 <= frames; f += 8) {
        for (int k = 0; k < 8; k += 4) {
          auto at = [&](int j) { return int32_t(LoadAt<int16_t>(src, (f + k + j) * channels + c)); };
          __m128i v = _mm_setr_epi32(at(0), at(1), at(2), at(3));
          _mm_store_ps(plane + f + k, TIER_NS::DecodeS16(v));
        }
      }
    }
    for (; f < frames; ++f) one(f);
  }
}

void ZT_T(InterleaveF32ToS16Kernel)(const float* const* planes, int32_t channels, int32_t frames, int16_t* dst) {
  NearestRoundingScope rounding;
  // The vector step and a single sample give the same code for every input
  // (the 16-bit saturation stands for the lower clamp), so one and two
  // channels run frame-major with unaligned loads and whole 16-byte stores.
  if (channels <= 2) {
    const float* left = planes[0];
    const float* right = planes[channels - 1];
    auto encode8 = [](const float* p) {
      return _mm_packs_epi32(TIER_NS::EncodeS16(_mm_loadu_ps(p), false),
                             TIER_NS::EncodeS16(_mm_loadu_ps(p + 4), false));
    };
    ptrdiff_t f = 0;
    for (; f + 8 <= frames; f += 8) {
      const __m128i a = encode8(left + f);
      if (channels == 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + f), a);
      } else {
        const __m128i b = encode8(right + f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * f), _mm_unpacklo_epi16(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * f + 8), _mm_unpackhi_epi16(a, b));
      }
    }
    for (; f < frames; ++f) {
      for (int32_t c = 0; c < channels; ++c) {
        __m128i v = TIER_NS::EncodeS16(_mm_set_ss(LoadAt<float>(planes[c], f)), true);
        StoreAt<int16_t>(dst, f * channels + c, int16_t(_mm_cvtsi128_si32(v)));
      }
    }
    return;
  }
  for (int32_t c = 0; c < channels; ++c) {
    const float* plane = planes[c];
    auto one = [&](ptrdiff_t f) {
      __m128i v = TIER_NS::EncodeS16(_mm_set_ss(LoadAt<float>(plane, f)), true);
      StoreAt<int16_t>(dst, f * channels + c, int16_t(_mm_cvtsi128_si32(v)));
    };
    ptrdiff_t f = 0;
    if (TIER_NS::Aligned4(plane)) {
      for (; f < frames && !TIER_NS::Aligned16(plane + f); ++f) one(f);
      for (; f + 16 <= frames; f += 16) {
        alignas(16) int16_t r[16];
        for (int k = 0; k < 16; k += 8) {
          __m128i lo = TIER_NS::EncodeS16(_mm_load_ps(plane + f + k), false);
          __m128i hi = TIER_NS::EncodeS16(_mm_load_ps(plane + f + k + 4), false);
          _mm_store_si128(reinterpret_cast<__m128i*>(r + k), _mm_packs_epi32(lo, hi));
        }
        for (int k = 0; k < 16; ++k) StoreAt<int16_t>(dst, (f + k) * channels + c, r[k]);
      }
    }
    for (; f < frames; ++f) one(f);
  }
}

PrimitiveStatus ZT_T(DeinterleaveS24ToF32)(const uint8_t* src, float* const* planes, int32_t channels, int32_t frames) {
  PrimitiveStatus st = CheckPlanarArgs(src, planes, channels, frames);
  if (st != StatusOk) return st;
  ZT_T(DeinterleaveS24ToF32Kernel)(src, planes, channels, frames);
  return StatusOk;
}

PrimitiveStatus ZT_T(DeinterleaveS16ToF32)(const int16_t* src, float* const* planes, int32_t channels, int32_t frames) {
  PrimitiveStatus st = CheckPlanarArgs(src, planes, channels, frames);
  if (st != StatusOk) return st;
  ZT_T(DeinterleaveS16ToF32Kernel)(src, planes, channels, frames);
  return StatusOk;
}

PrimitiveStatus ZT_T(InterleaveF32ToS24)(const float* const* planes, int32_t channels, int32_t frames, uint8_t* dst) {
  PrimitiveStatus st = CheckPlanarArgs(dst, planes, channels, frames);
  if (st != StatusOk) return st;
  ZT_T(InterleaveF32ToS24Kernel)(planes, channels, frames, dst);
  return StatusOk;
}

PrimitiveStatus ZT_T(InterleaveF32ToS16)(const float* const* planes, int32_t channels, int32_t frames, int16_t* dst) {
  PrimitiveStatus st = CheckPlanarArgs(dst, planes, channels, frames);
  if (st != StatusOk) return st;
  ZT_T(InterleaveF32ToS16Kernel)(planes, channels, frames, dst);
  return StatusOk;
}

#undef TIER_NS
