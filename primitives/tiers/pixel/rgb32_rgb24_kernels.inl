// RGB32 to RGB24 and back, of one tier build, compiled once per tier file
// with ZT_PIXEL_TIER set: tiers 1 and 2 move the three bytes of each pixel
// singly; tiers 3 to 5 move blocks with byte shuffles, a picture whose steps
// equal its row lengths as one row. Every helper has internal linkage inside
// the build's namespace.
#include <cstddef>
#include <cstring>

#include "primitives/tiers/pixel/pixel_tiers.h"
#include "primitives/tiers/pixel/tier_names.h"

#if ZT_PIXEL_TIER >= 3
#include <tmmintrin.h>
#define ZT_PIXEL_RGB(name) ZT_PIXEL_T(name)
#else
#define ZT_PIXEL_RGB(name) ZT_TIER_RUN_NAME(name, 1, 2)
#endif

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_PIXEL_RGB32_RGB24 ZT_PIXEL_T(pixel_rgb32_rgb24)
namespace ZT_NS_PIXEL_RGB32_RGB24 {
namespace {

void MovePixel(const uint8_t* s, uint8_t* d) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

#if ZT_PIXEL_TIER >= 3
bool AlignedTo(const void* p, uintptr_t n) { return (reinterpret_cast<uintptr_t>(p) & (n - 1)) == 0; }

// Pixels 0 to 3 of a 16-byte load, bytes 0 to 2 of each, into the low 12 bytes.
__m128i DropFourthBytes(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
}

void Rgb32ToRgb24Row(const uint8_t* s, uint8_t* d, int64_t n) {
  for (; n > 0 && !AlignedTo(d, 8); --n, s += 4, d += 3) MovePixel(s, d);
  // Sixteen pixels: four loads, their 12-byte results joined into three
  // stores by byte alignments; the first and last four pixels are gathered
  // into the top 12 bytes, so each join is one or two operations.
  const __m128i toTop = _mm_setr_epi8(-1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14);
  for (; n >= 16; n -= 16, s += 64, d += 48) {
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), toTop);
    const __m128i b = DropFourthBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)));
    const __m128i c = DropFourthBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)));
    const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), toTop);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_alignr_epi8(b, a, 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_alignr_epi8(c, _mm_slli_si128(b, 4), 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_srli_si128(c, 8), e));
  }
  for (; n >= 8; n -= 8, s += 32, d += 24) {
    const __m128i first = DropFourthBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    const __m128i second = DropFourthBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(first, _mm_slli_si128(second, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm_srli_si128(second, 4));
  }
  for (; n > 0; --n, s += 4, d += 3) MovePixel(s, d);
}

// The destination's fourth bytes are kept: each vector of four pixels is
// merged into the vector it replaces. A four-pixel step takes a 16-byte load,
// so it needs two more source pixels after it: no load reaches past the row.
void Rgb24ToRgb32Row(const uint8_t* s, uint8_t* d, int64_t n) {
  if (AlignedTo(d, 4)) {
    for (; n > 0 && !AlignedTo(d, 16); --n, s += 3, d += 4) MovePixel(s, d);
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i fourthBytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    // Sixteen pixels: three loads cover their 48 bytes exactly, byte
    // alignments cut them into four vectors of four pixels.
    for (; n >= 16; n -= 16, s += 48, d += 64) {
      const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
      const __m128i s2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
      const __m128i quads[4] = {s0, _mm_alignr_epi8(s1, s0, 12), _mm_alignr_epi8(s2, s1, 8), _mm_srli_si128(s2, 4)};
      __m128i* out = reinterpret_cast<__m128i*>(d);
      const __m128i k0 = _mm_and_si128(_mm_load_si128(out), fourthBytes);
      const __m128i k1 = _mm_and_si128(_mm_load_si128(out + 1), fourthBytes);
      const __m128i k2 = _mm_and_si128(_mm_load_si128(out + 2), fourthBytes);
      const __m128i k3 = _mm_and_si128(_mm_load_si128(out + 3), fourthBytes);
      _mm_store_si128(out, _mm_or_si128(k0, _mm_shuffle_epi8(quads[0], spread)));
      _mm_store_si128(out + 1, _mm_or_si128(k1, _mm_shuffle_epi8(quads[1], spread)));
      _mm_store_si128(out + 2, _mm_or_si128(k2, _mm_shuffle_epi8(quads[2], spread)));
      _mm_store_si128(out + 3, _mm_or_si128(k3, _mm_shuffle_epi8(quads[3], spread)));
    }
    for (; n >= 6; n -= 4, s += 12, d += 16) {
      const __m128i pixels = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), spread);
      const __m128i kept = _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(d)), fourthBytes);
      _mm_store_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(kept, pixels));
    }
  }
  for (; n > 0; --n, s += 3, d += 4) MovePixel(s, d);
}

// Rows of `rowPixels`, merged into one run when both steps equal the row lengths.
template <int SrcBpp, int DstBpp>
void ConvertRows(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                 void (*row)(const uint8_t*, uint8_t*, int64_t)) {
  const int64_t pixels = static_cast<int64_t>(width) * height;
  if (static_cast<int64_t>(srcStep) == int64_t{SrcBpp} * width &&
      static_cast<int64_t>(dstStep) == int64_t{DstBpp} * width && pixels <= INT32_MAX) {
    row(src, dst, pixels);
    return;
  }
  for (int32_t r = 0; r < height; ++r) {
    row(src + static_cast<ptrdiff_t>(r) * srcStep, dst + static_cast<ptrdiff_t>(r) * dstStep, width);
  }
}
#else
template <int SrcBpp, int DstBpp>
void ConvertRows(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* s = src + static_cast<ptrdiff_t>(r) * srcStep;
    uint8_t* d = dst + static_cast<ptrdiff_t>(r) * dstStep;
    for (int32_t i = 0; i < width; ++i, s += SrcBpp, d += DstBpp) MovePixel(s, d);
  }
}
#endif

}  // namespace
}  // namespace ZT_NS_PIXEL_RGB32_RGB24

ZT_PIXEL_PACKED_VARIANT(ZT_PIXEL_RGB(ConvertRgb32ToRgb24)) {
  using namespace ZT_PIXEL_T(pixel_rgb32_rgb24);
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
#if ZT_PIXEL_TIER >= 3
  ConvertRows<4, 3>(src, srcStep, dst, dstStep, width, height, Rgb32ToRgb24Row);
#else
  ConvertRows<4, 3>(src, srcStep, dst, dstStep, width, height);
#endif
  return StatusOk;
}

ZT_PIXEL_PACKED_VARIANT(ZT_PIXEL_RGB(ConvertRgb24ToRgb32)) {
  using namespace ZT_PIXEL_T(pixel_rgb32_rgb24);
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
#if ZT_PIXEL_TIER >= 3
  ConvertRows<3, 4>(src, srcStep, dst, dstStep, width, height, Rgb24ToRgb32Row);
#else
  ConvertRows<3, 4>(src, srcStep, dst, dstStep, width, height);
#endif
  return StatusOk;
}
#undef ZT_NS_PIXEL_RGB32_RGB24
