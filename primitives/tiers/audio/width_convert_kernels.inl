// Integer width conversion kernels and entries of one vector tier. A tier
// source defines ZT_AUDIO_TIER and includes this file; every function built
// here carries that tier's suffix, and the helpers live in the tier's own
// namespace, so no code is shared between tiers built with different flags.
#include <emmintrin.h>

#include <type_traits>

#include "primitives/audio/tier_names.h"
#include "primitives/audio/sample_access.h"
#include "primitives/audio/signal_group.h"
#include "primitives/audio/width_convert_kernels.h"

#define TIER_NS ZT_T(audio_width)

namespace TIER_NS {
namespace {

inline __m128i LoadU128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

inline __m128i Gather4S32(const int32_t* src, ptrdiff_t i) {
  return _mm_setr_epi32(LoadAt<int32_t>(src, i), LoadAt<int32_t>(src, i + 1), LoadAt<int32_t>(src, i + 2),
                        LoadAt<int32_t>(src, i + 3));
}

// 32-bit lanes clamped to [lo, hi] with SSE2 compares.
inline __m128i ClampLanes(__m128i v, __m128i lo, __m128i hi) {
  __m128i over = _mm_cmpgt_epi32(v, hi);
  v = _mm_or_si128(_mm_and_si128(over, hi), _mm_andnot_si128(over, v));
  __m128i under = _mm_cmpgt_epi32(lo, v);
  return _mm_or_si128(_mm_and_si128(under, lo), _mm_andnot_si128(under, v));
}

inline void Store4S16(int16_t* dst, ptrdiff_t i, __m128i lanes) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(lanes, lanes));
}

// Four packed 24-bit results, the low three bytes of each lane, in two
// 8-byte stores: each 64-bit half is packed to its two samples' six bytes
// in registers. The second store writes two bytes past the four samples,
// which the next sample overwrites, so the caller keeps at least one sample
// after the step.
inline void Store4S24Overlapping(uint8_t* dst, ptrdiff_t i, __m128i lanes) {
  const __m128i first = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
  const __m128i second = _mm_set_epi32(0x0000FFFF, int32_t(0xFF000000u), 0x0000FFFF, int32_t(0xFF000000u));
  const __m128i pairs = _mm_or_si128(_mm_and_si128(lanes, first), _mm_and_si128(_mm_srli_epi64(lanes, 8), second));
  uint8_t* p = dst + 3 * i;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), pairs);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 6), _mm_unpackhi_epi64(pairs, pairs));
}

inline int32_t RoundShiftScalar(int32_t x, int s) { return int32_t(RoundShiftEven64(x, s)); }

}  // namespace
}  // namespace TIER_NS

void ZT_T(ConvertS32ToS16SaturateKernel)(const int32_t* src, int16_t* dst, int32_t length) {
  ptrdiff_t i = 0;
  for (; i + 4 <= length; i += 4) TIER_NS::Store4S16(dst, i, TIER_NS::LoadU128(src + i));
  for (; i < length; ++i) StoreAt<int16_t>(dst, i, int16_t(Saturate16(LoadAt<int32_t>(src, i))));
}

void ZT_T(ConvertS32ToS16LeftShiftKernel)(const int32_t* src, int16_t* dst, int32_t length, int32_t shift) {
  const __m128i cnt = _mm_cvtsi32_si128(shift);
  ptrdiff_t i = 0;
  for (; i + 4 <= length; i += 4) {
    // Saturate to 16 bits, widen back, shift in 32 bits, saturate again.
    __m128i narrow = _mm_packs_epi32(TIER_NS::LoadU128(src + i), _mm_setzero_si128());
    __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(narrow, narrow), 16);
    TIER_NS::Store4S16(dst, i, _mm_sll_epi32(wide, cnt));
  }
  for (; i < length; ++i) {
    int32_t v = Saturate16(LoadAt<int32_t>(src, i));
    StoreAt<int16_t>(dst, i, int16_t(Saturate16(int64_t(v) * (int64_t(1) << shift))));
  }
}

void ZT_T(ConvertS32ToS16RoundShiftKernel)(const int32_t* src, int16_t* dst, int32_t length, int32_t shift) {
  const __m128i cnt = _mm_cvtsi32_si128(shift);
  const __m128i one = _mm_set1_epi32(1);
  const __m128i h = _mm_set1_epi32(int32_t((1u << (shift - 1)) - 1u));
  // Lanes above T would pass 2^31 - 1 once biased; they are shifted as
  // unsigned values, which is exact there.
  const __m128i t = _mm_set1_epi32(int32_t(0x7FFFFFFFu - (1u << (shift - 1))));
  const bool aligned = (reinterpret_cast<uintptr_t>(src) & 15) == 0;
  ptrdiff_t i = 0;
  for (; i + 4 <= length; i += 4) {
    __m128i x = aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(src + i)) : TIER_NS::Gather4S32(src, i);
    __m128i b = _mm_and_si128(_mm_sra_epi32(x, cnt), one);
    __m128i y = _mm_add_epi32(_mm_add_epi32(x, h), b);
    __m128i big = _mm_cmpgt_epi32(x, t);
    __m128i q = _mm_or_si128(_mm_and_si128(big, _mm_srl_epi32(y, cnt)), _mm_andnot_si128(big, _mm_sra_epi32(y, cnt)));
    TIER_NS::Store4S16(dst, i, q);
  }
  for (; i < length; ++i) {
    StoreAt<int16_t>(dst, i, int16_t(Saturate16(TIER_NS::RoundShiftScalar(LoadAt<int32_t>(src, i), shift))));
  }
}

void ZT_T(ConvertS32ToS24SaturateKernel)(const int32_t* src, uint8_t* dst, int32_t length) {
  const __m128i lo = _mm_set1_epi32(-8388608), hi = _mm_set1_epi32(8388607);
  ptrdiff_t i = 0;
  if ((reinterpret_cast<uintptr_t>(src) & 3) == 0) {
    for (; i < length && (reinterpret_cast<uintptr_t>(src + i) & 15) != 0; ++i) {
      StoreS24(dst, i, Saturate24(LoadAt<int32_t>(src, i)));
    }
    for (; length - i >= 5; i += 4) {
      __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(src + i));
      TIER_NS::Store4S24Overlapping(dst, i, TIER_NS::ClampLanes(x, lo, hi));
    }
  }
  for (; i < length; ++i) StoreS24(dst, i, Saturate24(LoadAt<int32_t>(src, i)));
}

void ZT_T(ConvertS32ToS24RoundShiftKernel)(const int32_t* src, uint8_t* dst, int32_t length, int32_t shift) {
  const __m128i cnt = _mm_cvtsi32_si128(shift);
  const __m128i one = _mm_set1_epi64x(1);
  const __m128i h = _mm_set1_epi64x((int64_t(1) << (shift - 1)) - 1);
  const __m128i lo = _mm_set1_epi32(-8388608), hi = _mm_set1_epi32(8388607);
  ptrdiff_t i = 0;
  for (; length - i >= 5; i += 4) {
    __m128i x = TIER_NS::Gather4S32(src, i);
    __m128i sign = _mm_srai_epi32(x, 31);
    __m128i q[2];
    for (int half = 0; half < 2; ++half) {
      // Sign-extended to 64 bits, biased, shifted logically: the low 32
      // bits are the quotient for every shift up to 31.
      __m128i v = half ? _mm_unpackhi_epi32(x, sign) : _mm_unpacklo_epi32(x, sign);
      __m128i b = _mm_and_si128(_mm_srl_epi64(v, cnt), one);
      q[half] = _mm_srl_epi64(_mm_add_epi64(_mm_add_epi64(v, h), b), cnt);
    }
    __m128i lanes = _mm_unpacklo_epi64(_mm_shuffle_epi32(q[0], 0x08), _mm_shuffle_epi32(q[1], 0x08));
    TIER_NS::Store4S24Overlapping(dst, i, TIER_NS::ClampLanes(lanes, lo, hi));
  }
  for (; i < length; ++i) {
    StoreS24(dst, i, Saturate24(RoundShiftEven64(LoadAt<int32_t>(src, i), shift)));
  }
}

void ZT_T(ConvertS32ToS24LeftShiftKernel)(const int32_t* src, uint8_t* dst, int32_t length, int32_t shift) {
  const int32_t upper = 8388607 >> shift, lower = -8388608 >> shift;
  auto one = [&](ptrdiff_t i) {
    int32_t x = LoadAt<int32_t>(src, i);
    StoreS24(dst, i, x > upper ? 8388607 : (x <= lower ? -8388608 : int32_t(uint32_t(x) << shift)));
  };
  ptrdiff_t i = 0;
  if (shift <= 23 && (reinterpret_cast<uintptr_t>(src) & 3) == 0) {
    for (; i < length && (reinterpret_cast<uintptr_t>(src + i) & 15) != 0; ++i) one(i);
    const __m128i vu = _mm_set1_epi32(upper), vl = _mm_set1_epi32(lower);
    const __m128i top = _mm_set1_epi32(8388607), bottom = _mm_set1_epi32(-8388608);
    const __m128i cnt = _mm_cvtsi32_si128(shift);
    for (; length - i >= 5; i += 4) {
      __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(src + i));
      __m128i over = _mm_cmpgt_epi32(x, vu);
      __m128i under = _mm_cmpgt_epi32(_mm_add_epi32(vl, _mm_set1_epi32(1)), x);  // x <= lower
      __m128i r = _mm_sll_epi32(x, cnt);
      r = _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, r));
      r = _mm_or_si128(_mm_and_si128(under, bottom), _mm_andnot_si128(under, r));
      TIER_NS::Store4S24Overlapping(dst, i, r);
    }
  }
  for (; i < length; ++i) one(i);
}

void ZT_T(ConvertS24ToS32Kernel)(const uint8_t* src, int32_t* dst, int32_t length) {
  // The first sample is read byte-wise; later ones as the 4-byte word that
  // starts one byte before them, so no byte outside the run is read.
  StoreAt<int32_t>(dst, 0, LoadS24(src, 0));
  ptrdiff_t i = 1;
  auto word = [&](ptrdiff_t k) { return LoadAt<int32_t>(src + 3 * k - 1, 0); };
  if ((reinterpret_cast<uintptr_t>(dst) & 3) == 0) {
    for (; i < length && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; ++i) {
      StoreAt<int32_t>(dst, i, word(i) >> 8);
    }
    for (; i + 8 <= length; i += 8) {
      __m128i a = _mm_setr_epi32(word(i), word(i + 1), word(i + 2), word(i + 3));
      __m128i b = _mm_setr_epi32(word(i + 4), word(i + 5), word(i + 6), word(i + 7));
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), _mm_srai_epi32(a, 8));
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 4), _mm_srai_epi32(b, 8));
    }
  }
  for (; i < length; ++i) StoreAt<int32_t>(dst, i, word(i) >> 8);
}

void ZT_T(ConvertS24ToF32Kernel)(const uint8_t* src, float* dst, int32_t length) {
  StoreAt<float>(dst, 0, float(LoadS24(src, 0)));
  ptrdiff_t i = 1;
  auto word = [&](ptrdiff_t k) { return LoadAt<int32_t>(src + 3 * k - 1, 0); };
  for (; i + 8 <= length; i += 8) {
    for (int h = 0; h < 8; h += 4) {
      __m128i a = _mm_setr_epi32(word(i + h), word(i + h + 1), word(i + h + 2), word(i + h + 3));
      _mm_storeu_ps(dst + i + h, _mm_cvtepi32_ps(_mm_srai_epi32(a, 8)));
    }
  }
  for (; i < length; ++i) StoreAt<float>(dst, i, float(word(i) >> 8));
}

namespace TIER_NS {
namespace {

// Streaming pays off once a run no longer fits the tier's cache budget
// (4 MiB, 2 MiB or 512 KiB) at 6 bytes read and written per sample.
#if ZT_AUDIO_TIER >= 3
constexpr ptrdiff_t kStreamingThreshold = 699050;
#elif ZT_AUDIO_TIER == 2
constexpr ptrdiff_t kStreamingThreshold = 349525;
#else
constexpr ptrdiff_t kStreamingThreshold = 87381;
#endif

}  // namespace
}  // namespace TIER_NS

void ZT_T(ConvertS16ToS32Kernel)(const int16_t* src, int32_t* dst, int32_t length) {
  ptrdiff_t i = 0;
  if ((reinterpret_cast<uintptr_t>(dst) & 3) == 0) {
    for (; i < length && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; ++i) {
      StoreAt<int32_t>(dst, i, LoadAt<int16_t>(src, i));
    }
    const bool stream = (length - i) - 16 > TIER_NS::kStreamingThreshold;
    // One loop for each kind of store, so no step tests the choice.
    auto blocks = [&](auto storeKind) {
      for (; length - i >= 16; i += 16) {
        for (int k = 0; k < 16; k += 4) {
          __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i + k));
          __m128i w = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
          __m128i* p = reinterpret_cast<__m128i*>(dst + i + k);
          if constexpr (decltype(storeKind)::value) {
            _mm_stream_si128(p, w);
          } else {
            _mm_store_si128(p, w);
          }
        }
      }
    };
    if (stream) {
      blocks(std::true_type{});
      _mm_sfence();
    } else {
      blocks(std::false_type{});
    }
    for (; length - i >= 4; i += 4) {
      __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
    }
  }
  for (; i < length; ++i) StoreAt<int32_t>(dst, i, LoadAt<int16_t>(src, i));
}

void ZT_T(ConvertS8ToS16Kernel)(const int8_t* src, int16_t* dst, int32_t length) {
  ptrdiff_t i = 0;
  for (; i + 8 <= length; i += 8) {
    __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8));
  }
  for (; i < length; ++i) StoreAt<int16_t>(dst, i, LoadAt<int8_t>(src, i));
}

void ZT_T(NarrowS32ToS16Kernel)(const int32_t* src, int16_t* dst, int32_t length) {
  ptrdiff_t i = 0;
  for (; i + 8 <= length; i += 8) {
    __m128i v = _mm_packs_epi32(TIER_NS::LoadU128(src + i), TIER_NS::LoadU128(src + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
  }
  for (; i < length; ++i) StoreAt<int16_t>(dst, i, int16_t(Saturate16(LoadAt<int32_t>(src, i))));
}

PrimitiveStatus ZT_T(ConvertS32ToS16Scaled)(const int32_t* src, int16_t* dst, int32_t length, int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  if (scaleFactor > 0) {
    ZT_T(ConvertS32ToS16RoundShiftKernel)(src, dst, length, scaleFactor < 31 ? scaleFactor : 31);
  } else if (scaleFactor == 0) {
    ZT_T(ConvertS32ToS16SaturateKernel)(src, dst, length);
  } else {
    ZT_T(ConvertS32ToS16LeftShiftKernel)(src, dst, length, scaleFactor > -15 ? -scaleFactor : 15);
  }
  return StatusOk;
}

PrimitiveStatus ZT_T(ConvertS32ToS24Scaled)(const int32_t* src, uint8_t* dst, int32_t length, int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  if (scaleFactor > 0) {
    ZT_T(ConvertS32ToS24RoundShiftKernel)(src, dst, length, scaleFactor < 31 ? scaleFactor : 31);
  } else if (scaleFactor == 0) {
    ZT_T(ConvertS32ToS24SaturateKernel)(src, dst, length);
  } else {
    ZT_T(ConvertS32ToS24LeftShiftKernel)(src, dst, length, scaleFactor > -31 ? -scaleFactor : 31);
  }
  return StatusOk;
}

PrimitiveStatus ZT_T(ConvertS24ToS32)(const uint8_t* src, int32_t* dst, int32_t length) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  ZT_T(ConvertS24ToS32Kernel)(src, dst, length);
  return StatusOk;
}

PrimitiveStatus ZT_T(ConvertS16ToS32)(const int16_t* src, int32_t* dst, int32_t length) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  ZT_T(ConvertS16ToS32Kernel)(src, dst, length);
  return StatusOk;
}

#undef TIER_NS
