// The image copies of one tier build (ZT_IMAGE_TIER 1 or 3). Tiers 1 and 2
// copy each row, or a contiguous picture as one run, with the row helper and
// a stream flag for pictures above 1 MiB that are at least the largest cache. Tiers 3 to 5 copy the picture with
// one kernel that chooses its path once: short rows, cached rows (aligned
// destination, loads matched to the source, a backward copy when the page
// offsets would make a forward one stall) or streaming past the caches when
// the picture is at least half the largest cache the processor describes.
#include <emmintrin.h>

#include <climits>
#include <cstring>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/tiers/image/image_tier_names.h"
#include "primitives/tiers/image/image_tiers.h"
#include "primitives/tiers/image/row_block_helpers.h"

#if ZT_IMAGE_TIER >= 3
#include <tmmintrin.h>
#endif

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_IMAGE_COPY ZT_IMAGE_T(image_copy)
namespace ZT_NS_IMAGE_COPY {
namespace {

const uint8_t* RowAt(const uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }
uint8_t* RowAt(uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }

#if ZT_IMAGE_TIER < 3
// A run of any length through the 32-bit helper, in pieces it can count.
void CopyRun(const uint8_t* s, uint8_t* d, int64_t n, int32_t streaming) {
  constexpr int64_t kPiece = int64_t{1} << 30;
  for (; n > kPiece; n -= kPiece, s += kPiece, d += kPiece)
    ZT_IMAGE_T(CopyRowBytes)(s, d, static_cast<int32_t>(kPiece), streaming);
  ZT_IMAGE_T(CopyRowBytes)(s, d, static_cast<int32_t>(n), streaming);
}

template <int Bpp>
PrimitiveStatus CopyImage(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                          int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  const int64_t rowBytes = int64_t{width} * Bpp;
  const int64_t total = rowBytes * height;
  // Streaming only past the caches: above 1 MiB and at least the largest cache described.
  uint32_t cache = 0;
  const int32_t streaming =
      total > 1048576 && GetLargestCacheSize(&cache) == StatusOk && total >= int64_t{cache} ? 1 : 0;
  // One merged run is counted in 32 bits; a larger picture goes row by row, with the same bytes.
  if (srcStep == rowBytes && dstStep == rowBytes && total <= INT32_MAX) {
    CopyRun(src, dst, total, streaming);
    return StatusOk;
  }
  for (int32_t row = 0; row < height; ++row)
    CopyRun(RowAt(src, srcStep, row), RowAt(dst, dstStep, row), rowBytes, streaming);
  return StatusOk;
}
#else
inline __m128i LoadA(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i LoadU(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreA(uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline void StoreU(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void Move8(const uint8_t* s, uint8_t* d) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
}
inline void Move4(const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 4); }
inline void Move2(const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 2); }
inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// The leaf-2 descriptors of every cache of 512 KB and more, largest first:
// the processor facts of primitives/dispatch/, which the zero kernels and the
// signal group's copies and fills ask too. Data only, so every tier may share it.
constexpr const CacheDescriptor* CacheDescriptorSizeTable = CompactCacheDescriptorTable;

// Short rows (under 64 bytes), forwards; the last 0 to 3 bytes from the row end backwards.
void CopyShortRow(const uint8_t* s, uint8_t* d, int32_t n) {
  int32_t i = 0;
  if (n & 32) {
    for (int k = 0; k < 32; k += 8) Move8(s + k, d + k);
    i += 32;
  }
  if (n & 16) {
    Move8(s + i, d + i);
    Move8(s + i + 8, d + i + 8);
    i += 16;
  }
  if (n & 8) {
    Move8(s + i, d + i);
    i += 8;
  }
  if (n & 4) {
    Move4(s + i, d + i);
    i += 4;
  }
  for (int32_t j = n - 1; j >= i; --j) d[j] = s[j];
}

// Under 64 bytes to an aligned destination, forwards, by the bits of the count.
template <bool AlignedSource>
void CopyTail(const uint8_t* s, uint8_t* d, int32_t n) {
  auto load = [](const uint8_t* p) { return AlignedSource ? LoadA(p) : LoadU(p); };
  if (n & 32) {
    StoreA(d, load(s));
    StoreA(d + 16, load(s + 16));
    s += 32;
    d += 32;
  }
  if (n & 16) {
    StoreA(d, load(s));
    s += 16;
    d += 16;
  }
  if (n & 8) {
    Move8(s, d);
    s += 8;
    d += 8;
  }
  if (n & 4) {
    Move4(s, d);
    s += 4;
    d += 4;
  }
  if (n & 2) {
    Move2(s, d);
    s += 2;
    d += 2;
  }
  if (n & 1) *d = *s;
}

// Both aligned; the destination's page offset lies just above the source's, so
// the row is copied from its end: the odd pieces first, then 64-byte blocks.
void CopyBackward(const uint8_t* s, uint8_t* d, int32_t n) {
  int32_t e = n;
  if (e & 1) {
    e -= 1;
    d[e] = s[e];
  }
  if (e & 2) {
    e -= 2;
    Move2(s + e, d + e);
  }
  if (e & 4) {
    e -= 4;
    Move4(s + e, d + e);
  }
  if (e & 8) {
    e -= 8;
    Move8(s + e, d + e);
  }
  if (e & 16) {
    e -= 16;
    StoreA(d + e, LoadA(s + e));
  }
  if (e & 32) {
    e -= 32;
    const __m128i a = LoadA(s + e + 16), b = LoadA(s + e);
    StoreA(d + e + 16, a);
    StoreA(d + e, b);
  }
  while (e > 0) {
    e -= 64;
    const __m128i a = LoadA(s + e + 48), b = LoadA(s + e + 32), c = LoadA(s + e + 16), f = LoadA(s + e);
    StoreA(d + e + 48, a);
    StoreA(d + e + 32, b);
    StoreA(d + e + 16, c);
    StoreA(d + e, f);
  }
}

// A source 4, 8 or 12 bytes past a 16-byte boundary: aligned loads joined by
// the byte-align operation, whose shift must be an immediate.
template <int Offset>
void CopyAlignedPairs(const uint8_t*& s, uint8_t*& d, int32_t& n) {
  const uint8_t* base = s - Offset;
  for (; n >= 80; n -= 64, base += 64, s += 64, d += 64) {
    const __m128i a0 = LoadA(base), a1 = LoadA(base + 16), a2 = LoadA(base + 32), a3 = LoadA(base + 48),
                  a4 = LoadA(base + 64);
    StoreA(d, _mm_alignr_epi8(a1, a0, Offset));
    StoreA(d + 16, _mm_alignr_epi8(a2, a1, Offset));
    StoreA(d + 32, _mm_alignr_epi8(a3, a2, Offset));
    StoreA(d + 48, _mm_alignr_epi8(a4, a3, Offset));
  }
}

// Runs of 1 KiB up to 256 KiB: the processor's string move writes whole
// cache lines at a time, faster than 16-byte stores (base x86, no vector set
// needed). Past 256 KiB the run leaves the core's own caches and the vector
// loop below kept pace better (2 MiB runs 9 % faster on an AMD part, none
// slower), so longer runs take it.
void StringCopy(const uint8_t* s, uint8_t* d, int32_t n) {
  size_t count = static_cast<size_t>(n);
  asm volatile("rep movsb" : "+S"(s), "+D"(d), "+c"(count) : : "memory");
}

constexpr int32_t kStringMin = 1024, kStringMax = 262144;

void CopyCachedRow(const uint8_t* s, uint8_t* d, int32_t n) {
  if (n >= kStringMin && n <= kStringMax) {
    StringCopy(s, d, n);
    return;
  }
  if (!Aligned16(d)) {
    const int32_t a = 16 - static_cast<int32_t>(reinterpret_cast<uintptr_t>(d) & 15);
    StoreU(d, LoadU(s));
    s += a;
    d += a;
    n -= a;
    if (n < 64) {
      if (Aligned16(s)) {
        CopyTail<true>(s, d, n);
      } else {
        CopyTail<false>(s, d, n);
      }
      return;
    }
  }
  const uintptr_t sa = reinterpret_cast<uintptr_t>(s);
  if ((sa & 15) == 0) {
    const uint32_t gap = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(d) & 4095) - (sa & 4095)) & 4095u;
    if (gap >= 1 && gap <= 160) {
      CopyBackward(s, d, n);
      return;
    }
    for (; n >= 64; n -= 64, s += 64, d += 64) {
      const __m128i a = LoadA(s), b = LoadA(s + 16), c = LoadA(s + 32), f = LoadA(s + 48);
      StoreA(d, a);
      StoreA(d + 16, b);
      StoreA(d + 32, c);
      StoreA(d + 48, f);
    }
    CopyTail<true>(s, d, n);
    return;
  }
  if ((sa & 3) == 0) {
    StoreA(d, LoadU(s));
    s += 16;
    d += 16;
    n -= 16;
    switch (sa & 15) {
      case 4:
        CopyAlignedPairs<4>(s, d, n);
        break;
      case 8:
        CopyAlignedPairs<8>(s, d, n);
        break;
      default:
        CopyAlignedPairs<12>(s, d, n);
        break;
    }
  }
  for (; n >= 64; n -= 64, s += 64, d += 64) {
    const __m128i a = LoadU(s), b = LoadU(s + 16), c = LoadU(s + 32), f = LoadU(s + 48);
    StoreA(d, a);
    StoreA(d + 16, b);
    StoreA(d + 32, c);
    StoreA(d + 48, f);
  }
  CopyTail<false>(s, d, n);
}

// Reads one byte of every 64-byte line so the block is in flight before it is copied.
void TouchAscending(const uint8_t* s, int32_t n) {
  uint8_t sink = 0;
  for (int32_t off = 0; off < n; off += 64)
    sink = static_cast<uint8_t>(sink ^ *static_cast<const volatile uint8_t*>(s + off));
  asm volatile("" : : "r"(sink));
}
void TouchDescending(const uint8_t* s, int32_t n) {
  uint8_t sink = 0;
  for (int32_t off = n - 64; off >= 0; off -= 64)
    sink = static_cast<uint8_t>(sink ^ *static_cast<const volatile uint8_t*>(s + off));
  asm volatile("" : : "r"(sink));
}

void StreamPieces(const uint8_t*& s, uint8_t*& d, int32_t count) {
  for (int32_t i = 0; i < count; ++i, s += 16, d += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(d), LoadU(s));
}

void CopyStreamingRow(const uint8_t* s, uint8_t* d, int32_t n) {
  for (; n > 0 && !Aligned16(d); --n) *d++ = *s++;
  constexpr int32_t kBlock = 262144;
  for (; n >= kBlock; n -= kBlock) {
    TouchAscending(s, kBlock);
    StreamPieces(s, d, kBlock / 16);
  }
  TouchDescending(s, n);
  StreamPieces(s, d, n / 16);
  for (int32_t i = 0; i < (n & 15); ++i) d[i] = s[i];
}

template <int Bpp>
PrimitiveStatus CopyImage(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                          int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  const int64_t rowBytes = int64_t{width} * Bpp;
  if (rowBytes <= INT32_MAX) {
    ZT_IMAGE_T(CopyImageBytesKernel)(src, srcStep, dst, dstStep, static_cast<int32_t>(rowBytes), height);
    return StatusOk;
  }
  // Rows past the kernel's 32-bit count go in halves of whole pixels.
  const int32_t half = static_cast<int32_t>(int64_t{width / 2} * Bpp);
  ZT_IMAGE_T(CopyImageBytesKernel)(src, srcStep, dst, dstStep, half, height);
  ZT_IMAGE_T(CopyImageBytesKernel)
  (src + half, srcStep, dst + half, dstStep, static_cast<int32_t>(rowBytes - half), height);
  return StatusOk;
}
#endif

}  // namespace
}  // namespace ZT_NS_IMAGE_COPY

#if ZT_IMAGE_TIER >= 3
namespace ZT_NS_IMAGE_COPY {
namespace {
int32_t FindCacheSize() {
  if (!IsGenuineIntel()) return -1;
  return CacheSizeFromDescriptors(CacheDescriptorSizeTable);
}
}  // namespace
}  // namespace ZT_NS_IMAGE_COPY

// The real processor's answer is kept: under a hypervisor each identification
// read traps, about a microsecond, a few per cent of a 2 MiB copy. A synthetic
// processor is asked anew every time, as tests swap them.
int32_t ZT_IMAGE_T(CopyCacheSize)() {
  using namespace ZT_IMAGE_T(image_copy);
  if (!CpuidIsHardware()) return FindCacheSize();
  static const int32_t kept = FindCacheSize();
  return kept;
}

void ZT_IMAGE_T(CopyImageBytesKernel)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                      int32_t rowBytes, int32_t height) {
  using namespace ZT_IMAGE_T(image_copy);
  const int64_t total = int64_t{rowBytes} * height;
  if (srcStep == rowBytes && dstStep == rowBytes && total <= INT32_MAX) {
    rowBytes = static_cast<int32_t>(total);
    height = 1;
  }
  enum { Short, Cached, Streaming } path = Cached;
  if (rowBytes < 64) {
    path = Short;
  } else if (total >= 1048576) {
    const int32_t size = ZT_IMAGE_T(CopyCacheSize)();
    if (size > 0 && total >= (size >> 1)) path = Streaming;
  }
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* d = RowAt(dst, dstStep, row);
    switch (path) {
      case Short:
        CopyShortRow(s, d, rowBytes);
        break;
      case Cached:
        CopyCachedRow(s, d, rowBytes);
        break;
      case Streaming:
        CopyStreamingRow(s, d, rowBytes);
        break;
    }
  }
  if (path == Streaming) _mm_sfence();
}
#endif

ZT_IMAGE_COPY_VARIANT(ZT_IMAGE_T(CopyImage8)) {
  return ZT_IMAGE_T(image_copy)::CopyImage<1>(src, srcStep, dst, dstStep, width, height);
}
ZT_IMAGE_COPY_VARIANT(ZT_IMAGE_T(CopyImage16Kernel)) {
  return ZT_IMAGE_T(image_copy)::CopyImage<2>(src, srcStep, dst, dstStep, width, height);
}
ZT_IMAGE_COPY_VARIANT(ZT_IMAGE_T(CopyImage16)) {
  return ZT_IMAGE_T(CopyImage16Kernel)(src, srcStep, dst, dstStep, width, height);
}
ZT_IMAGE_COPY_VARIANT(ZT_IMAGE_T(CopyImage24)) {
  return ZT_IMAGE_T(image_copy)::CopyImage<3>(src, srcStep, dst, dstStep, width, height);
}
ZT_IMAGE_COPY_VARIANT(ZT_IMAGE_T(CopyImage32)) {
  return ZT_IMAGE_T(image_copy)::CopyImage<4>(src, srcStep, dst, dstStep, width, height);
}
#undef ZT_NS_IMAGE_COPY
