// The row copy and fill helpers of one tier (ZT_IMAGE_TIER 1 to 4). They need
// SSE2 only; each tier still gets its own copy. Helpers have internal linkage.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "primitives/dispatch/tier_names.h"
#include "primitives/tiers/image/row_block_helpers.h"

#define ZT_IT(name) ZT_TIER_NAME(name, ZT_IMAGE_TIER)

namespace {

inline __m128i LoadU(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreU(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline void StoreBlock(uint8_t* p, __m128i v, bool streaming) {
  if (streaming) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  }
}

// Bytes from the destination to its next 16-byte boundary (16 when on one).
inline int32_t ToBoundary(const uint8_t* p) { return 16 - static_cast<int32_t>(reinterpret_cast<uintptr_t>(p) & 15); }
inline bool Aligned(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

inline __m128i LoadTwoHalves(const uint8_t* p) {
  const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8));
  return _mm_unpacklo_epi64(low, high);
}

inline __m128i LoadFourWords(const uint8_t* p) {
  int32_t w[4];
  std::memcpy(w, p, 16);
  const __m128i a = _mm_unpacklo_epi32(_mm_cvtsi32_si128(w[0]), _mm_cvtsi32_si128(w[1]));
  const __m128i b = _mm_unpacklo_epi32(_mm_cvtsi32_si128(w[2]), _mm_cvtsi32_si128(w[3]));
  return _mm_unpacklo_epi64(a, b);
}

// 64-byte blocks to an aligned destination, the loads matched to the source's alignment.
// The four loads of a block come before its four stores: a load issued after
// a store whose address matches it in the low 12 bits waits for that store,
// which stalls every block when the rows' page offsets are close.
template <int SourceKind>
void CopyBlocks(const uint8_t*& s, uint8_t*& d, int32_t& n, bool streaming) {
  for (; n >= 64; n -= 64, s += 64, d += 64) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) {
      if constexpr (SourceKind == 16) {
        v[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
      } else if constexpr (SourceKind == 4) {
        v[k] = LoadFourWords(s + 16 * k);
      } else {
        v[k] = LoadTwoHalves(s + 16 * k);
      }
    }
    for (int k = 0; k < 4; ++k) StoreBlock(d + 16 * k, v[k], streaming);
  }
}

// Stores the last r bytes (r <= 16) backwards in units of the pattern's first `unit` bytes.
inline void BackwardUnits(const uint8_t* pattern, uint8_t* end, int32_t r, int32_t unit) {
  for (int32_t done = 0; done < r; done += unit) std::memcpy(end - done - unit, pattern, unit);
}

// The shared shape of FillRowBytes and FillRowPattern4; the tail differs.
template <bool FourByte>
void FillRow16(const uint8_t* pattern, uint8_t* d, int32_t n, bool streaming) {
  __m128i p = LoadU(pattern);
  uint8_t* const end = d + n;
  if (n >= 64) {
    if (!Aligned(d)) {
      const int32_t a = ToBoundary(d);
      StoreU(d, p);
      d += a;
      n -= a;
      if (FourByte) p = LoadU(pattern + a);
    }
    if (n >= 64) {
      for (; n >= 64; n -= 64, d += 64) {
        StoreBlock(d, p, streaming);
        StoreBlock(d + 16, p, streaming);
        StoreBlock(d + 32, p, streaming);
        StoreBlock(d + 48, p, streaming);
      }
      if (streaming) _mm_sfence();
    }
  }
  if (n >= 16) {
    StoreU(d, p);
    d += 16;
    n -= 16;
    while (n > 16) {
      StoreU(d, p);
      d += 16;
      n -= 16;
    }
  }
  if (FourByte) {
    BackwardUnits(pattern, end, n, 4);
  } else {
    for (int32_t i = 0; i < n; ++i) d[i] = pattern[0];
  }
}

// Long runs in the cache: the processor's string moves write whole cache lines
// at a time, faster than 16-byte stores (base x86, no vector set needed).
constexpr int32_t kStringMoveFrom = 1024;
inline void StringCopy(const uint8_t* s, uint8_t* d, int32_t n) {
  size_t count = static_cast<size_t>(n);
  asm volatile("rep movsb" : "+S"(s), "+D"(d), "+c"(count) : : "memory");
}
inline void StringFill(uint8_t value, uint8_t* d, int32_t n) {
  size_t count = static_cast<size_t>(n);
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
}

// The 4-byte pattern from the run's start, whatever the run's alignment.
inline void StringFill4(const uint8_t* pattern, uint8_t* d, int32_t n) {
  uint32_t value;
  std::memcpy(&value, pattern, 4);
  size_t count = static_cast<size_t>(n) / 4;
  asm volatile("rep stosl" : "+D"(d), "+c"(count) : "a"(value) : "memory");
}

}  // namespace

void ZT_IT(CopyRowBytes)(const uint8_t* src, uint8_t* dst, int32_t n, int32_t streaming) {
  if (!streaming && n >= kStringMoveFrom) {
    StringCopy(src, dst, n);
    return;
  }
  const uint8_t* s = src;
  uint8_t* d = dst;
  if (n >= 64 && !Aligned(d)) {
    // Bytes a to 15 are copied again by the blocks, with the same values.
    const int32_t a = ToBoundary(d);
    StoreU(d, LoadU(s));
    s += a;
    d += a;
    n -= a;
  }
  if (n >= 64) {
    const uintptr_t sa = reinterpret_cast<uintptr_t>(s);
    if (streaming) {
      CopyBlocks<8>(s, d, n, true);
      _mm_sfence();
    } else if ((sa & 15) == 0) {
      CopyBlocks<16>(s, d, n, false);
    } else if ((sa & 7) == 0) {
      CopyBlocks<8>(s, d, n, false);
    } else if ((sa & 3) == 0) {
      CopyBlocks<4>(s, d, n, false);
    } else {
      CopyBlocks<8>(s, d, n, false);
    }
  }
  for (; n >= 8; n -= 8, s += 8, d += 8) std::memcpy(d, s, 8);
  if (n & 4) {
    std::memcpy(d, s, 4);
    s += 4;
    d += 4;
  }
  if (n & 2) {
    std::memcpy(d, s, 2);
    s += 2;
    d += 2;
  }
  if (n & 1) *d = *s;
}

void ZT_IT(FillRowBytes)(const uint8_t* pattern, uint8_t* dst, int32_t n, int32_t streaming) {
  if (!streaming && n >= kStringMoveFrom) {
    StringFill(pattern[0], dst, n);
    return;
  }
  FillRow16<false>(pattern, dst, n, streaming != 0);
}

void ZT_IT(FillRowPattern4)(const uint8_t* pattern, uint8_t* dst, int32_t n, int32_t streaming) {
  if (!streaming && n >= kStringMoveFrom) {
    StringFill4(pattern, dst, n);
    return;
  }
  FillRow16<true>(pattern, dst, n, streaming != 0);
}

namespace {
void FillRow48(const uint8_t* pattern, uint8_t* dst, int32_t n, int32_t streaming) {
  // 48 bytes, the least common multiple of the pixel and the vector, keep the
  // three pattern vectors in phase from block to block.
  __m128i p0 = LoadU(pattern), p1 = LoadU(pattern + 16), p2 = LoadU(pattern + 32);
  uint8_t* d = dst;
  uint8_t* const end = dst + n;
  if (n >= 48) {
    if (!Aligned(d)) {
      const int32_t a = ToBoundary(d);
      StoreU(d, p0);
      d += a;
      n -= a;
      p0 = LoadU(pattern + a);
      p1 = LoadU(pattern + a + 16);
      p2 = LoadU(pattern + a + 32);
    }
    if (n >= 48) {
      const bool stream = streaming != 0;
      for (; n >= 48; n -= 48, d += 48) {
        StoreBlock(d, p0, stream);
        StoreBlock(d + 16, p1, stream);
        StoreBlock(d + 32, p2, stream);
      }
      if (stream) _mm_sfence();
    }
  }
  if (n >= 16) {
    StoreU(d, p0);
    d += 16;
    n -= 16;
    if (n >= 16) {
      StoreU(d, p1);
      d += 16;
      n -= 16;
    }
  }
  BackwardUnits(pattern, end, n, 3);
}

// A 3-byte period has no string fill: the run's first kPeriodHead bytes are
// written with vector stores, and one string move copies the run forward from
// its own start over the rest. The move is a forward byte copy by definition,
// so with the destination kPeriodHead bytes (a multiple of 3) ahead of the
// source it repeats the pattern, and writes whole cache lines as a string
// fill does.
constexpr int32_t kPeriodHead = 768;
}  // namespace

void ZT_IT(FillRowPattern3)(const uint8_t* pattern, uint8_t* dst, int32_t n, int32_t streaming) {
  if (!streaming && n >= kStringMoveFrom) {
    FillRow48(pattern, dst, kPeriodHead, 0);
    StringCopy(dst, dst + kPeriodHead, n - kPeriodHead);
    return;
  }
  FillRow48(pattern, dst, n, streaming);
}
