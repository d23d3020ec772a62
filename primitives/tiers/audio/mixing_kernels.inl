// Mixing kernels, the constant-gain entry and the zeroing function of one
// vector tier. The adders' builds serve tier groups: the 16-bit kernel of
// tiers 3 to 5 and the float kernel of tiers 3 to 5 are built with tier 3,
// the float kernel of tiers 1 and 2 with tier 1.
#include <emmintrin.h>

#include "primitives/audio/tier_names.h"
#include "primitives/audio/mixing_kernels.h"
#include "primitives/audio/mul_constant.h"
#include "primitives/audio/sample_access.h"

#define TIER_NS ZT_T(audio_mixing)

namespace TIER_NS {
namespace {

inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

inline void AddOneS16(const int16_t* src, int16_t* srcDst, ptrdiff_t i) {
  int32_t sum = int32_t(LoadAt<int16_t>(src, i)) + LoadAt<int16_t>(srcDst, i);
  StoreAt<int16_t>(srcDst, i, int16_t(Saturate16(sum)));
}

inline void AddOneF32(const float* src, float* srcDst, ptrdiff_t i) {
  StoreAt<float>(srcDst, i,
                 _mm_cvtss_f32(_mm_add_ss(_mm_set_ss(LoadAt<float>(srcDst, i)), _mm_set_ss(LoadAt<float>(src, i)))));
}

// Below 23 samples everything is scalar; otherwise an even-aligned srcDst is
// brought to 16 bytes first, then blocks of 16 with saturating additions.
inline void AddS16(const int16_t* src, int16_t* srcDst, int32_t length, bool prefetch) {
  ptrdiff_t i = 0;
  if (length >= 23) {
    if ((reinterpret_cast<uintptr_t>(srcDst) & 1) == 0) {
      for (; !Aligned16(srcDst + i); ++i) AddOneS16(src, srcDst, i);
    }
    auto block16 = [&](ptrdiff_t at) {
      for (int k = 0; k < 16; k += 8) {
        __m128i* d = reinterpret_cast<__m128i*>(srcDst + at + k);
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at + k));
        _mm_storeu_si128(d, _mm_adds_epi16(s, _mm_loadu_si128(d)));
      }
    };
    if (prefetch) {
      // One prefetch of each array per 64-byte line: two blocks of 16 a step.
      for (; i + 32 <= length; i += 32) {
        _mm_prefetch(reinterpret_cast<const char*>(src + i) + 256, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(srcDst + i) + 256, _MM_HINT_T0);
        block16(i);
        block16(i + 16);
      }
    }
    for (; i + 16 <= length; i += 16) block16(i);
  }
  for (; i < length; ++i) AddOneS16(src, srcDst, i);
}

inline void AddF32(const float* src, float* srcDst, int32_t length) {
  ptrdiff_t i = 0;
  if (length >= 11) {
    if ((reinterpret_cast<uintptr_t>(srcDst) & 3) == 0) {
      for (; !Aligned16(srcDst + i); ++i) AddOneF32(src, srcDst, i);
    }
    for (; i + 8 <= length; i += 8) {
      _mm_prefetch(reinterpret_cast<const char*>(src + i) + 64, _MM_HINT_T0);
      for (int k = 0; k < 8; k += 4) {
        __m128 d = _mm_loadu_ps(srcDst + i + k);
        _mm_storeu_ps(srcDst + i + k, _mm_add_ps(d, _mm_loadu_ps(src + i + k)));
      }
    }
  }
  for (; i < length; ++i) AddOneF32(src, srcDst, i);
}

inline PrimitiveStatus CheckAddArgs(const void* src, const void* srcDst, int32_t length) {
  if (!src || !srcDst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  return StatusOk;
}

}  // namespace
}  // namespace TIER_NS

#if ZT_AUDIO_TIER == 1
void AddSamplesS16Kernel_T1(const int16_t* src, int16_t* srcDst, int32_t length) {
  TIER_NS::AddS16(src, srcDst, length, false);
}
PrimitiveStatus AddSamplesS16_T1(const int16_t* src, int16_t* srcDst, int32_t length) {
  PrimitiveStatus st = TIER_NS::CheckAddArgs(src, srcDst, length);
  if (st == StatusOk) AddSamplesS16Kernel_T1(src, srcDst, length);
  return st;
}
void AddSamplesF32Kernel_T1to2(const float* src, float* srcDst, int32_t length) {
  TIER_NS::AddF32(src, srcDst, length);
}
PrimitiveStatus AddSamplesF32_T1to2(const float* src, float* srcDst, int32_t length) {
  PrimitiveStatus st = TIER_NS::CheckAddArgs(src, srcDst, length);
  if (st == StatusOk) AddSamplesF32Kernel_T1to2(src, srcDst, length);
  return st;
}
#elif ZT_AUDIO_TIER == 2
void AddSamplesS16Kernel_T2(const int16_t* src, int16_t* srcDst, int32_t length) {
  TIER_NS::AddS16(src, srcDst, length, true);
}
PrimitiveStatus AddSamplesS16_T2(const int16_t* src, int16_t* srcDst, int32_t length) {
  PrimitiveStatus st = TIER_NS::CheckAddArgs(src, srcDst, length);
  if (st == StatusOk) AddSamplesS16Kernel_T2(src, srcDst, length);
  return st;
}
#elif ZT_AUDIO_TIER == 3
void AddSamplesS16Kernel_T3to5(const int16_t* src, int16_t* srcDst, int32_t length) {
  TIER_NS::AddS16(src, srcDst, length, true);
}
PrimitiveStatus AddSamplesS16_T3to5(const int16_t* src, int16_t* srcDst, int32_t length) {
  PrimitiveStatus st = TIER_NS::CheckAddArgs(src, srcDst, length);
  if (st == StatusOk) AddSamplesS16Kernel_T3to5(src, srcDst, length);
  return st;
}
void AddSamplesF32Kernel_T3to5(const float* src, float* srcDst, int32_t length) {
  TIER_NS::AddF32(src, srcDst, length);
}
PrimitiveStatus AddSamplesF32_T3to5(const float* src, float* srcDst, int32_t length) {
  PrimitiveStatus st = TIER_NS::CheckAddArgs(src, srcDst, length);
  if (st == StatusOk) AddSamplesF32Kernel_T3to5(src, srcDst, length);
  return st;
}
#endif

PrimitiveStatus ZT_T(ZeroSamples32)(int32_t* p, int32_t n) {
  if (!p) return StatusNullPointer;
  if (n < 1) return StatusBadSize;
  ptrdiff_t i = 0;
  const __m128i z = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), z);
  for (; i < n; ++i) StoreAt<int32_t>(p, i, 0);
  return StatusOk;
}

PrimitiveStatus ZT_T(MulConstantS32InPlace)(int32_t value, int32_t* srcDst, int32_t length, int32_t scaleFactor) {
  return MulConstantS32InPlaceBody(value, srcDst, length, scaleFactor, ZT_T(ZeroSamples32));
}

#undef TIER_NS
