// Decimation kernels and the entry of one vector tier. Every kernel keeps
// the units at phase, phase + f, ... below the length, then hands back the
// count and the phase of the next block.
#include <emmintrin.h>

#include "primitives/audio/tier_names.h"
#include "primitives/audio/decimate_kernels.h"
#include "primitives/audio/sample_access.h"

#define TIER_NS ZT_T(audio_decimate)

namespace TIER_NS {
namespace {

// The 16 bytes of the units at s, s + f, ... (units of kSize bytes) in one
// vector, built in registers: assembled in memory first, the 16-byte load
// of what narrower stores just wrote waits for them to retire.
template <int kSize>
inline __m128i GatherVector(const uint8_t* s, int64_t f) {
  const int64_t step = f * kSize;
  if constexpr (kSize == 16) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  } else if constexpr (kSize == 8) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + step)));
  } else if constexpr (kSize == 4) {
    const __m128i a = _mm_cvtsi32_si128(LoadAt<int32_t>(s, 0));
    const __m128i b = _mm_cvtsi32_si128(LoadAt<int32_t>(s + step, 0));
    const __m128i c = _mm_cvtsi32_si128(LoadAt<int32_t>(s + 2 * step, 0));
    const __m128i d = _mm_cvtsi32_si128(LoadAt<int32_t>(s + 3 * step, 0));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
  } else {
    __m128i v = _mm_setzero_si128();
    v = _mm_insert_epi16(v, LoadAt<uint16_t>(s, 0), 0);
    v = _mm_insert_epi16(v, LoadAt<uint16_t>(s + step, 0), 1);
    v = _mm_insert_epi16(v, LoadAt<uint16_t>(s + 2 * step, 0), 2);
    v = _mm_insert_epi16(v, LoadAt<uint16_t>(s + 3 * step, 0), 3);
    v = _mm_insert_epi16(v, LoadAt<uint16_t>(s + 4 * step, 0), 4);
    v = _mm_insert_epi16(v, LoadAt<uint16_t>(s + 5 * step, 0), 5);
    v = _mm_insert_epi16(v, LoadAt<uint16_t>(s + 6 * step, 0), 6);
    return _mm_insert_epi16(v, LoadAt<uint16_t>(s + 7 * step, 0), 7);
  }
}

// Units of kSize bytes; after an optional head that aligns dst, blocks of
// kBlock units gathered at the factor's stride go out as aligned 16-byte
// stores; r (what is left of the block from the current unit) is 64-bit so
// that length + factor cannot overflow.
template <int kSize, int kBlock>
inline void Decimate(const void* srcv, int32_t length, void* dstv, int32_t* dstCount, int64_t f, int32_t* phase) {
  const uint8_t* src = static_cast<const uint8_t*>(srcv);
  uint8_t* dst = static_cast<uint8_t*>(dstv);
  int64_t r = int64_t(length) - *phase;
  if (r <= 0) {
    *phase = int32_t(-r);
    *dstCount = 0;
    return;
  }
  const uint8_t* s = src + ptrdiff_t(*phase) * kSize;
  int32_t k = 0;
  auto copyOne = [&]() {
    std::memcpy(dst + ptrdiff_t(k) * kSize, s, kSize);
    ++k;
    s += f * kSize;
    r -= f;
  };
  while (r > 0 && (reinterpret_cast<uintptr_t>(dst + ptrdiff_t(k) * kSize) & 15) != 0) copyOne();
  if ((reinterpret_cast<uintptr_t>(dst + ptrdiff_t(k) * kSize) & 15) == 0) {
    while (r >= kBlock * f) {
      constexpr int kPerVector = 16 / kSize;
      for (int j = 0; j < kBlock; j += kPerVector) {
        _mm_store_si128(reinterpret_cast<__m128i*>(dst + ptrdiff_t(k + j) * kSize),
                        GatherVector<kSize>(s + j * f * kSize, f));
      }
      k += kBlock;
      s += kBlock * f * kSize;
      r -= kBlock * f;
    }
  }
  while (r > 0) copyOne();
  *phase = int32_t(-r);
  *dstCount = k;
}

}  // namespace
}  // namespace TIER_NS

void ZT_T(DecimateSamples32Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount, int32_t factor,
                                   int32_t* phase) {
  TIER_NS::Decimate<4, 16>(src, length, dst, dstCount, factor, phase);
}
void ZT_T(DecimateSamples32Factor2Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount,
                                          int32_t* phase) {
  TIER_NS::Decimate<4, 8>(src, length, dst, dstCount, 2, phase);
}
void ZT_T(DecimateSamples128Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount, int32_t factor,
                                    int32_t* phase) {
  TIER_NS::Decimate<16, 4>(src, length, dst, dstCount, factor, phase);
}
void ZT_T(DecimateSamples128Factor2Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount,
                                           int32_t* phase) {
  TIER_NS::Decimate<16, 4>(src, length, dst, dstCount, 2, phase);
}
void ZT_T(DecimateSamples64Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount, int32_t factor,
                                   int32_t* phase) {
  TIER_NS::Decimate<8, 4>(src, length, dst, dstCount, factor, phase);
}
void ZT_T(DecimateSamples64Factor2Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount,
                                          int32_t* phase) {
  TIER_NS::Decimate<8, 4>(src, length, dst, dstCount, 2, phase);
}
void ZT_T(DecimateSamples16Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount, int32_t factor,
                                   int32_t* phase) {
  TIER_NS::Decimate<2, 8>(src, length, dst, dstCount, factor, phase);
}
void ZT_T(DecimateSamples16Factor2Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount,
                                          int32_t* phase) {
  TIER_NS::Decimate<2, 8>(src, length, dst, dstCount, 2, phase);
}

PrimitiveStatus ZT_T(DecimateSamples32)(const uint32_t* src, int32_t length, uint32_t* dst, int32_t* dstCount,
                                        int32_t factor, int32_t* phase) {
  PrimitiveStatus st = CheckDecimateArgs(src, length, dst, dstCount, factor, phase);
  if (st != StatusOk) return st;
  if (factor == 1) {
    st = ZT_T(CopySamples32)(src, dst, length);
    if (st != StatusOk) return st;
    *dstCount = length;
  } else if (length < 48 && factor >= 3) {
    int64_t p = *phase;
    int32_t k = 0;
    for (; p < length; p += factor) StoreAt<uint32_t>(dst, k++, LoadAt<uint32_t>(src, p));
    *phase = int32_t(p - length);
    *dstCount = k;
  } else if (factor == 2) {
    ZT_T(DecimateSamples32Factor2Kernel)(src, length, dst, dstCount, phase);
  } else {
    ZT_T(DecimateSamples32Kernel)(src, length, dst, dstCount, factor, phase);
  }
  return StatusOk;
}

#undef TIER_NS
