// The mirrors of one tier build (ZT_IMAGE_TIER 1 to 4). Only whole pixels
// move, so every path gives the tier-0 bytes; the builds differ in load
// forms (lddqu from tier 2 on where the family allows it) and in the
// streaming thresholds of the copying mirrors. Which entries a tier builds:
//   tier 1: all seven (MirrorImage32InPlace_T1 serves every tier);
//   tier 2: all but MirrorImage32InPlace (MirrorImage32_T2 serves tiers 2 to 5);
//   tier 3: the 16- and 24-bit in-place mirrors (tiers 3 to 5), MirrorImage8, 16, 24;
//   tier 4: MirrorImage24 (tiers 4 and 5).
#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/image/image_operations.h"
#include "primitives/tiers/image/image_tier_names.h"
#include "primitives/tiers/image/image_tiers.h"
#include "primitives/tiers/image/row_block_helpers.h"

#if ZT_IMAGE_TIER >= 2
#include <pmmintrin.h>
#endif
#if ZT_IMAGE_TIER >= 3
#include <tmmintrin.h>
#endif

#define ZT_MIRROR_SMALL (ZT_IMAGE_TIER <= 3)  // in place 16 and 24, copying 8 and 16
#define ZT_MIRROR_32 (ZT_IMAGE_TIER <= 2)     // copying 32
#define ZT_MIRROR_32_IN_PLACE (ZT_IMAGE_TIER == 1)

#if ZT_IMAGE_TIER == 3
#define ZT_MIRROR_IN_PLACE_T(name) ZT_TIER_RUN_NAME(name, 3, 5)
#else
#define ZT_MIRROR_IN_PLACE_T(name) ZT_IMAGE_T(name)
#endif

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_IMAGE_MIRROR ZT_IMAGE_T(image_mirror)
namespace ZT_NS_IMAGE_MIRROR {
namespace {

inline const uint8_t* RowAt(const uint8_t* p, int32_t step, int32_t row) {
  return p + static_cast<ptrdiff_t>(row) * step;
}
inline uint8_t* RowAt(uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }
inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// Streaming stores only for a picture above the tier's threshold that is also
// at least the largest cache the processor describes: a picture that fits in
// the cache is read back from it faster than from memory.
[[maybe_unused]] bool StreamPastCache(int64_t bytes, int64_t threshold) {
  if (bytes <= threshold) return false;
  uint32_t size = 0;
  return GetLargestCacheSize(&size) == StatusOk && bytes >= int64_t{size};
}

PrimitiveStatus CheckMirror(int32_t width, int32_t height, int32_t axis) {
  if (width < 1 || height < 1) return StatusBadSize;
  if (axis != MirrorAxisHorizontal && axis != MirrorAxisVertical && axis != MirrorAxisBoth) return StatusBadMirrorAxis;
  if (axis != MirrorAxisVertical && height < 2) return StatusBadSize;
  if (axis != MirrorAxisHorizontal && width < 2) return StatusBadSize;
  return StatusOk;
}

template <bool Aligned>
__m128i Load(const uint8_t* p) {
  if constexpr (Aligned) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  } else {
#if ZT_IMAGE_TIER >= 2
    return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p));
#else
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
#endif
  }
}

template <bool Aligned, bool Streaming = false>
void Store(uint8_t* p, __m128i v) {
  if constexpr (Streaming) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
  } else if constexpr (Aligned) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
}

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

template <size_t N>
void SwapBytes(uint8_t* a, uint8_t* b) {
  uint8_t t[N];
  std::memcpy(t, a, N);
  std::memcpy(a, b, N);
  std::memcpy(b, t, N);
}

// A run of any length through the 32-bit row helper.
void CopyRun(const uint8_t* s, uint8_t* d, int64_t n, int32_t streaming) {
  constexpr int64_t kPiece = int64_t{1} << 30;
  for (; n > kPiece; n -= kPiece, s += kPiece, d += kPiece)
    ZT_IMAGE_T(CopyRowBytes)(s, d, static_cast<int32_t>(kPiece), streaming);
  ZT_IMAGE_T(CopyRowBytes)(s, d, static_cast<int32_t>(n), streaming);
}

// Axis 0 of the copying mirrors: source row r to destination row height-1-r.
void CopyRowsReversed(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int64_t rowBytes,
                      int32_t height, int32_t streaming) {
  for (int32_t r = 0; r < height; ++r)
    CopyRun(RowAt(src, srcStep, r), RowAt(dst, dstStep, height - 1 - r), rowBytes, streaming);
}

// Twelve bytes, four 3-byte pixels, as three words whose bytes read s9 s10 s11 s6 s7 s8 s3 s4 s5 s0 s1 s2.
// The words stay in registers and are stored singly: one wide reload of
// narrower stores would stall the store forwarding.
struct Words24 {
  uint32_t a, b, c;
};
inline Words24 ReversedFour24(const uint8_t* s) {
  uint32_t w0, w1, w2;
  std::memcpy(&w0, s, 4);
  std::memcpy(&w1, s + 4, 4);
  std::memcpy(&w2, s + 8, 4);
  return {(w2 >> 8) | ((w1 << 8) & 0xFF000000u), (w1 >> 24) | ((w2 & 0xFFu) << 8) | ((w0 >> 24) << 16) | (w1 << 24),
          ((w1 >> 8) & 0xFFu) | (w0 << 8)};
}
inline void StoreWords24(uint8_t* d, Words24 w) {
  std::memcpy(d, &w.a, 4);
  std::memcpy(d + 4, &w.b, 4);
  std::memcpy(d + 8, &w.c, 4);
}

#if ZT_MIRROR_SMALL
// The eight 16-bit units of a vector reversed; for bytes, each unit's two bytes swapped as well.
__m128i Reverse16(__m128i v) {
  v = _mm_shuffle_epi32(v, 0x4E);
  v = _mm_shufflelo_epi16(v, 0x1B);
  return _mm_shufflehi_epi16(v, 0x1B);
}
__m128i SwapUnitBytes(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

// Rows r and height-1-r exchanged: 64-byte blocks, then one piece each of 32, 16, 8, 4, 2 and 1 bytes.
template <bool Aligned>
void SwapRows(uint8_t* a, uint8_t* b, ptrdiff_t n) {
  for (; n >= 64; n -= 64, a += 64, b += 64) {
    for (int k = 0; k < 64; k += 16) {
      const __m128i x = Load<Aligned>(a + k), y = Load<Aligned>(b + k);
      Store<Aligned>(a + k, y);
      Store<Aligned>(b + k, x);
    }
  }
  if (n & 32) {
    for (int k = 0; k < 32; k += 16) {
      const __m128i x = Load<Aligned>(a + k), y = Load<Aligned>(b + k);
      Store<Aligned>(a + k, y);
      Store<Aligned>(b + k, x);
    }
    a += 32;
    b += 32;
  }
  if (n & 16) {
    const __m128i x = Load<Aligned>(a), y = Load<Aligned>(b);
    Store<Aligned>(a, y);
    Store<Aligned>(b, x);
    a += 16;
    b += 16;
  }
  if (n & 8) {
    const __m128i x = Load8(a), y = Load8(b);
    Store8(a, y);
    Store8(b, x);
    a += 8;
    b += 8;
  }
  if (n & 4) {
    SwapBytes<4>(a, b);
    a += 4;
    b += 4;
  }
  if (n & 2) {
    SwapBytes<2>(a, b);
    a += 2;
    b += 2;
  }
  if (n & 1) SwapBytes<1>(a, b);
}

void ReverseRowsInPlace(uint8_t* image, int32_t step, ptrdiff_t rowBytes, int32_t height) {
  const bool aligned = Aligned16(image) && (step & 15) == 0;
  for (int32_t r = 0; r < height / 2; ++r) {
    uint8_t* a = RowAt(image, step, r);
    uint8_t* b = RowAt(image, step, height - 1 - r);
    if (aligned) {
      SwapRows<true>(a, b, rowBytes);
    } else {
      SwapRows<false>(a, b, rowBytes);
    }
  }
}

// count 2-byte pixels from front exchanged, reversed, with the count pixels that end at backEnd.
template <bool FrontAligned, bool BackAligned>
void SwapReversed16Units(uint8_t* f, uint8_t* be, int32_t count) {
  for (; count >= 16; count -= 16, f += 32, be -= 32) {
    const __m128i f0 = Load<FrontAligned>(f), f1 = Load<FrontAligned>(f + 16);
    const __m128i b0 = Load<BackAligned>(be - 16), b1 = Load<BackAligned>(be - 32);
    Store<BackAligned>(be - 16, Reverse16(f0));
    Store<BackAligned>(be - 32, Reverse16(f1));
    Store<FrontAligned>(f, Reverse16(b0));
    Store<FrontAligned>(f + 16, Reverse16(b1));
  }
  if (count >= 8) {
    const __m128i f0 = Load<false>(f), b0 = Load<false>(be - 16);
    Store<false>(be - 16, Reverse16(f0));
    Store<false>(f, Reverse16(b0));
    f += 16;
    be -= 16;
    count -= 8;
  }
  if (count >= 4) {
    const __m128i f0 = Load8(f), b0 = Load8(be - 8);
    Store8(be - 8, _mm_shufflelo_epi16(f0, 0x1B));
    Store8(f, _mm_shufflelo_epi16(b0, 0x1B));
    f += 8;
    be -= 8;
    count -= 4;
  }
  for (; count > 0; --count, f += 2, be -= 2) SwapBytes<2>(f, be - 2);
}

void SwapReversed16(uint8_t* f, uint8_t* be, int32_t count) {
  const bool fa = Aligned16(f), ba = Aligned16(be);
  if (fa && ba) {
    SwapReversed16Units<true, true>(f, be, count);
  } else if (fa) {
    SwapReversed16Units<true, false>(f, be, count);
  } else if (ba) {
    SwapReversed16Units<false, true>(f, be, count);
  } else {
    SwapReversed16Units<false, false>(f, be, count);
  }
}

// The 3-byte pixels the same way, four from each end at a time through words.
void SwapReversed24(uint8_t* f, uint8_t* be, int32_t count) {
  for (; count >= 4; count -= 4, f += 12, be -= 12) {
    const Words24 front = ReversedFour24(f), back = ReversedFour24(be - 12);
    StoreWords24(be - 12, front);
    StoreWords24(f, back);
  }
  for (; count > 0; --count, f += 3, be -= 3) SwapBytes<3>(f, be - 3);
}

// Axes 1 (both 0) and 2 (both 1) in place, for pixels of Bpp bytes.
template <int Bpp>
void MirrorInPlaceKernel(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t both) {
  auto swap = [](uint8_t* f, uint8_t* be, int32_t count) {
    if constexpr (Bpp == 2) {
      SwapReversed16(f, be, count);
    } else {
      SwapReversed24(f, be, count);
    }
  };
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * Bpp;
  if (!both) {
    for (int32_t r = 0; r < height; ++r) {
      uint8_t* row = RowAt(image, step, r);
      swap(row, row + rowBytes, width / 2);
    }
    return;
  }
  for (int32_t r = 0; r < height / 2; ++r)
    swap(RowAt(image, step, r), RowAt(image, step, height - 1 - r) + rowBytes, width);
  if (height & 1) {
    uint8_t* row = RowAt(image, step, height / 2);
    swap(row, row + rowBytes, width / 2);
  }
}

template <int Bpp>
PrimitiveStatus MirrorInPlace(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis) {
  if (!image) return StatusNullPointer;
  if (const PrimitiveStatus st = CheckMirror(width, height, axis); st != StatusOk) return st;
  if (axis == MirrorAxisHorizontal) {
    ReverseRowsInPlace(image, step, static_cast<ptrdiff_t>(width) * Bpp, height);
  } else {
    MirrorInPlaceKernel<Bpp>(image, step, width, height, axis == MirrorAxisBoth ? 1 : 0);
  }
  return StatusOk;
}

// Mirrored rows of 1- and 2-byte pixels: 32-byte blocks of two reversed vectors
// written backwards from the row end, then 16, 8 and the last pixels.
template <int Bpp, bool LoadAligned, bool StoreAligned, bool Streaming>
void MirrorRow(const uint8_t* s, uint8_t* de, ptrdiff_t n) {
  auto reverse = [](__m128i v) {
#if ZT_IMAGE_TIER >= 3
    // One byte shuffle reverses the units.
    if constexpr (Bpp == 1)
      return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
    return _mm_shuffle_epi8(v, _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1));
#else
    v = Reverse16(v);
    if constexpr (Bpp == 1) v = SwapUnitBytes(v);
    return v;
#endif
  };
  // Four loads before four stores.
  for (; n >= 64; n -= 64, s += 64, de -= 64) {
    const __m128i v0 = reverse(Load<LoadAligned>(s)), v1 = reverse(Load<LoadAligned>(s + 16)),
                  v2 = reverse(Load<LoadAligned>(s + 32)), v3 = reverse(Load<LoadAligned>(s + 48));
    Store<StoreAligned, Streaming>(de - 16, v0);
    Store<StoreAligned, Streaming>(de - 32, v1);
    Store<StoreAligned, Streaming>(de - 48, v2);
    Store<StoreAligned, Streaming>(de - 64, v3);
  }
  for (; n >= 32; n -= 32, s += 32, de -= 32) {
    const __m128i v0 = reverse(Load<LoadAligned>(s)), v1 = reverse(Load<LoadAligned>(s + 16));
    Store<StoreAligned, Streaming>(de - 16, v0);
    Store<StoreAligned, Streaming>(de - 32, v1);
  }
  if (n >= 16) {
    Store<StoreAligned, Streaming>(de - 16, reverse(Load<LoadAligned>(s)));
    n -= 16;
    s += 16;
    de -= 16;
  }
  if (n >= 8) {
    __m128i v = _mm_shufflelo_epi16(Load8(s), 0x1B);
    if constexpr (Bpp == 1) v = SwapUnitBytes(v);
    Store8(de - 8, v);
    n -= 8;
    s += 8;
    de -= 8;
  }
#if ZT_IMAGE_TIER >= 2
  for (; n >= 2 * Bpp; n -= 2 * Bpp, s += 2 * Bpp, de -= 2 * Bpp) {
    std::memcpy(de - Bpp, s, Bpp);
    std::memcpy(de - 2 * Bpp, s + Bpp, Bpp);
  }
#endif
  for (; n > 0; n -= Bpp, s += Bpp, de -= Bpp) std::memcpy(de - Bpp, s, Bpp);
}

template <int Bpp>
void MirrorRows(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                int32_t bottomUp) {
  constexpr int64_t kStreamAbove = ZT_IMAGE_TIER == 1 ? 524288 : 1048576;
  const ptrdiff_t n = static_cast<ptrdiff_t>(width) * Bpp;
  uint8_t* const firstEnd = (bottomUp ? RowAt(dst, dstStep, height - 1) : dst) + n;
  const ptrdiff_t move = bottomUp ? -static_cast<ptrdiff_t>(dstStep) : dstStep;
  const bool aligned = Aligned16(src) && (srcStep & 15) == 0 && Aligned16(firstEnd) && (dstStep & 15) == 0;
  const bool streaming = aligned && StreamPastCache((int64_t{srcStep} + dstStep) * height, kStreamAbove);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = RowAt(src, srcStep, y);
    uint8_t* de = firstEnd + move * y;
    if (streaming) {
      MirrorRow<Bpp, true, true, true>(s, de, n);
    } else if (aligned) {
      MirrorRow<Bpp, true, true, false>(s, de, n);
    } else {
      const bool la = Aligned16(s), sa = Aligned16(de);
      if (la && sa) {
        MirrorRow<Bpp, true, true, false>(s, de, n);
      } else if (la) {
        MirrorRow<Bpp, true, false, false>(s, de, n);
      } else if (sa) {
        MirrorRow<Bpp, false, true, false>(s, de, n);
      } else {
        MirrorRow<Bpp, false, false, false>(s, de, n);
      }
    }
  }
  if (streaming) _mm_sfence();
}

template <int Bpp>
PrimitiveStatus MirrorCopySmall(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                int32_t height, int32_t axis) {
  if (!src || !dst) return StatusNullPointer;
  if (const PrimitiveStatus st = CheckMirror(width, height, axis); st != StatusOk) return st;
  if (axis != MirrorAxisHorizontal) {
    MirrorRows<Bpp>(src, srcStep, dst, dstStep, width, height, axis == MirrorAxisBoth ? 1 : 0);
    return StatusOk;
  }
  constexpr int64_t kStreamAbove = ZT_IMAGE_TIER == 1 ? 524288 : ZT_IMAGE_TIER == 2 ? 1048576 : 2097152;
  const int32_t streaming = StreamPastCache(std::llabs(int64_t{srcStep}) * height, kStreamAbove) ? 1 : 0;
  CopyRowsReversed(src, srcStep, dst, dstStep, int64_t{width} * Bpp, height, streaming);
  return StatusOk;
}
#endif

// Mirrored rows of 3-byte pixels, scalar: four pixels as three words, then a pair and a single pixel.
#if ZT_IMAGE_TIER >= 3
// Sixteen 3-byte pixels, 48 bytes in three vectors, in reverse order: each
// output vector gathers its bytes from the two or three source vectors it
// spans with byte shuffles (index -1 gives 0) and joins them.
struct Reversed48 {
  __m128i a, b, c;
};
inline Reversed48 ReversedSixteen24(const uint8_t* s) {
  const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
  const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
  const __m128i a =
      _mm_or_si128(_mm_shuffle_epi8(x2, _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1)),
                   _mm_shuffle_epi8(x1, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 14)));
  const __m128i b = _mm_or_si128(
      _mm_or_si128(_mm_shuffle_epi8(x0, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 15, -1)),
                   _mm_shuffle_epi8(x1, _mm_setr_epi8(15, -1, 11, 12, 13, 8, 9, 10, 5, 6, 7, 2, 3, 4, -1, 0))),
      _mm_shuffle_epi8(x2, _mm_setr_epi8(-1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)));
  const __m128i c =
      _mm_or_si128(_mm_shuffle_epi8(x0, _mm_setr_epi8(-1, 12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2)),
                   _mm_shuffle_epi8(x1, _mm_setr_epi8(1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)));
  return {a, b, c};
}
#endif

void MirrorRows24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  int32_t bottomUp) {
  const ptrdiff_t n = static_cast<ptrdiff_t>(width) * 3;
  uint8_t* const firstEnd = (bottomUp ? RowAt(dst, dstStep, height - 1) : dst) + n;
  const ptrdiff_t move = bottomUp ? -static_cast<ptrdiff_t>(dstStep) : dstStep;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = RowAt(src, srcStep, y);
    uint8_t* de = firstEnd + move * y;
    int32_t c = width;
#if ZT_IMAGE_TIER >= 3
    for (; c >= 16; c -= 16, s += 48, de -= 48) {
      const Reversed48 r = ReversedSixteen24(s);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(de - 48), r.a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(de - 32), r.b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(de - 16), r.c);
    }
#endif
    for (; c >= 4; c -= 4, s += 12, de -= 12) StoreWords24(de - 12, ReversedFour24(s));
#if ZT_IMAGE_TIER >= 2
    if (c >= 2) {
      std::memcpy(de - 3, s, 3);
      std::memcpy(de - 6, s + 3, 3);
      c -= 2;
      s += 6;
      de -= 6;
    }
#endif
    for (; c > 0; --c, s += 3, de -= 3) std::memcpy(de - 3, s, 3);
  }
}

#if ZT_MIRROR_32
void CopyReversed32(const uint8_t* src, uint8_t* dstEnd, int32_t count, int32_t streaming) {
  const uintptr_t end = reinterpret_cast<uintptr_t>(dstEnd);
  uint8_t* d = dstEnd;
  if (end & 3) {
    for (int32_t i = 0; i < count; ++i, src += 4) std::memcpy(d -= 4, src, 4);
    return;
  }
  // Pixels 2-3 as the low half, 0-1 as the high, then each half's two pixels exchanged.
  auto unit = [](const uint8_t* s) { return _mm_shuffle_epi32(_mm_unpacklo_epi64(Load8(s + 8), Load8(s)), 0xB1); };
  if (!streaming) {
    if ((end & 15) == 0 && (reinterpret_cast<uintptr_t>(src) & 7) == 0) {
      for (; count >= 16; count -= 16, src += 64, d -= 64) {
        for (int u = 0; u < 4; ++u) Store<true>(d - 16 * (u + 1), unit(src + 16 * u));
      }
    }
    for (; count > 0; --count, src += 4) std::memcpy(d -= 4, src, 4);
    return;
  }
  if ((end & 15) == 0) {
    for (; count >= 16; count -= 16, src += 64, d -= 64) {
      for (int u = 0; u < 4; ++u) Store<true, true>(d - 16 * (u + 1), unit(src + 16 * u));
    }
  }
  for (; count > 0; --count, src += 4) {
    int32_t v;
    std::memcpy(&v, src, 4);
    d -= 4;
    _mm_stream_si32(reinterpret_cast<int*>(d), v);
  }
  _mm_sfence();
}
#endif

#if ZT_MIRROR_32_IN_PLACE
// count 4-byte pixels from front exchanged, reversed, with the count pixels that end at backEnd.
void SwapReversedRun32(uint8_t* f, uint8_t* be, int32_t count) {
  if (count == 0) return;
  const uintptr_t fa = reinterpret_cast<uintptr_t>(f), ba = reinterpret_cast<uintptr_t>(be);
  if (((fa | ba) & 7) == 0) {
    if (((fa | ba) & 15) == 0) {
      for (; count >= 8; count -= 8, f += 32, be -= 32) {
        const __m128i f0 = Load<true>(f), f1 = Load<true>(f + 16), b0 = Load<true>(be - 16), b1 = Load<true>(be - 32);
        Store<true>(be - 16, _mm_shuffle_epi32(f0, 0x1B));
        Store<true>(be - 32, _mm_shuffle_epi32(f1, 0x1B));
        Store<true>(f, _mm_shuffle_epi32(b0, 0x1B));
        Store<true>(f + 16, _mm_shuffle_epi32(b1, 0x1B));
      }
    } else {
      for (; count >= 8; count -= 8, f += 32, be -= 32) {
        for (int u = 0; u < 4; ++u) {
          const __m128i x = Load8(f + 8 * u), y = Load8(be - 8 * (u + 1));
          Store8(be - 8 * (u + 1), _mm_shuffle_epi32(x, 0xE1));
          Store8(f + 8 * u, _mm_shuffle_epi32(y, 0xE1));
        }
      }
    }
  }
  for (; count > 0; --count, f += 4, be -= 4) SwapBytes<4>(f, be - 4);
}

// count bytes at a exchanged with count bytes at b: bytes until b is aligned,
// then chunks as wide as a's alignment allows, then one of each smaller piece.
void SwapByteRuns(uint8_t* a, uint8_t* b, int32_t count) {
  for (; count > 0 && !Aligned16(b); --count) SwapBytes<1>(a++, b++);
  const uintptr_t aa = reinterpret_cast<uintptr_t>(a);
  const int32_t chunk = (aa & 15) == 0 ? 32 : (aa & 7) == 0 ? 16 : (aa & 3) == 0 ? 8 : (aa & 1) == 0 ? 4 : 2;
  auto swap16 = [](uint8_t* x, uint8_t* y) {
    const __m128i p = Load<true>(x), q = Load<true>(y);
    Store<true>(x, q);
    Store<true>(y, p);
  };
  auto swap8 = [](uint8_t* x, uint8_t* y) {
    const __m128i p = Load8(x), q = Load8(y);
    Store8(x, q);
    Store8(y, p);
  };
  for (; count >= chunk; count -= chunk, a += chunk, b += chunk) {
    switch (chunk) {
      case 32:
        swap16(a, b);
        swap16(a + 16, b + 16);
        break;
      case 16:
        swap8(a, b);
        swap8(a + 8, b + 8);
        break;
      case 8:
        SwapBytes<4>(a, b);
        SwapBytes<4>(a + 4, b + 4);
        break;
      case 4:
        SwapBytes<2>(a, b);
        SwapBytes<2>(a + 2, b + 2);
        break;
      default:
        SwapBytes<1>(a, b);
        SwapBytes<1>(a + 1, b + 1);
        break;
    }
  }
  for (int32_t piece = 16; piece >= 1; piece /= 2) {
    if (piece >= chunk || count < piece) continue;
    switch (piece) {
      case 16:
        swap16(a, b);
        break;
      case 8:
        swap8(a, b);
        break;
      case 4:
        SwapBytes<4>(a, b);
        break;
      case 2:
        SwapBytes<2>(a, b);
        break;
      default:
        SwapBytes<1>(a, b);
        break;
    }
    a += piece;
    b += piece;
    count -= piece;
  }
}
#endif

}  // namespace
}  // namespace ZT_NS_IMAGE_MIRROR

#if ZT_MIRROR_SMALL
ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(ZT_MIRROR_IN_PLACE_T(MirrorImage16InPlace)) {
  return ZT_IMAGE_T(image_mirror)::MirrorInPlace<2>(image, step, width, height, axis);
}
ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(ZT_MIRROR_IN_PLACE_T(MirrorImage24InPlace)) {
  return ZT_IMAGE_T(image_mirror)::MirrorInPlace<3>(image, step, width, height, axis);
}
ZT_IMAGE_MIRROR_VARIANT(ZT_IMAGE_T(MirrorImage8)) {
  return ZT_IMAGE_T(image_mirror)::MirrorCopySmall<1>(src, srcStep, dst, dstStep, width, height, axis);
}
ZT_IMAGE_MIRROR_VARIANT(ZT_IMAGE_T(MirrorImage16)) {
  return ZT_IMAGE_T(image_mirror)::MirrorCopySmall<2>(src, srcStep, dst, dstStep, width, height, axis);
}
#endif

ZT_IMAGE_MIRROR_VARIANT(ZT_IMAGE_T(MirrorImage24)) {
  using namespace ZT_IMAGE_T(image_mirror);
  if (!src || !dst) return StatusNullPointer;
  if (const PrimitiveStatus st = CheckMirror(width, height, axis); st != StatusOk) return st;
  if (axis == MirrorAxisHorizontal) {
    CopyRowsReversed(src, srcStep, dst, dstStep, int64_t{width} * 3, height, 0);
  } else {
    MirrorRows24(src, srcStep, dst, dstStep, width, height, axis == MirrorAxisBoth ? 1 : 0);
  }
  return StatusOk;
}

#if ZT_MIRROR_32
void ZT_IMAGE_T(CopyReversed32)(const uint8_t* src, uint8_t* dstEnd, int32_t count, int32_t streaming) {
  ZT_IMAGE_T(image_mirror)::CopyReversed32(src, dstEnd, count, streaming);
}

ZT_IMAGE_MIRROR_VARIANT(ZT_IMAGE_T(MirrorImage32)) {
  using namespace ZT_IMAGE_T(image_mirror);
  if (!src || !dst) return StatusNullPointer;
  if (const PrimitiveStatus st = CheckMirror(width, height, axis); st != StatusOk) return st;
  constexpr int64_t kAskAbove = ZT_IMAGE_TIER == 1 ? 524288 : 1048576;
  const int64_t traffic = int64_t{width} * height * 8;
  int32_t streaming = 0;
  if (traffic > kAskAbove) {
    uint32_t size = 0;
    if (GetLargestCacheSize(&size) == StatusOk && traffic >= int64_t{size}) streaming = 1;
  }
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * 4;
  if (axis == MirrorAxisHorizontal) {
    CopyRowsReversed(src, srcStep, dst, dstStep, rowBytes, height, streaming);
    return StatusOk;
  }
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* end = RowAt(dst, dstStep, axis == MirrorAxisBoth ? height - 1 - r : r) + rowBytes;
    CopyReversed32(RowAt(src, srcStep, r), end, width, streaming);
  }
  return StatusOk;
}
#endif

#if ZT_MIRROR_32_IN_PLACE
ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(ZT_IMAGE_T(MirrorImage32InPlace)) {
  using namespace ZT_IMAGE_T(image_mirror);
  if (!image) return StatusNullPointer;
  if (const PrimitiveStatus st = CheckMirror(width, height, axis); st != StatusOk) return st;
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * 4;
  if (axis == MirrorAxisHorizontal) {
    for (int32_t r = 0; r < height / 2; ++r) {
      SwapByteRuns(RowAt(image, step, r), RowAt(image, step, height - 1 - r), static_cast<int32_t>(rowBytes));
    }
  } else if (axis == MirrorAxisVertical) {
    for (int32_t r = 0; r < height; ++r) {
      uint8_t* row = RowAt(image, step, r);
      SwapReversedRun32(row, row + rowBytes, width / 2);
    }
  } else {
    for (int32_t r = 0; r < height / 2; ++r) {
      SwapReversedRun32(RowAt(image, step, r), RowAt(image, step, height - 1 - r) + rowBytes, width);
    }
    if (height & 1) {
      uint8_t* row = RowAt(image, step, height / 2);
      SwapReversedRun32(row, row + rowBytes, width / 2);
    }
  }
  return StatusOk;
}
#endif
#undef ZT_NS_IMAGE_MIRROR
