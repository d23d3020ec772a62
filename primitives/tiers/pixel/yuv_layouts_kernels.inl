// Reordering of YUV samples between packed 4:2:2, planar 4:2:2 and 4:2:0 and
// NV12, of one tier build, compiled once per tier file with ZT_PIXEL_TIER
// set. Whole 16-byte vectors are moved by byte interleaving (packing) or by
// masks, shifts and packs (splitting; tiers 3 to 5 reorder within groups by
// byte shuffles); the pixel pairs a row leaves go one at
// a time. The bytes are those of the reference; pictures past the caches
// that meet a family's alignment rule are written with streaming stores,
// which never change them. Every helper has internal linkage inside the build's namespace.
#include <emmintrin.h>
#if ZT_PIXEL_TIER >= 3
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/tiers/image/row_block_helpers.h"
#include "primitives/tiers/pixel/pixel_tiers.h"
#include "primitives/tiers/pixel/tier_names.h"

// Builds that serve a tier range carry the range in their names.
#if ZT_PIXEL_TIER == 1
#define ZT_PIXEL_RANGE(name) ZT_TIER_RUN_NAME(name, 1, 2)
#elif ZT_PIXEL_TIER == 3
#define ZT_PIXEL_RANGE(name) ZT_TIER_RUN_NAME(name, 3, 5)
#endif

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_PIXEL_YUV_LAYOUTS ZT_PIXEL_T(pixel_yuv_layouts)
namespace ZT_NS_PIXEL_YUV_LAYOUTS {
namespace {

const uint8_t* RowAt(const uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }
uint8_t* RowAt(uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

bool PlanesNull(const uint8_t* const* planes, const int32_t* steps) {
  return !planes || !steps || !planes[0] || !planes[1] || !planes[2];
}

// The streaming rule: a step sum times the height, wrapped to signed 32 bits,
// above 512 KiB and at least the largest cache the processor describes. A
// picture that fits in the cache is read back from it by the next stage
// faster than from memory, so streaming it only costs; an unknown cache size
// keeps the stores ordinary.
bool LargePicture(uint32_t stepSum, int32_t height) {
  const int32_t traffic = static_cast<int32_t>(stepSum * static_cast<uint32_t>(height));
  if (traffic <= 0x80000) return false;
  uint32_t cache = 0;
  return GetLargestCacheSize(&cache) == StatusOk && int64_t{traffic} >= int64_t{cache};
}

__m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// Streaming stores only reach 16-byte aligned addresses: callers choose them only for aligned rows.
void Store16(uint8_t* p, __m128i v, bool stream) {
  if (stream) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
}

// Planar rows to packed 4:2:2: output row r takes luma row r and chroma row
// r >> chromaShift; `first` fills the chroma byte after Y0 (YUY2) or the
// first byte (UYVY), `second` the other chroma byte.
template <bool Uyvy>
void PlanarToPacked(const uint8_t* y, int32_t yStep, const uint8_t* first, int32_t firstStep, const uint8_t* second,
                    int32_t secondStep, uint8_t* dst, int32_t dstStep, int32_t pixels, int32_t rows, int chromaShift,
                    bool stream) {
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* ly = RowAt(y, yStep, row);
    const uint8_t* c1 = RowAt(first, firstStep, row >> chromaShift);
    const uint8_t* c2 = RowAt(second, secondStep, row >> chromaShift);
    uint8_t* d = RowAt(dst, dstStep, row);
    int32_t x = 0;
    // 32 pixels a step: whole 16-byte chroma loads.
    for (; x + 32 <= pixels; x += 32) {
      const __m128i a = Load16(c1 + x / 2), b = Load16(c2 + x / 2);
      const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
      const __m128i y0 = Load16(ly + x), y1 = Load16(ly + x + 16);
      Store16(d + 2 * x, Uyvy ? _mm_unpacklo_epi8(lo, y0) : _mm_unpacklo_epi8(y0, lo), stream);
      Store16(d + 2 * x + 16, Uyvy ? _mm_unpackhi_epi8(lo, y0) : _mm_unpackhi_epi8(y0, lo), stream);
      Store16(d + 2 * x + 32, Uyvy ? _mm_unpacklo_epi8(hi, y1) : _mm_unpacklo_epi8(y1, hi), stream);
      Store16(d + 2 * x + 48, Uyvy ? _mm_unpackhi_epi8(hi, y1) : _mm_unpackhi_epi8(y1, hi), stream);
    }
    for (; x + 16 <= pixels; x += 16) {
      const __m128i luma = Load16(ly + x);
      const __m128i chroma = _mm_unpacklo_epi8(Load8(c1 + x / 2), Load8(c2 + x / 2));
      Store16(d + 2 * x, Uyvy ? _mm_unpacklo_epi8(chroma, luma) : _mm_unpacklo_epi8(luma, chroma), stream);
      Store16(d + 2 * x + 16, Uyvy ? _mm_unpackhi_epi8(chroma, luma) : _mm_unpackhi_epi8(luma, chroma), stream);
    }
    for (; x + 1 < pixels; x += 2) {
      uint8_t* o = d + 2 * x;
      const uint8_t group[4] = {Uyvy ? c1[x / 2] : ly[x], Uyvy ? ly[x] : c1[x / 2], Uyvy ? c2[x / 2] : ly[x + 1],
                                Uyvy ? ly[x + 1] : c2[x / 2]};
      std::memcpy(o, group, 4);
    }
  }
}

// Planar 4:2:0 rows to packed 4:2:2, a pair of output rows at a time: one
// chroma load serves both rows, 32 pixels a step, then at most one step of
// 16 and the pairs left one at a time. The bytes of PlanarToPacked with a
// chroma shift of 1.
template <bool Uyvy>
void PlanarPairsToPacked(const uint8_t* y, int32_t yStep, const uint8_t* first, int32_t firstStep,
                         const uint8_t* second, int32_t secondStep, uint8_t* dst, int32_t dstStep, int32_t pixels,
                         int32_t rows, bool stream) {
  auto pack = [](__m128i luma, __m128i chroma, bool high) {
    if (high) return Uyvy ? _mm_unpackhi_epi8(chroma, luma) : _mm_unpackhi_epi8(luma, chroma);
    return Uyvy ? _mm_unpacklo_epi8(chroma, luma) : _mm_unpacklo_epi8(luma, chroma);
  };
  for (int32_t row = 0; row + 1 < rows; row += 2) {
    const uint8_t* l0 = RowAt(y, yStep, row);
    const uint8_t* l1 = RowAt(y, yStep, row + 1);
    const uint8_t* c1 = RowAt(first, firstStep, row >> 1);
    const uint8_t* c2 = RowAt(second, secondStep, row >> 1);
    uint8_t* d0 = RowAt(dst, dstStep, row);
    uint8_t* d1 = RowAt(dst, dstStep, row + 1);
    int32_t x = 0;
    for (; x + 32 <= pixels; x += 32) {
      const __m128i a = Load16(c1 + x / 2), b = Load16(c2 + x / 2);
      const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
      const __m128i y00 = Load16(l0 + x), y01 = Load16(l0 + x + 16);
      const __m128i y10 = Load16(l1 + x), y11 = Load16(l1 + x + 16);
      Store16(d0 + 2 * x, pack(y00, lo, false), stream);
      Store16(d0 + 2 * x + 16, pack(y00, lo, true), stream);
      Store16(d0 + 2 * x + 32, pack(y01, hi, false), stream);
      Store16(d0 + 2 * x + 48, pack(y01, hi, true), stream);
      Store16(d1 + 2 * x, pack(y10, lo, false), stream);
      Store16(d1 + 2 * x + 16, pack(y10, lo, true), stream);
      Store16(d1 + 2 * x + 32, pack(y11, hi, false), stream);
      Store16(d1 + 2 * x + 48, pack(y11, hi, true), stream);
    }
    if (x + 16 <= pixels) {
      const __m128i chroma = _mm_unpacklo_epi8(Load8(c1 + x / 2), Load8(c2 + x / 2));
      const __m128i y0 = Load16(l0 + x), y1 = Load16(l1 + x);
      Store16(d0 + 2 * x, pack(y0, chroma, false), stream);
      Store16(d0 + 2 * x + 16, pack(y0, chroma, true), stream);
      Store16(d1 + 2 * x, pack(y1, chroma, false), stream);
      Store16(d1 + 2 * x + 16, pack(y1, chroma, true), stream);
      x += 16;
    }
    for (; x + 1 < pixels; x += 2) {
      const uint8_t u = c1[x / 2], v = c2[x / 2];
      const uint8_t g0[4] = {Uyvy ? u : l0[x], Uyvy ? l0[x] : u, Uyvy ? v : l0[x + 1], Uyvy ? l0[x + 1] : v};
      const uint8_t g1[4] = {Uyvy ? u : l1[x], Uyvy ? l1[x] : u, Uyvy ? v : l1[x + 1], Uyvy ? l1[x + 1] : v};
      std::memcpy(d0 + 2 * x, g0, 4);
      std::memcpy(d1 + 2 * x, g1, 4);
    }
  }
}

// Packed 4:2:2 rows to planes: every row gives its luma, and rows whose index
// is a multiple of 2^chromaShift give chroma row r >> chromaShift; `first`
// takes the chroma byte after Y0 (YUY2) or the first byte (UYVY).
// One packed row to its luma and, with Chroma, its two chroma rows.
template <bool Uyvy, bool Chroma>
void PackedRowToPlanar(const uint8_t* s, uint8_t* ly, uint8_t* c1, uint8_t* c2, int32_t pixels) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  int32_t x = 0;
  for (; x + 16 <= pixels; x += 16) {
    const __m128i a = Load16(s + 2 * x), b = Load16(s + 2 * x + 16);
    const __m128i luma = Uyvy ? _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8))
                              : _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ly + x), luma);
    if constexpr (Chroma) {
      const __m128i pairs = Uyvy ? _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes))
                                 : _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
#if ZT_PIXEL_TIER >= 3
      const __m128i split =
          _mm_shuffle_epi8(pairs, _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(c1 + x / 2), split);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(c2 + x / 2), _mm_unpackhi_epi64(split, split));
#else
      const __m128i zero = _mm_setzero_si128();
      _mm_storel_epi64(reinterpret_cast<__m128i*>(c1 + x / 2), _mm_packus_epi16(_mm_and_si128(pairs, lowBytes), zero));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(c2 + x / 2), _mm_packus_epi16(_mm_srli_epi16(pairs, 8), zero));
#endif
    }
  }
  for (; x + 1 < pixels; x += 2) {
    const uint8_t* g = s + 2 * x;
    ly[x] = Uyvy ? g[1] : g[0];
    ly[x + 1] = Uyvy ? g[3] : g[2];
    if constexpr (Chroma) {
      c1[x / 2] = Uyvy ? g[0] : g[1];
      c2[x / 2] = Uyvy ? g[2] : g[3];
    }
  }
}

// Packed 4:2:2 rows to planes: every row gives its luma, and rows whose index
// is a multiple of 2^chromaShift give chroma row r >> chromaShift; `first`
// takes the chroma byte after Y0 (YUY2) or the first byte (UYVY). Whether a
// row gives chroma is settled per row, outside its loop.
template <bool Uyvy>
void PackedToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* y, int32_t yStep, uint8_t* first, int32_t firstStep,
                    uint8_t* second, int32_t secondStep, int32_t pixels, int32_t rows, int chromaShift) {
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* ly = RowAt(y, yStep, row);
    uint8_t* c1 = RowAt(first, firstStep, row >> chromaShift);
    uint8_t* c2 = RowAt(second, secondStep, row >> chromaShift);
    if ((row & ((1 << chromaShift) - 1)) == 0) {
      PackedRowToPlanar<Uyvy, true>(s, ly, c1, c2, pixels);
    } else {
      PackedRowToPlanar<Uyvy, false>(s, ly, c1, c2, pixels);
    }
  }
}

// Byte reorders within every 4-byte group of packed rows.
enum class Swap { Pairs, Chroma };

template <Swap kind>
__m128i Swapped(__m128i x) {
  if constexpr (kind == Swap::Pairs) {
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
  } else {
    // a, b, c, d to a, d, c, b
#if ZT_PIXEL_TIER >= 3
    return _mm_shuffle_epi8(x, _mm_setr_epi8(0, 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13));
#else
    const __m128i kept = _mm_and_si128(x, _mm_set1_epi32(0x00FF00FF));
    const __m128i b = _mm_slli_epi32(_mm_and_si128(x, _mm_set1_epi32(0x0000FF00)), 16);
    const __m128i d = _mm_slli_epi32(_mm_srli_epi32(x, 24), 8);
    return _mm_or_si128(_mm_or_si128(kept, b), d);
#endif
  }
}

// The streaming choice is made once per call, outside the loops, and two
// vectors go per step: the loop's speed then does not hang on where it lies.
template <Swap kind, bool Stream>
void SwapGroupsAs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t pixels, int32_t rows) {
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* d = RowAt(dst, dstStep, row);
    int32_t x = 0;
    for (; x + 16 <= pixels; x += 16) {
      const __m128i first = Swapped<kind>(Load16(s + 2 * x)), second = Swapped<kind>(Load16(s + 2 * x + 16));
      Store16(d + 2 * x, first, Stream);
      Store16(d + 2 * x + 16, second, Stream);
    }
    for (; x + 8 <= pixels; x += 8) Store16(d + 2 * x, Swapped<kind>(Load16(s + 2 * x)), Stream);
    for (; x + 1 < pixels; x += 2) {
      const uint8_t* g = s + 2 * x;
      const bool pairs = kind == Swap::Pairs;
      const uint8_t group[4] = {pairs ? g[1] : g[0], pairs ? g[0] : g[3], pairs ? g[3] : g[2], pairs ? g[2] : g[1]};
      std::memcpy(d + 2 * x, group, 4);
    }
  }
}

template <Swap kind>
void SwapGroups(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t pixels, int32_t rows,
                bool stream) {
  if (stream) {
    SwapGroupsAs<kind, true>(src, srcStep, dst, dstStep, pixels, rows);
  } else {
    SwapGroupsAs<kind, false>(src, srcStep, dst, dstStep, pixels, rows);
  }
}

// Luma rows go through the tier's byte-run copy, without streaming.
void CopyRow(const uint8_t* s, uint8_t* d, int32_t n) { ZT_PIXEL_T(CopyRowBytes)(s, d, n, 0); }

// Rows whose steps all equal their width in bytes lie end to end: the
// picture is then one run, taken in one pass instead of row by row (the
// bytes are the same). Runs past 2^31 bytes stay row by row.
bool Contiguous(int32_t rowBytes, int32_t rows, std::initializer_list<int32_t> steps) {
  for (const int32_t step : steps) {
    if (step != rowBytes) return false;
  }
  return int64_t{rowBytes} * rows <= INT32_MAX;
}

void CopyRows(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t n, int32_t rows) {
  if (Contiguous(n, rows, {srcStep, dstStep})) {
    CopyRow(src, dst, n * rows);
    return;
  }
  for (int32_t row = 0; row < rows; ++row) CopyRow(RowAt(src, srcStep, row), RowAt(dst, dstStep, row), n);
}

void FenceIf(bool stream) {
  if (stream) _mm_sfence();
}

}  // namespace
}  // namespace ZT_NS_PIXEL_YUV_LAYOUTS

#define ZT_PIXEL_NS ZT_PIXEL_T(pixel_yuv_layouts)

// Packed and planar 4:2:2.
#if ZT_PIXEL_TIER != 2
ZT_PIXEL_FROM_PLANAR_VARIANT(ZT_PIXEL_T(ConvertPlanar422ToYuy2)) {
  using namespace ZT_PIXEL_NS;
  if (PlanesNull(planes, steps) || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  PlanarToPacked<false>(planes[0], steps[0], planes[1], steps[1], planes[2], steps[2], dst, dstStep, width & ~1, height,
                        0, false);
  return StatusOk;
}

ZT_PIXEL_FROM_PLANAR_VARIANT(ZT_PIXEL_RANGE(ConvertPlanar422ToYuy2Yv16)) {
  using namespace ZT_PIXEL_NS;
  if (PlanesNull(planes, steps) || !dst) return StatusNullPointer;
  if (width < 2) return StatusBadSize;
  if (height < 1) return StatusOk;
  const uint32_t stepSum = static_cast<uint32_t>(steps[0]) + static_cast<uint32_t>(steps[1]) +
                           static_cast<uint32_t>(steps[2]) + static_cast<uint32_t>(dstStep);
  const bool stream = LargePicture(stepSum, height) && Aligned16(dst) && (dstStep & 15) == 0;
  PlanarToPacked<false>(planes[0], steps[0], planes[2], steps[2], planes[1], steps[1], dst, dstStep, width & ~1, height,
                        0, stream);
  FenceIf(stream);
  return StatusOk;
}

ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_T(ConvertYuy2ToPlanar422)) {
  using namespace ZT_PIXEL_NS;
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  PackedToPlanar<false>(src, srcStep, planes[0], steps[0], planes[1], steps[1], planes[2], steps[2], width & ~1, height,
                        0);
  return StatusOk;
}

ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_T(ConvertYuy2ToPlanar422Yv16)) {
  using namespace ZT_PIXEL_NS;
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2) return StatusBadSize;
  PackedToPlanar<false>(src, srcStep, planes[0], steps[0], planes[2], steps[2], planes[1], steps[1], width & ~1, height,
                        0);
  return StatusOk;
}

ZT_PIXEL_PACKED_VARIANT(ZT_PIXEL_T(SwapYuy2Chroma)) {
  using namespace ZT_PIXEL_NS;
  if (!src || !dst) return StatusNullPointer;
  if (width < 2) return StatusBadSize;
  const uint32_t stepSum = static_cast<uint32_t>(srcStep) + static_cast<uint32_t>(dstStep);
  const bool stream = height > 0 && LargePicture(stepSum, height) && Aligned16(dst) && (dstStep & 15) == 0;
  SwapGroups<Swap::Chroma>(src, srcStep, dst, dstStep, width & ~1, height, stream);
  FenceIf(stream);
  return StatusOk;
}

ZT_PIXEL_PACKED_VARIANT(ZT_PIXEL_RANGE(SwapYuy2ToUyvy)) {
  using namespace ZT_PIXEL_NS;
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  SwapGroups<Swap::Pairs>(src, srcStep, dst, dstStep, width & ~1, height, false);
  return StatusOk;
}

ZT_PIXEL_PACKED_VARIANT(ZT_PIXEL_RANGE(SwapUyvyToYuy2)) {
  using namespace ZT_PIXEL_NS;
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  const uint32_t stepSum = static_cast<uint32_t>(srcStep) + static_cast<uint32_t>(dstStep);
  const bool stream = LargePicture(stepSum, height) && Aligned16(dst) && (dstStep & 15) == 0;
  SwapGroups<Swap::Pairs>(src, srcStep, dst, dstStep, width & ~1, height, stream);
  FenceIf(stream);
  return StatusOk;
}

// Planar 4:2:0 to packed: each plane moves by the step of its own index, as in tier 0.
ZT_PIXEL_FROM_PLANAR_VARIANT(ZT_PIXEL_RANGE(ConvertPlanar420ToUyvy)) {
  using namespace ZT_PIXEL_NS;
  if (PlanesNull(planes, steps) || !dst) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  const uint32_t stepSum = static_cast<uint32_t>(steps[0]) + static_cast<uint32_t>(steps[1]) +
                           static_cast<uint32_t>(steps[2]) + static_cast<uint32_t>(dstStep);
  const bool stream = LargePicture(stepSum, height & ~1) && Aligned16(dst) && (dstStep & 15) == 0;
  PlanarPairsToPacked<true>(planes[0], steps[0], planes[2], steps[2], planes[1], steps[1], dst, dstStep, width & ~1,
                            height & ~1, stream);
  FenceIf(stream);
  return StatusOk;
}
#endif

ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_T(ConvertUyvyToPlanar422)) {
  using namespace ZT_PIXEL_NS;
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2) return StatusBadSize;
  PackedToPlanar<true>(src, srcStep, planes[0], steps[0], planes[1], steps[1], planes[2], steps[2], width & ~1, height,
                       0);
  return StatusOk;
}

// Planar 4:2:0 to YUY2 streams only when every pointer and step is on 16 bytes.
#if ZT_PIXEL_TIER == 3
#define ZT_PIXEL_PLANAR420_TO_YUY2 ConvertPlanar420ToYuy2_T3to5
#else
#define ZT_PIXEL_PLANAR420_TO_YUY2 ZT_PIXEL_T(ConvertPlanar420ToYuy2)
#endif
ZT_PIXEL_FROM_PLANAR_VARIANT(ZT_PIXEL_PLANAR420_TO_YUY2) {
  using namespace ZT_PIXEL_NS;
  if (PlanesNull(planes, steps) || !dst) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  const uint32_t stepSum = static_cast<uint32_t>(steps[0]) + static_cast<uint32_t>(steps[1]) +
                           static_cast<uint32_t>(steps[2]) + static_cast<uint32_t>(dstStep);
  const bool stream = LargePicture(stepSum, height) && Aligned16(planes[0]) && Aligned16(planes[1]) &&
                      Aligned16(planes[2]) && Aligned16(dst) && ((steps[0] | steps[1] | steps[2] | dstStep) & 15) == 0;
  PlanarPairsToPacked<false>(planes[0], steps[0], planes[2], steps[2], planes[1], steps[1], dst, dstStep, width & ~1,
                             height & ~1, stream);
  FenceIf(stream);
  return StatusOk;
}

// Packed 4:2:2 to planar 4:2:0: the chroma of the first row of each pair.
ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_T(ConvertYuy2ToPlanar420)) {
  using namespace ZT_PIXEL_NS;
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  PackedToPlanar<false>(src, srcStep, planes[0], steps[0], planes[1], steps[1], planes[2], steps[2], width & ~1,
                        height & ~1, 1);
  return StatusOk;
}

ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_T(ConvertYuy2ToPlanar420Yv12)) {
  using namespace ZT_PIXEL_NS;
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  PackedToPlanar<false>(src, srcStep, planes[0], steps[0], planes[2], steps[2], planes[1], steps[1], width & ~1,
                        height & ~1, 1);
  return StatusOk;
}

ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_T(ConvertUyvyToPlanar420)) {
  using namespace ZT_PIXEL_NS;
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  PackedToPlanar<true>(src, srcStep, planes[0], steps[0], planes[1], steps[1], planes[2], steps[2], width & ~1,
                       height & ~1, 1);
  return StatusOk;
}

// NV12 and planar 4:2:0: the luma copied, the chroma split or interleaved.
PrimitiveStatus ZT_PIXEL_T(ConvertNv12ToPlanar420)(const uint8_t* srcY, int32_t srcYStep, const uint8_t* srcUV,
                                                   int32_t srcUVStep, uint8_t* const* planes, const int32_t* steps,
                                                   int32_t width, int32_t height) {
  using namespace ZT_PIXEL_NS;
  if (!srcY || !srcUV || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  const int32_t w = width & ~1, h = height & ~1;
  CopyRows(srcY, srcYStep, planes[0], steps[0], w, h);
  // The interleaved U, V bytes split as the chroma of a YUY2 row whose "luma" is U.
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  auto split = [&](const uint8_t* s, uint8_t* u, uint8_t* v, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const __m128i a = Load16(s + 2 * i), b = Load16(s + 2 * i + 16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i),
                       _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    }
    for (; i < n; ++i) {
      u[i] = s[2 * i];
      v[i] = s[2 * i + 1];
    }
  };
  if (Contiguous(w, h / 2, {srcUVStep, 2 * steps[1], 2 * steps[2]})) {
    split(srcUV, planes[1], planes[2], w / 2 * (h / 2));
    return StatusOk;
  }
  for (int32_t row = 0; row < h / 2; ++row) {
    split(RowAt(srcUV, srcUVStep, row), RowAt(planes[1], steps[1], row), RowAt(planes[2], steps[2], row), w / 2);
  }
  return StatusOk;
}

PrimitiveStatus ZT_PIXEL_T(ConvertPlanar420ToNv12)(const uint8_t* const* planes, const int32_t* steps, uint8_t* dstY,
                                                   int32_t dstYStep, uint8_t* dstUV, int32_t dstUVStep, int32_t width,
                                                   int32_t height) {
  using namespace ZT_PIXEL_NS;
  if (PlanesNull(planes, steps) || !dstY || !dstUV) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  const int32_t w = width & ~1, h = height & ~1;
  CopyRows(planes[0], steps[0], dstY, dstYStep, w, h);
  auto merge = [](const uint8_t* u, const uint8_t* v, uint8_t* d, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const __m128i cu = Load16(u + i), cv = Load16(v + i);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), _mm_unpacklo_epi8(cu, cv));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i + 16), _mm_unpackhi_epi8(cu, cv));
    }
    for (; i < n; ++i) {
      d[2 * i] = u[i];
      d[2 * i + 1] = v[i];
    }
  };
  if (Contiguous(w, h / 2, {dstUVStep, 2 * steps[1], 2 * steps[2]})) {
    merge(planes[1], planes[2], dstUV, w / 2 * (h / 2));
    return StatusOk;
  }
  for (int32_t row = 0; row < h / 2; ++row) {
    merge(RowAt(planes[1], steps[1], row), RowAt(planes[2], steps[2], row), RowAt(dstUV, dstUVStep, row), w / 2);
  }
  return StatusOk;
}
#undef ZT_NS_PIXEL_YUV_LAYOUTS
