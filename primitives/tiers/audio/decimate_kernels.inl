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

// Units of kSize bytes; after an optional head that aligns dst, blocks of
// kBlock units gathered at the factor's stride go out as aligned 16-byte
// stores; r (what is left of the block from the current unit) is 64-bit so
// that length + factor cannot overflow.
template <int kSize, int kBlock>
inline void Decimate(const void* srcv, int32_t length, void* dstv, int32_t* dstCount, int64_t f,
                     int32_t* phase) {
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
      alignas(16) uint8_t block[kBlock * kSize];
      for (int j = 0; j < kBlock; ++j) std::memcpy(block + j * kSize, s + j * f * kSize, kSize);
      for (int j = 0; j < kBlock * kSize; j += 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(dst + ptrdiff_t(k) * kSize + j),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(block + j)));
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

void ZT_T(DecimateSamples32Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount,
                                   int32_t factor, int32_t* phase) {
  TIER_NS::Decimate<4, 16>(src, length, dst, dstCount, factor, phase);
}
void ZT_T(DecimateSamples32Factor2Kernel)(const void* src, int32_t length, void* dst,
                                          int32_t* dstCount, int32_t* phase) {
  TIER_NS::Decimate<4, 8>(src, length, dst, dstCount, 2, phase);
}
void ZT_T(DecimateSamples128Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount,
                                    int32_t factor, int32_t* phase) {
  TIER_NS::Decimate<16, 4>(src, length, dst, dstCount, factor, phase);
}
void ZT_T(DecimateSamples128Factor2Kernel)(const void* src, int32_t length, void* dst,
                                           int32_t* dstCount, int32_t* phase) {
  TIER_NS::Decimate<16, 4>(src, length, dst, dstCount, 2, phase);
}
void ZT_T(DecimateSamples64Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount,
                                   int32_t factor, int32_t* phase) {
  TIER_NS::Decimate<8, 4>(src, length, dst, dstCount, factor, phase);
}
void ZT_T(DecimateSamples64Factor2Kernel)(const void* src, int32_t length, void* dst,
                                          int32_t* dstCount, int32_t* phase) {
  TIER_NS::Decimate<8, 4>(src, length, dst, dstCount, 2, phase);
}
void ZT_T(DecimateSamples16Kernel)(const void* src, int32_t length, void* dst, int32_t* dstCount,
                                   int32_t factor, int32_t* phase) {
  TIER_NS::Decimate<2, 8>(src, length, dst, dstCount, factor, phase);
}
void ZT_T(DecimateSamples16Factor2Kernel)(const void* src, int32_t length, void* dst,
                                          int32_t* dstCount, int32_t* phase) {
  TIER_NS::Decimate<2, 8>(src, length, dst, dstCount, 2, phase);
}

PrimitiveStatus ZT_T(DecimateSamples32)(const uint32_t* src, int32_t length, uint32_t* dst,
                                        int32_t* dstCount, int32_t factor, int32_t* phase) {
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
