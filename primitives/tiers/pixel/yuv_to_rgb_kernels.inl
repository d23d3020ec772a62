// YUV to RGB conversions of one tier build, compiled once per tier file with
// ZT_PIXEL_TIER set. Vector steps of four pixel pairs compute each term as
// the upper half of a signed 16-bit product (a floor over 512), the pairs
// the steps leave take the reference formulas. Every helper has internal
// linkage inside the build's own namespace.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "primitives/tiers/pixel/pixel_tiers.h"
#include "primitives/tiers/pixel/tier_names.h"

namespace ZT_PIXEL_T(pixel_yuv_to_rgb) {
namespace {

const uint8_t* RowAt(const uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }
uint8_t* RowAt(uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The reference arithmetic of the 4:2:0 conversions, for the pairs the vector steps leave.
void ReferencePixel420(int32_t y, int32_t u, int32_t v, uint8_t* bgr) {
  const int32_t du = u - 128, dv = v - 128;
  bgr[0] = Clamp((76284 * y + 132186 * du - 1187776) >> 16);
  bgr[1] = Clamp((76284 * y - 25690 * du - 53281 * dv - 1187776) >> 16);
  bgr[2] = Clamp((76284 * y + 104595 * dv - 1187776) >> 16);
}

// Coefficients of one vector arithmetic: each term is floor(c x value / 512)
// of luma - 16 or chroma - 128; green either adds the negative terms or
// subtracts the positive ones; then the addend and an arithmetic shift.
struct VectorCoefficients {
  int16_t luma, blueU, greenU, greenV, redV;
  bool greenSubtracted;
  int16_t addend;
  int shift;
};

// 13-bit sets of the general kernels: the 3-byte kernels add the negative green terms,
// the 4-byte kernels subtract the positive ones (the floors differ).
constexpr VectorCoefficients kQ13 = {9535, 16523, -3211, -6660, 13074, false, 8, 4};
constexpr VectorCoefficients kQ13GreenSubtracted = {9535, 16523, 3211, 6660, 13074, true, 8, 4};
// 12-bit set of the aligned 3-byte kernel: its coefficients are the integer
// parts of 4769.812768, 8263.082272, 1605.157152, 3330.416928 and
// 6537.826592, and it adds no rounding before the shift.
constexpr VectorCoefficients kQ12Aligned = {static_cast<int16_t>(4769.812768), static_cast<int16_t>(8263.082272),
                                            static_cast<int16_t>(1605.157152), static_cast<int16_t>(3330.416928),
                                            static_cast<int16_t>(6537.826592), true,
                                            0, 3};

__m128i Load4Bytes(const uint8_t* p) {
  int32_t word;
  std::memcpy(&word, p, 4);
  return _mm_cvtsi32_si128(word);
}

// Eight bytes widened to 16-bit lanes, less the offset, shifted left by 7.
__m128i Centred(__m128i bytes, int16_t offset) {
  const __m128i wide = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
  return _mm_slli_epi16(_mm_sub_epi16(wide, _mm_set1_epi16(offset)), 7);
}

__m128i Term(__m128i centred, int16_t c) { return _mm_mulhi_epi16(centred, _mm_set1_epi16(c)); }

// Blue, green and red bytes of eight pixels (in the low halves).
struct Bgr8 {
  __m128i b, g, r;
};

// The chroma terms of four pairs, each duplicated to its pair's two pixels.
struct ChromaTerms {
  __m128i b, g, r;
};

ChromaTerms ChromaOf4Pairs(const uint8_t* u, const uint8_t* v, const VectorCoefficients& k) {
  const __m128i uBytes = Load4Bytes(u), vBytes = Load4Bytes(v);
  const __m128i cu = Centred(_mm_unpacklo_epi8(uBytes, uBytes), 128);
  const __m128i cv = Centred(_mm_unpacklo_epi8(vBytes, vBytes), 128);
  const __m128i greenTerms = _mm_add_epi16(Term(cu, k.greenU), Term(cv, k.greenV));
  const __m128i g = k.greenSubtracted ? _mm_sub_epi16(_mm_setzero_si128(), greenTerms) : greenTerms;
  return {Term(cu, k.blueU), g, Term(cv, k.redV)};
}

Bgr8 Pixels8(const uint8_t* y, const ChromaTerms& c, const VectorCoefficients& k) {
  const __m128i luma = _mm_add_epi16(Term(Centred(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)), 16), k.luma),
                                     _mm_set1_epi16(k.addend));
  const __m128i shift = _mm_cvtsi32_si128(k.shift);
  const __m128i b = _mm_sra_epi16(_mm_add_epi16(luma, c.b), shift);
  const __m128i g = _mm_sra_epi16(_mm_add_epi16(luma, c.g), shift);
  const __m128i r = _mm_sra_epi16(_mm_add_epi16(luma, c.r), shift);
  return {_mm_packus_epi16(b, b), _mm_packus_epi16(g, g), _mm_packus_epi16(r, r)};
}

// Eight pixels as B, G, R, A: two registers of four.
void Interleave(const Bgr8& p, __m128i alpha, __m128i& first, __m128i& second) {
  const __m128i bg = _mm_unpacklo_epi8(p.b, p.g), ra = _mm_unpacklo_epi8(p.r, alpha);
  first = _mm_unpacklo_epi16(bg, ra);
  second = _mm_unpackhi_epi16(bg, ra);
}

// Four 4-byte pixels to twelve bytes of 3-byte pixels in the low part.
__m128i DropFourthBytes(__m128i x) {
  const __m128i low = _mm_and_si128(x, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF));
  const __m128i high = _mm_slli_epi64(_mm_srli_epi64(_mm_and_si128(x, _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0)), 32), 24);
  const __m128i six = _mm_or_si128(low, high);  // six bytes in each 64-bit half
  return _mm_or_si128(_mm_and_si128(six, _mm_set_epi32(0, 0, -1, -1)), _mm_slli_si128(_mm_srli_si128(six, 8), 6));
}

void Store8Rgb24(uint8_t* d, const Bgr8& p) {
  __m128i first, second;
  Interleave(p, _mm_setzero_si128(), first, second);
  const __m128i a = DropFourthBytes(first), b = DropFourthBytes(second);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(a, _mm_slli_si128(b, 12)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm_srli_si128(b, 4));
}

void Store8Rgb32(uint8_t* d, const Bgr8& p, __m128i alpha) {
  __m128i first, second;
  Interleave(p, alpha, first, second);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), second);
}

// One row pair of a 4:2:0 conversion: pairs 0 to 4 x floor(pairs / 4) - 1 by
// the vector arithmetic, the rest by the reference formulas.
template <int Bpp>
void Planar420RowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                      uint8_t* d1, int32_t pairs, uint8_t alpha, const VectorCoefficients& k) {
  const __m128i alphaBytes = _mm_set1_epi8(static_cast<char>(alpha));
  int32_t k4 = 0;
  for (; k4 < (pairs & ~3); k4 += 4) {
    const ChromaTerms c = ChromaOf4Pairs(u + k4, v + k4, k);
    const Bgr8 top = Pixels8(y0 + 2 * k4, c, k), bottom = Pixels8(y1 + 2 * k4, c, k);
    if constexpr (Bpp == 3) {
      Store8Rgb24(d0 + 2 * k4 * 3, top);
      Store8Rgb24(d1 + 2 * k4 * 3, bottom);
    } else {
      Store8Rgb32(d0 + 2 * k4 * 4, top, alphaBytes);
      Store8Rgb32(d1 + 2 * k4 * 4, bottom, alphaBytes);
    }
  }
  for (int32_t i = k4; i < pairs; ++i) {
    const uint8_t* rows[2] = {y0, y1};
    uint8_t* outs[2] = {d0, d1};
    for (int r = 0; r < 2; ++r) {
      for (int e = 0; e < 2; ++e) {
        uint8_t* o = outs[r] + (2 * i + e) * Bpp;
        ReferencePixel420(rows[r][2 * i + e], u[i], v[i], o);
        if constexpr (Bpp == 4) o[3] = alpha;
      }
    }
  }
}

template <int Bpp>
PrimitiveStatus Planar420ToRgb(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep,
                               int32_t width, int32_t height, uint8_t alpha, const VectorCoefficients& k) {
  for (int32_t row = 0; row + 1 < height; row += 2) {
    Planar420RowPair<Bpp>(RowAt(planes[0], steps[0], row), RowAt(planes[0], steps[0], row + 1),
                          RowAt(planes[1], steps[1], row / 2), RowAt(planes[2], steps[2], row / 2),
                          RowAt(dst, dstStep, row), RowAt(dst, dstStep, row + 1), width / 2, alpha, k);
  }
  return ((width | height) & 1) ? StatusOddSizeRemainder : StatusOk;
}

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// The aligned path of the tier 3 to 5 RGB24 conversion: every plane, the
// output and all four steps on 16 bytes.
[[maybe_unused]] bool AlignedPlanar420(const uint8_t* const* planes, const int32_t* steps, const uint8_t* dst,
                                       int32_t dstStep) {
  return Aligned16(planes[0]) && Aligned16(planes[1]) && Aligned16(planes[2]) && Aligned16(dst) &&
         ((steps[0] | steps[1] | steps[2] | dstStep) & 15) == 0;
}

}  // namespace
}  // namespace ZT_PIXEL_T(pixel_yuv_to_rgb)

PrimitiveStatus ZT_PIXEL_T(ConvertPlanar420ToRgb24)(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                                    int32_t dstStep, int32_t width, int32_t height) {
  using namespace ZT_PIXEL_T(pixel_yuv_to_rgb);
  if (!planes || !steps || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  if (!planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
#if ZT_PIXEL_TIER >= 3
  if (AlignedPlanar420(planes, steps, dst, dstStep)) {
    return Planar420ToRgb<3>(planes, steps, dst, dstStep, width, height, 0, kQ12Aligned);
  }
#endif
  return Planar420ToRgb<3>(planes, steps, dst, dstStep, width, height, 0, kQ13);
}

PrimitiveStatus ZT_PIXEL_T(ConvertPlanar420ToRgb32)(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                                    int32_t dstStep, int32_t width, int32_t height, uint8_t alpha) {
  using namespace ZT_PIXEL_T(pixel_yuv_to_rgb);
  if (!planes || !steps || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  if (!planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
  return Planar420ToRgb<4>(planes, steps, dst, dstStep, width, height, alpha, kQ13GreenSubtracted);
}
