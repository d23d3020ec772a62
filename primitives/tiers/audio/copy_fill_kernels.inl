// Copy and fill kernels and entries of one vector tier. Block loops store
// aligned 16-byte vectors after an unaligned head; copies and fills that are
// large against the largest cache use non-temporal stores.
#include <emmintrin.h>
#if ZT_AUDIO_TIER >= 2
#include <pmmintrin.h>
#endif

#include "primitives/audio/tier_names.h"
#include "primitives/audio/copy_fill_kernels.h"
#include "primitives/audio/largest_cache.h"
#include "primitives/audio/sample_access.h"
#include "primitives/audio/signal_group.h"

#define TIER_NS ZT_T(audio_copy_fill)

namespace TIER_NS {
namespace {

// Copies of at least this many bytes consider streaming (tier 4 and up:
// 1 MiB, tier 2: 512 KiB, tier 1: more than 128 KiB).
#if ZT_AUDIO_TIER >= 3
constexpr int32_t kStreamCopyMin = 1048576;
#elif ZT_AUDIO_TIER == 2
constexpr int32_t kStreamCopyMin = 524288;
#else
constexpr int32_t kStreamCopyMin = 131073;
#endif
constexpr int32_t kStreamSlice = 262144;

inline __m128i LoadSource(const uint8_t* s) {
#if ZT_AUDIO_TIER >= 2
  return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(s));
#else
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
#endif
}

inline void SmallCopy(const uint8_t* s, uint8_t* d, int32_t n) {
  if (n & 32) {
    for (int k = 0; k < 4; ++k) StoreAt<uint64_t>(d, k, LoadAt<uint64_t>(s, k));
    s += 32;
    d += 32;
  }
  if (n & 16) {
    StoreAt<uint64_t>(d, 0, LoadAt<uint64_t>(s, 0));
    StoreAt<uint64_t>(d, 1, LoadAt<uint64_t>(s, 1));
    s += 16;
    d += 16;
  }
  if (n & 8) {
    StoreAt<uint64_t>(d, 0, LoadAt<uint64_t>(s, 0));
    s += 8;
    d += 8;
  }
  if (n & 4) {
    StoreAt<uint32_t>(d, 0, LoadAt<uint32_t>(s, 0));
    s += 4;
    d += 4;
  }
  for (int k = (n & 3) - 1; k >= 0; --k) d[k] = s[k];
}

// Streams n bytes to a 16-byte aligned destination: each 256 KiB slice of
// the source is touched first (one byte per cache line), then copied with
// non-temporal stores; the store fence follows the last slice.
inline void StreamCopy(const uint8_t* s, uint8_t* d, int32_t n) {
  volatile uint8_t sink = 0;
  while (n >= 16) {
    int32_t slice = n >= kStreamSlice ? kStreamSlice : (n & ~15);
    for (int32_t k = 0; k < slice; k += 64) sink = sink + s[k];
    for (int32_t k = 0; k < slice; k += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + k), LoadSource(s + k));
    }
    s += slice;
    d += slice;
    n -= slice;
  }
  _mm_sfence();
  SmallCopy(s, d, n);
}

inline bool StreamingPays(int64_t bytes, int64_t cacheDivisor) {
  int64_t size = LookUpLargestCacheSize();
  return size > 0 && bytes > size / cacheDivisor;
}

template <typename Store>
inline void FillBytePattern(uint8_t* d, int64_t bytes, __m128i pattern, Store storeTail) {
  int64_t k = 0;
  // Unrolled, the stores issue one a cycle; a rolled loop of one store runs at half that.
#pragma GCC unroll 4
  for (; k + 16 <= bytes; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), pattern);
  storeTail(d + k, bytes - k);
}

}  // namespace
}  // namespace TIER_NS

void* ZT_T(CopyBytesKernel)(const void* src, void* dst, int32_t n) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  if (n < 64) {
    TIER_NS::SmallCopy(s, d, n);
    return dst;
  }
  // Streaming is considered for large copies whose source stays unaligned
  // after the destination's head (tier 1: whatever the source), and for
  // large copies to an aligned destination.
  bool mayStream = true;
  if (uintptr_t mis = reinterpret_cast<uintptr_t>(d) & 15) {
    // One unaligned 16-byte head; the overlap is written twice with the
    // same bytes.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), TIER_NS::LoadSource(s));
    int32_t step = int32_t(16 - mis);
    s += step;
    d += step;
    n -= step;
    if (n < 64) {
      TIER_NS::SmallCopy(s, d, n);
      return dst;
    }
#if ZT_AUDIO_TIER >= 2
    mayStream = (reinterpret_cast<uintptr_t>(s) & 15) != 0;
#endif
  }
  if (mayStream && n >= TIER_NS::kStreamCopyMin && TIER_NS::StreamingPays(n, 2)) {
    TIER_NS::StreamCopy(s, d, n);
    return dst;
  }
  int32_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m128i a = TIER_NS::LoadSource(s + i), b = TIER_NS::LoadSource(s + i + 16);
    __m128i c = TIER_NS::LoadSource(s + i + 32), e = TIER_NS::LoadSource(s + i + 48);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
  }
  TIER_NS::SmallCopy(s + i, d + i, n - i);
  return dst;
}

void* ZT_T(FillSamples32Kernel)(uint32_t value, void* dst, int32_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  if (reinterpret_cast<uintptr_t>(d) & 1) {
    for (int32_t i = 0; i < n; ++i) StoreAt<uint32_t>(d, i, value);
    return dst;
  }
  if (reinterpret_cast<uintptr_t>(d) & 2) {
    // The first and the last unit as they are; from the half-way address on
    // the units with swapped halves continue the same byte pattern.
    StoreAt<uint32_t>(d, 0, value);
    StoreAt<uint32_t>(d + 4 * ptrdiff_t(n) - 4, 0, value);
    value = (value >> 16) | (value << 16);
    d += 2;
    if (--n == 0) return dst;
  }
  // A destination of more than 1 MiB that is large against the largest
  // cache is filled with non-temporal stores.
  if (n > 262144) {
    int32_t i = 0;
    for (; i < n && (reinterpret_cast<uintptr_t>(d + 4 * i) & 15) != 0; ++i) StoreAt<uint32_t>(d, i, value);
    if (TIER_NS::StreamingPays(n, 4)) {
      const __m128i v = _mm_set1_epi32(int32_t(value));
      for (; i + 4 <= n; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(d + 4 * ptrdiff_t(i)), v);
      _mm_sfence();
    }
    d += 4 * ptrdiff_t(i);
    n -= i;
  }
  // The 16-byte pattern continues the byte pattern from d.
  TIER_NS::FillBytePattern(d, int64_t(n) * 4, _mm_set1_epi32(int32_t(value)), [value](uint8_t* p, int64_t rest) {
    for (int64_t k = 0; k < rest; k += 4) StoreAt<uint32_t>(p + k, 0, value);
  });
  return dst;
}

void* ZT_T(FillSamples16Kernel)(uint16_t value, void* dst, int32_t n) {
  TIER_NS::FillBytePattern(static_cast<uint8_t*>(dst), int64_t(n) * 2, _mm_set1_epi16(int16_t(value)),
                           [value](uint8_t* p, int64_t rest) {
                             for (int64_t k = 0; k < rest; k += 2) StoreAt<uint16_t>(p + k, 0, value);
                           });
  return dst;
}

void* ZT_T(FillSamples64Kernel)(uint64_t value, void* dst, int32_t n) {
  TIER_NS::FillBytePattern(static_cast<uint8_t*>(dst), int64_t(n) * 8, _mm_set1_epi64x(int64_t(value)),
                           [value](uint8_t* p, int64_t rest) {
                             for (int64_t k = 0; k < rest; k += 8) StoreAt<uint64_t>(p + k, 0, value);
                           });
  return dst;
}

void* ZT_T(FillSamples128Kernel)(uint64_t low, uint64_t high, void* dst, int32_t n) {
  const __m128i v = _mm_set_epi64x(int64_t(high), int64_t(low));
  uint8_t* d = static_cast<uint8_t*>(dst);
  for (int64_t k = 0; k < n; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * k), v);
  return dst;
}

PrimitiveStatus ZT_T(CopyBytes)(const void* src, void* dst, int32_t length) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  ZT_T(CopyBytesKernel)(src, dst, length);
  return StatusOk;
}

PrimitiveStatus ZT_T(CopySamples32)(const void* src, void* dst, int32_t length) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1 || length > INT32_MAX / 4) return StatusBadSize;
  ZT_T(CopyBytesKernel)(src, dst, length * 4);
  return StatusOk;
}

PrimitiveStatus ZT_T(CopySamples16)(const void* src, void* dst, int32_t length) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1 || length > INT32_MAX / 2) return StatusBadSize;
  ZT_T(CopyBytesKernel)(src, dst, length * 2);
  return StatusOk;
}

PrimitiveStatus ZT_T(FillSamples32)(uint32_t value, uint32_t* dst, int32_t length) {
  if (!dst) return StatusNullPointer;
  if (length < 1 || length > INT32_MAX / 4) return StatusBadSize;
  ZT_T(FillSamples32Kernel)(value, dst, length);
  return StatusOk;
}

#undef TIER_NS
