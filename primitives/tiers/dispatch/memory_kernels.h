/*
 * Moves and zeroes runs of bytes with SSE2, and supplies a macro that wraps these kernels in one
 * tier's named entry points. MoveBytes picks the copy direction from the order of the addresses so
 * that overlapping runs survive, and the macro's vectorBytes argument selects 16-byte or 8-byte
 * accesses for the 64-byte blocks. ZeroKernel aligns the destination, then writes blocks through
 * the cache or, for long runs where StreamingThreshold gives a limit, past it. The entry points
 * that return a status reject null pointers and counts below 1; the void ones do nothing for such
 * counts.
 */
#pragma once
// The vector move and zero kernels, compiled into each tier's own object with
// that tier's flags. Everything here has internal linkage, so no two tiers
// share a copy.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/dispatch/processor_identification.h"

namespace {

// Copies one chunk of k bytes (load before store, so an overlap within it is safe).
template <size_t k>
inline void MoveChunk(const uint8_t* s, uint8_t* d) {
  uint8_t t[k];
  std::memcpy(t, s, k);
  std::memcpy(d, t, k);
}

// Uses the low half of an SSE register, so neither address needs alignment and the load is
// complete before the store.
inline void MoveVector8(const uint8_t* s, uint8_t* d) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
}

// 64 bytes to a 16-byte aligned destination; all loads come before the stores.
template <int VectorBytes>
inline void MoveBlock64(const uint8_t* s, uint8_t* d) {
  // The aligned stores fault unless d is a multiple of 16, which both movers ensure before their
  // block loops.
  if constexpr (VectorBytes == 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
    _mm_store_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 32), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 48), e);
  } else {
    __m128i v[8];
    // Loading and storing need separate loops: in a backward move with d = s + 8, storing the
    // first 8 bytes would overwrite s + 8 before it was loaded.
    for (int i = 0; i < 8; ++i) v[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8 * i));
    for (int i = 0; i < 8; ++i) _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 8 * i), v[i]);
  }
}

// Forward moves, for a destination below the source.
template <int VectorBytes>
void MoveForward(const uint8_t* s, uint8_t* d, size_t n) {
  if (n >= 64) {
    while (n > 0 && (reinterpret_cast<uintptr_t>(d) & 15u) != 0) {
      const uintptr_t a = reinterpret_cast<uintptr_t>(d);
      // Takes the largest of 8, 4 and 1 that divides the address: one ending in hex 2 moves 1, 1,
      // 4 and 8 bytes to reach the boundary. At most 15 bytes go this way; if fewer than 64 then
      // remain, the block loop is skipped and the smaller steps finish.
      const size_t k = (a & 7u) == 0 ? 8 : (a & 3u) == 0 ? 4 : 1;
      if (k == 8)
        MoveVector8(s, d);
      else if (k == 4)
        MoveChunk<4>(s, d);
      else
        *d = *s;
      s += k;
      d += k;
      n -= k;
    }
    for (; n >= 64; n -= 64, s += 64, d += 64) MoveBlock64<VectorBytes>(s, d);
  }
  // Fewer than 64 bytes are left here, so each size below runs at most once before the single
  // bytes: 63 is 32 + 16 + 8 + 4 + 3.
  for (; n >= 32; n -= 32, s += 32, d += 32) MoveChunk<32>(s, d);
  if (n >= 16) {
    MoveChunk<16>(s, d);
    s += 16;
    d += 16;
    n -= 16;
  }
  if (n >= 8) {
    MoveVector8(s, d);
    s += 8;
    d += 8;
    n -= 8;
  }
  if (n >= 4) {
    MoveChunk<4>(s, d);
    s += 4;
    d += 4;
    n -= 4;
  }
  for (; n > 0; --n) *d++ = *s++;
}

// Backward moves from the end, for a destination above the source.
template <int VectorBytes>
void MoveBackward(const uint8_t* s, uint8_t* d, size_t n) {
  const uint8_t* se = s + n;
  uint8_t* de = d + n;
  if (n >= 64) {
    // Here the end is aligned, because blocks are stored downwards from it and de - 64 is then
    // aligned too. The pointers stand one past the remaining bytes, so they are lowered before
    // each copy.
    while (n > 0 && (reinterpret_cast<uintptr_t>(de) & 15u) != 0) {
      const uintptr_t a = reinterpret_cast<uintptr_t>(de);
      const size_t k = (a & 7u) == 0 ? 8 : (a & 3u) == 0 ? 4 : 1;
      se -= k;
      de -= k;
      n -= k;
      if (k == 8)
        MoveVector8(se, de);
      else if (k == 4)
        MoveChunk<4>(se, de);
      else
        *de = *se;
    }
    for (; n >= 64; n -= 64) {
      se -= 64;
      de -= 64;
      MoveBlock64<VectorBytes>(se, de);
    }
  }
  for (; n >= 32; n -= 32) {
    se -= 32;
    de -= 32;
    MoveChunk<32>(se, de);
  }
  if (n >= 16) {
    se -= 16;
    de -= 16;
    n -= 16;
    MoveChunk<16>(se, de);
  }
  if (n >= 8) {
    se -= 8;
    de -= 8;
    n -= 8;
    MoveVector8(se, de);
  }
  if (n >= 4) {
    se -= 4;
    de -= 4;
    n -= 4;
    MoveChunk<4>(se, de);
  }
  while (n > 0) {
    *--de = *--se;
    --n;
  }
}

template <int VectorBytes>
void MoveBytes(const void* src, void* dst, size_t n) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  if (n == 0 || d == s) return;
  // With d = s + 1, a forward copy's first 64-byte block would overwrite s + 64 before the second
  // block read it, so a higher destination is copied from the end. Runs that do not overlap come
  // out right in either direction.
  if (d < s)
    MoveForward<VectorBytes>(s, d, n);
  else
    MoveBackward<VectorBytes>(s, d, n);
}

// 1 to 15 bytes: overlapping stores at both ends.
inline void ZeroSmall(uint8_t* p, size_t n) {
  const uint64_t z8 = 0;
  const uint32_t z4 = 0;
  // For n = 11 the two stores cover bytes 0 to 7 and 3 to 10. An n of 0 reaches the byte loop and
  // writes nothing, which lets ZeroKernel pass an empty tail.
  if (n >= 8) {
    std::memcpy(p, &z8, 8);
    if (n > 8) std::memcpy(p + n - 8, &z8, 8);
  } else if (n >= 4) {
    std::memcpy(p, &z4, 4);
    if (n > 4) std::memcpy(p + n - 4, &z4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) p[i] = 0;
  }
}

// The largest cache the processor names in leaf 2 among caches of 512 KB and more; 0 when none.
inline uint32_t StreamingThreshold() {
  // A result of 0 keeps ZeroKernel on its ordinary cached stores.
  if (!IsGenuineIntel()) return 0;
  const int32_t size = CacheSizeFromDescriptors(CompactCacheDescriptorTable);
  return size > 0 ? static_cast<uint32_t>(size) : 0;
}

void ZeroKernel(void* dst, int32_t count) {
  uint8_t* p = static_cast<uint8_t*>(dst);
  size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  // Handling short runs first guarantees that the alignment steps below, which use up to 15 bytes,
  // cannot take n below 0.
  if (n < 16) {
    ZeroSmall(p, n);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  // Each step clears one low address bit, and the order must be from low to high because an
  // addition can carry into the next bit. An address ending in hex 5 advances by 1, 2 and 8 bytes,
  // 11 in all.
  if (reinterpret_cast<uintptr_t>(p) & 1u) {
    *p = 0;
    p += 1;
    n -= 1;
  }
  if (reinterpret_cast<uintptr_t>(p) & 2u) {
    std::memset(p, 0, 2);
    p += 2;
    n -= 2;
  }
  if (reinterpret_cast<uintptr_t>(p) & 4u) {
    std::memset(p, 0, 4);
    p += 4;
    n -= 4;
  }
  if (reinterpret_cast<uintptr_t>(p) & 8u) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), zero);
    p += 8;
    n -= 8;
  }
  bool streamed = false;
  // The length is tested first, so runs of up to 524288 bytes never query the processor.
  if (n > 0x80000) {
    const uint32_t threshold = StreamingThreshold();
    if (threshold != 0 && n >= threshold) {
      for (; n >= 64; n -= 64, p += 64) {
        for (int i = 0; i < 4; ++i) _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16 * i), zero);
      }
      // Streaming stores are weakly ordered; the fence makes them visible before any later store,
      // such as a flag telling another thread that the buffer is ready.
      _mm_sfence();
      streamed = true;
    }
  }
  if (!streamed) {
    for (; n >= 64; n -= 64, p += 64) {
      for (int i = 0; i < 4; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(p + 16 * i), zero);
    }
  }
  // Either path leaves p aligned and fewer than 64 bytes, so at most three stores run here and
  // ZeroSmall gets at most 15 bytes.
  for (; n >= 16; n -= 16, p += 16) _mm_store_si128(reinterpret_cast<__m128i*>(p), zero);
  ZeroSmall(p, n);
}

}  // namespace

// The variants of one tier, named by its suffix.
#define ZT_MEMORY_TIER_VARIANTS(suffix, vectorBytes)                              \
  void MoveBytesKernel_##suffix(const void* src, void* dst, int32_t n) {          \
    if (n > 0) MoveBytes<vectorBytes>(src, dst, static_cast<size_t>(n));          \
  }                                                                               \
  PrimitiveStatus MoveSamples32_##suffix(const void* src, void* dst, int32_t n) { \
    if (!src || !dst) return StatusNullPointer;                                   \
    if (n < 1) return StatusBadSize;                                              \
    MoveBytes<vectorBytes>(src, dst, static_cast<size_t>(n) * 4);                 \
    return StatusOk;                                                              \
  }                                                                               \
  PrimitiveStatus MoveSamples16_##suffix(const void* src, void* dst, int32_t n) { \
    if (!src || !dst) return StatusNullPointer;                                   \
    if (n < 1) return StatusBadSize;                                              \
    MoveBytes<vectorBytes>(src, dst, static_cast<size_t>(n) * 2);                 \
    return StatusOk;                                                              \
  }                                                                               \
  void ZeroBytesKernel_##suffix(void* dst, int32_t n) { ZeroKernel(dst, n); }     \
  PrimitiveStatus ZeroBytes_##suffix(void* dst, int32_t n) {                      \
    if (!dst) return StatusNullPointer;                                           \
    if (n < 1) return StatusBadSize;                                              \
    ZeroKernel(dst, n);                                                           \
    return StatusOk;                                                              \
  }
