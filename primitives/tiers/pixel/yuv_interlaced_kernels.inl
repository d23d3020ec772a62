// Interlaced 4:2:0 to and from UYVY, of one tier build, compiled once per
// tier file with ZT_PIXEL_TIER set. Tiers 1 and 2 run integer rows; tiers 3
// to 5 split and weight 16 pixels a step in vectors. Both give the bytes of
// the reference. Every helper has internal linkage inside the build's namespace.
#include <emmintrin.h>
#if ZT_PIXEL_TIER >= 3
#include <tmmintrin.h>
#endif

#include <cstddef>

#include "primitives/tiers/pixel/pixel_tiers.h"
#include "primitives/tiers/pixel/tier_names.h"

#if ZT_PIXEL_TIER == 1
#define ZT_PIXEL_INTERLACED(name) ZT_TIER_RUN_NAME(name, 1, 2)
#else
#define ZT_PIXEL_INTERLACED(name) ZT_PIXEL_T(name)
#endif

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_PIXEL_YUV_INTERLACED ZT_PIXEL_T(pixel_yuv_interlaced)
namespace ZT_NS_PIXEL_YUV_INTERLACED {
namespace {

constexpr bool kVector = ZT_PIXEL_TIER >= 3;

const uint8_t* RowAt(const uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }
uint8_t* RowAt(uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }

bool PlanesNull(const uint8_t* const* planes, const int32_t* steps) {
  return !planes || !steps || !planes[0] || !planes[1] || !planes[2];
}

__m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Four packed rows of one group: luma of every row, and per field the chroma
// weighted 3 : 1 toward the field's own 4:2:0 row.
void UyvyGroupToPlanar420(const uint8_t* const (&s)[4], uint8_t* const (&y)[4], uint8_t* const (&u)[2],
                          uint8_t* const (&v)[2], int32_t pixels) {
  int32_t x = 0;
#if ZT_PIXEL_TIER >= 3
  {
    // Written out row by row: arrays of vectors would go through memory.
    const __m128i lowBytes = _mm_set1_epi16(0x00FF), two = _mm_set1_epi16(2);
    // Mixed chroma bytes U0, V0, ..., U7, V7 to U0..U7, V0..V7.
    const __m128i byPlane = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    auto luma = [](uint8_t* out, __m128i a, __m128i b) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    };
    // (3 near + far + 2) >> 2 of the U, V bytes of four pairs.
    auto mix = [&](__m128i near, __m128i far) {
      const __m128i n = _mm_and_si128(near, lowBytes);
      const __m128i thrice = _mm_add_epi16(_mm_add_epi16(n, n), n);
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(thrice, _mm_and_si128(far, lowBytes)), two), 2);
    };
    auto chroma = [&](uint8_t* u, uint8_t* v, __m128i first, __m128i second) {
      const __m128i planes = _mm_shuffle_epi8(_mm_packus_epi16(first, second), byPlane);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(u), planes);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_unpackhi_epi64(planes, planes));
    };
    for (; x + 16 <= pixels; x += 16) {
      const __m128i a0 = Load16(s[0] + 2 * x), b0 = Load16(s[0] + 2 * x + 16);
      const __m128i a1 = Load16(s[1] + 2 * x), b1 = Load16(s[1] + 2 * x + 16);
      const __m128i a2 = Load16(s[2] + 2 * x), b2 = Load16(s[2] + 2 * x + 16);
      const __m128i a3 = Load16(s[3] + 2 * x), b3 = Load16(s[3] + 2 * x + 16);
      luma(y[0] + x, a0, b0);
      luma(y[1] + x, a1, b1);
      luma(y[2] + x, a2, b2);
      luma(y[3] + x, a3, b3);
      chroma(u[0] + x / 2, v[0] + x / 2, mix(a0, a2), mix(b0, b2));
      chroma(u[1] + x / 2, v[1] + x / 2, mix(a3, a1), mix(b3, b1));
    }
  }
#endif
  for (; x + 1 < pixels; x += 2) {
    for (int i = 0; i < 4; ++i) {
      y[i][x] = s[i][2 * x + 1];
      y[i][x + 1] = s[i][2 * x + 3];
    }
    const int32_t k = x / 2, o = 2 * x;
    u[0][k] = static_cast<uint8_t>((3 * s[0][o] + s[2][o] + 2) >> 2);
    u[1][k] = static_cast<uint8_t>((s[1][o] + 3 * s[3][o] + 2) >> 2);
    v[0][k] = static_cast<uint8_t>((3 * s[0][o + 2] + s[2][o + 2] + 2) >> 2);
    v[1][k] = static_cast<uint8_t>((s[1][o + 2] + 3 * s[3][o + 2] + 2) >> 2);
  }
}

void ZT_PIXEL_INTERLACED(ConvertUyvyToPlanar420InterlacedRows)(const uint8_t* src, int32_t srcStep,
                                                               uint8_t* const* planes, const int32_t* steps,
                                                               int32_t pixels, int32_t rows) {
  for (int32_t g = 0; 4 * g < rows; ++g) {
    const uint8_t* const s[4] = {RowAt(src, srcStep, 4 * g), RowAt(src, srcStep, 4 * g + 1),
                                 RowAt(src, srcStep, 4 * g + 2), RowAt(src, srcStep, 4 * g + 3)};
    uint8_t* const y[4] = {RowAt(planes[0], steps[0], 4 * g), RowAt(planes[0], steps[0], 4 * g + 1),
                           RowAt(planes[0], steps[0], 4 * g + 2), RowAt(planes[0], steps[0], 4 * g + 3)};
    uint8_t* const u[2] = {RowAt(planes[1], steps[1], 2 * g), RowAt(planes[1], steps[1], 2 * g + 1)};
    uint8_t* const v[2] = {RowAt(planes[2], steps[2], 2 * g), RowAt(planes[2], steps[2], 2 * g + 1)};
    UyvyGroupToPlanar420(s, y, u, v, pixels);
  }
}

// One UYVY row from luma row `row` and chroma rows a and b mixed as (wa a + wb b + 4) >> 3.
void InterlacedRow(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep, int32_t pixels,
                   int32_t row, int32_t a, int32_t wa, int32_t b, int32_t wb) {
  const uint8_t* y = RowAt(planes[0], steps[0], row);
  const uint8_t* ua = RowAt(planes[1], steps[1], a);
  const uint8_t* ub = RowAt(planes[1], steps[1], b);
  const uint8_t* va = RowAt(planes[2], steps[2], a);
  const uint8_t* vb = RowAt(planes[2], steps[2], b);
  uint8_t* d = RowAt(dst, dstStep, row);
  int32_t x = 0;
  if constexpr (kVector) {
    const __m128i zero = _mm_setzero_si128(), four = _mm_set1_epi16(4);
    const __m128i weightA = _mm_set1_epi16(static_cast<int16_t>(wa)),
                  weightB = _mm_set1_epi16(static_cast<int16_t>(wb));
    auto mix = [&](const uint8_t* pa, const uint8_t* pb) {
      const __m128i ca = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa)), zero);
      const __m128i cb = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb)), zero);
      const __m128i sum =
          _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(ca, weightA), _mm_mullo_epi16(cb, weightB)), four);
      const __m128i mixed = _mm_srli_epi16(sum, 3);
      return _mm_packus_epi16(mixed, mixed);
    };
    for (; x + 16 <= pixels; x += 16) {
      const __m128i luma = Load16(y + x);
      const __m128i chroma = _mm_unpacklo_epi8(mix(ua + x / 2, ub + x / 2), mix(va + x / 2, vb + x / 2));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x), _mm_unpacklo_epi8(chroma, luma));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x + 16), _mm_unpackhi_epi8(chroma, luma));
    }
  }
  for (; x + 1 < pixels; x += 2) {
    const int32_t k = x / 2;
    uint8_t* o = d + 2 * x;
    o[0] = static_cast<uint8_t>((wa * ua[k] + wb * ub[k] + 4) >> 3);
    o[1] = y[x];
    o[2] = static_cast<uint8_t>((wa * va[k] + wb * vb[k] + 4) >> 3);
    o[3] = y[x + 1];
  }
}

// Rows 0, 1 and the last two take their chroma rows as they are; between
// them each output row mixes the two nearest chroma rows of its own field.
[[maybe_unused]] void ZT_PIXEL_INTERLACED(ConvertPlanar420InterlacedToUyvyRows)(const uint8_t* const* planes,
                                                                                const int32_t* steps, uint8_t* dst,
                                                                                int32_t dstStep, int32_t pixels,
                                                                                int32_t rows) {
  InterlacedRow(planes, steps, dst, dstStep, pixels, 0, 0, 8, 0, 0);
  InterlacedRow(planes, steps, dst, dstStep, pixels, 1, 1, 8, 1, 0);
  for (int32_t g = 0; 4 * g + 2 < rows - 2; ++g) {
    InterlacedRow(planes, steps, dst, dstStep, pixels, 4 * g + 2, 2 * g, 5, 2 * g + 2, 3);
    InterlacedRow(planes, steps, dst, dstStep, pixels, 4 * g + 3, 2 * g + 1, 7, 2 * g + 3, 1);
    InterlacedRow(planes, steps, dst, dstStep, pixels, 4 * g + 4, 2 * g, 1, 2 * g + 2, 7);
    InterlacedRow(planes, steps, dst, dstStep, pixels, 4 * g + 5, 2 * g + 1, 3, 2 * g + 3, 5);
  }
  InterlacedRow(planes, steps, dst, dstStep, pixels, rows - 2, rows / 2 - 2, 8, 0, 0);
  InterlacedRow(planes, steps, dst, dstStep, pixels, rows - 1, rows / 2 - 1, 8, 0, 0);
}

}  // namespace
}  // namespace ZT_NS_PIXEL_YUV_INTERLACED

ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_INTERLACED(ConvertUyvyToPlanar420Interlaced)) {
  using namespace ZT_PIXEL_T(pixel_yuv_interlaced);
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 4) return StatusBadSize;
  ZT_PIXEL_INTERLACED(ConvertUyvyToPlanar420InterlacedRows)(src, srcStep, planes, steps, width & ~1, height & ~3);
  return ((width & 1) || (height & 3)) ? StatusOddSizeRemainder : StatusOk;
}

#if ZT_PIXEL_TIER != 4
ZT_PIXEL_FROM_PLANAR_VARIANT(ZT_PIXEL_INTERLACED(ConvertPlanar420InterlacedToUyvy)) {
  using namespace ZT_PIXEL_T(pixel_yuv_interlaced);
  if (PlanesNull(planes, steps) || !dst) return StatusNullPointer;
  if (width < 2 || height < 4) return StatusBadSize;
  ZT_PIXEL_INTERLACED(ConvertPlanar420InterlacedToUyvyRows)(planes, steps, dst, dstStep, width & ~1, height & ~3);
  return ((width & 1) || (height & 3)) ? StatusOddSizeRemainder : StatusOk;
}
#endif
#undef ZT_NS_PIXEL_YUV_INTERLACED
