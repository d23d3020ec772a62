// YUV to RGB conversions of one tier build, compiled once per tier file with
// ZT_PIXEL_TIER set. Vector steps of four pixel pairs compute each term as
// the upper half of a signed 16-bit product (a floor over 512), the pairs
// the steps leave take the reference formulas. Every helper has internal
// linkage inside the build's own namespace.
#include <emmintrin.h>
#if ZT_PIXEL_TIER >= 3
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstring>

#include "primitives/tiers/pixel/pixel_tiers.h"
#include "primitives/tiers/pixel/tier_names.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_PIXEL_YUV_TO_RGB ZT_PIXEL_T(pixel_yuv_to_rgb)
namespace ZT_NS_PIXEL_YUV_TO_RGB {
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

// Chroma terms of four pairs from four U and four V bytes (the low bytes of the registers).
ChromaTerms ChromaOf4Pairs(__m128i uBytes, __m128i vBytes, const VectorCoefficients& k) {
  const __m128i cu = Centred(_mm_unpacklo_epi8(uBytes, uBytes), 128);
  const __m128i cv = Centred(_mm_unpacklo_epi8(vBytes, vBytes), 128);
  const __m128i greenTerms = _mm_add_epi16(Term(cu, k.greenU), Term(cv, k.greenV));
  const __m128i g = k.greenSubtracted ? _mm_sub_epi16(_mm_setzero_si128(), greenTerms) : greenTerms;
  return {Term(cu, k.blueU), g, Term(cv, k.redV)};
}

// Eight pixels from their eight luma bytes (the low half of yBytes).
Bgr8 Pixels8(__m128i yBytes, const ChromaTerms& c, const VectorCoefficients& k) {
  const __m128i luma = _mm_add_epi16(Term(Centred(yBytes, 16), k.luma), _mm_set1_epi16(k.addend));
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
#if ZT_PIXEL_TIER >= 3
  return _mm_shuffle_epi8(x, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
#else
  const __m128i low = _mm_and_si128(x, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF));
  const __m128i high =
      _mm_slli_epi64(_mm_srli_epi64(_mm_and_si128(x, _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0)), 32), 24);
  const __m128i six = _mm_or_si128(low, high);  // six bytes in each 64-bit half
  return _mm_or_si128(_mm_and_si128(six, _mm_set_epi32(0, 0, -1, -1)), _mm_slli_si128(_mm_srli_si128(six, 8), 6));
#endif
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

// Sixteen pixels from their luma bytes and the chroma terms of their eight
// pairs (one per lane), as full vectors of B, G and R bytes. Inlined: a call
// would pass the vectors through memory.
[[gnu::always_inline]] inline Bgr8 Pixels16(__m128i yBytes, const ChromaTerms& c, const VectorCoefficients& k) {
  const __m128i zero = _mm_setzero_si128(), offset = _mm_set1_epi16(16), lumaC = _mm_set1_epi16(k.luma);
  const __m128i addend = _mm_set1_epi16(k.addend), shift = _mm_cvtsi32_si128(k.shift);
  auto luma = [&](__m128i wide) {
    return _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(wide, offset), 7), lumaC), addend);
  };
  const __m128i first = luma(_mm_unpacklo_epi8(yBytes, zero)), second = luma(_mm_unpackhi_epi8(yBytes, zero));
  auto channel = [&](__m128i terms) {
    return _mm_packus_epi16(_mm_sra_epi16(_mm_add_epi16(first, _mm_unpacklo_epi16(terms, terms)), shift),
                            _mm_sra_epi16(_mm_add_epi16(second, _mm_unpackhi_epi16(terms, terms)), shift));
  };
  return {channel(c.b), channel(c.g), channel(c.r)};
}

// Sixteen pixels from full vectors of B, G and R bytes as 48 bytes of
// 3-byte pixels. Tiers 3 to 5 interleave them as four vectors of 4-byte
// pixels, gather each vector's twelve bytes (the first and last into the top
// bytes) and join them by byte alignments: three stores.
[[gnu::always_inline]] inline void Store16Rgb24(uint8_t* d, __m128i b, __m128i g, __m128i r) {
#if ZT_PIXEL_TIER >= 3
  const __m128i zero = _mm_setzero_si128();
  const __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
  const __m128i rLow = _mm_unpacklo_epi8(r, zero), rHigh = _mm_unpackhi_epi8(r, zero);
  const __m128i toTop = _mm_setr_epi8(-1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14);
  const __m128i p0 = _mm_shuffle_epi8(_mm_unpacklo_epi16(bgLow, rLow), toTop);
  const __m128i p1 = DropFourthBytes(_mm_unpackhi_epi16(bgLow, rLow));
  const __m128i p2 = DropFourthBytes(_mm_unpacklo_epi16(bgHigh, rHigh));
  const __m128i p3 = _mm_shuffle_epi8(_mm_unpackhi_epi16(bgHigh, rHigh), toTop);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_alignr_epi8(p1, p0, 4));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_alignr_epi8(p2, _mm_slli_si128(p1, 4), 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_srli_si128(p2, 8), p3));
#else
  Store8Rgb24(d, {b, g, r});
  Store8Rgb24(d + 24, {_mm_srli_si128(b, 8), _mm_srli_si128(g, 8), _mm_srli_si128(r, 8)});
#endif
}

template <int Bpp>
[[gnu::always_inline]] inline void Store16Pixels(uint8_t* d, const Bgr8& p, __m128i alpha) {
  if constexpr (Bpp == 3) {
    Store16Rgb24(d, p.b, p.g, p.r);
  } else {
    const __m128i bgLow = _mm_unpacklo_epi8(p.b, p.g), bgHigh = _mm_unpackhi_epi8(p.b, p.g);
    const __m128i raLow = _mm_unpacklo_epi8(p.r, alpha), raHigh = _mm_unpackhi_epi8(p.r, alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi16(bgLow, raLow));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_unpackhi_epi16(bgLow, raLow));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_unpacklo_epi16(bgHigh, raHigh));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), _mm_unpackhi_epi16(bgHigh, raHigh));
  }
}

// One row pair of a 4:2:0 conversion: pairs 0 to 4 x floor(pairs / 4) - 1 by
// the vector arithmetic (eight pairs a step, whose chroma terms serve both
// rows, then four), the rest by the reference formulas.
template <int Bpp>
void Planar420RowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                      uint8_t* d1, int32_t pairs, uint8_t alpha, const VectorCoefficients& k) {
  const __m128i alphaBytes = _mm_set1_epi8(static_cast<char>(alpha));
  int32_t k4 = 0;
  for (; k4 + 8 <= (pairs & ~3); k4 += 8) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i cu =
        _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + k4)), zero),
                                     _mm_set1_epi16(128)),
                       7);
    const __m128i cv =
        _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + k4)), zero),
                                     _mm_set1_epi16(128)),
                       7);
    const __m128i greenTerms = _mm_add_epi16(Term(cu, k.greenU), Term(cv, k.greenV));
    const ChromaTerms c = {Term(cu, k.blueU), k.greenSubtracted ? _mm_sub_epi16(zero, greenTerms) : greenTerms,
                           Term(cv, k.redV)};
    Store16Pixels<Bpp>(d0 + 2 * k4 * Bpp,
                       Pixels16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y0 + 2 * k4)), c, k), alphaBytes);
    Store16Pixels<Bpp>(d1 + 2 * k4 * Bpp,
                       Pixels16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y1 + 2 * k4)), c, k), alphaBytes);
  }
  for (; k4 < (pairs & ~3); k4 += 4) {
    const ChromaTerms c = ChromaOf4Pairs(Load4Bytes(u + k4), Load4Bytes(v + k4), k);
    const Bgr8 top = Pixels8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y0 + 2 * k4)), c, k);
    const Bgr8 bottom = Pixels8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y1 + 2 * k4)), c, k);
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

// The reference arithmetics of the packed conversions: rounded for UYVY, truncated for YUY2.
void ReferencePixelRounded(int32_t y, int32_t u, int32_t v, uint8_t* bgr) {
  const int32_t t = (y - 16) * 76282 + 32768, du = u - 128, dv = v - 128;
  bgr[0] = Clamp((t + du * 132184) >> 16);
  bgr[1] = Clamp((t - du * 25689 - dv * 53279) >> 16);
  bgr[2] = Clamp((t + dv * 104593) >> 16);
}
void ReferencePixelTruncated(int32_t y, int32_t u, int32_t v, uint8_t* bgr) {
  const int32_t t = y * 76284;
  bgr[0] = Clamp((t + u * 132186 - 18140365) >> 16);
  bgr[1] = Clamp((t - (u * 25690 + v * 53281 - 8887730)) >> 16);
  bgr[2] = Clamp((t + v * 104595 - 14608761) >> 16);
}

// The 13-bit set one pixel at a time, for the pairs the YUY2 to RGB24 blocks leave.
int32_t FloorTerm(int32_t c, int32_t x) { return (c * (x << 7)) >> 16; }
void Q13Pixel(int32_t y, int32_t u, int32_t v, uint8_t* bgr) {
  const int32_t luma = FloorTerm(kQ13.luma, y - 16) + kQ13.addend, du = u - 128, dv = v - 128;
  bgr[0] = Clamp((luma + FloorTerm(kQ13.blueU, du)) >> kQ13.shift);
  bgr[1] = Clamp((luma + FloorTerm(kQ13.greenU, du) + FloorTerm(kQ13.greenV, dv)) >> kQ13.shift);
  bgr[2] = Clamp((luma + FloorTerm(kQ13.redV, dv)) >> kQ13.shift);
}

// 12-bit set of the YUY2 to RGB32 blocks: green subtracts its floored terms, no rounding.
constexpr VectorCoefficients kQ12 = {4767, 8261, 1605, 3330, 6537, true, 0, 3};

// Eight packed pixels: their luma bytes and the four U and four V bytes of their pairs.
struct Packed8 {
  __m128i y, u, v;
};

template <bool Uyvy>
Packed8 Unpack8(__m128i x) {
  const __m128i lowBytes = _mm_and_si128(x, _mm_set1_epi16(0x00FF)), highBytes = _mm_srli_epi16(x, 8);
  const __m128i luma = Uyvy ? highBytes : lowBytes, chroma = Uyvy ? lowBytes : highBytes;
  // chroma holds U0, V0, U1, V1, ... as 16-bit lanes.
  const __m128i u = _mm_packs_epi32(_mm_and_si128(chroma, _mm_set1_epi32(0xFFFF)), _mm_setzero_si128());
  const __m128i v = _mm_packs_epi32(_mm_srli_epi32(chroma, 16), _mm_setzero_si128());
  return {_mm_packus_epi16(luma, luma), _mm_packus_epi16(u, u), _mm_packus_epi16(v, v)};
}

// Sixteen packed pixels from two 16-byte loads, converted with the chroma
// terms of their eight pairs computed once in full vectors and then widened
// to the pixels: the same arithmetic per pixel as two 8-pixel blocks.
template <bool Uyvy, int Bpp, bool Aligned>
void Packed16ToRgb(const uint8_t* s, uint8_t* d, __m128i alphaBytes, const VectorCoefficients& k) {
  const __m128i a = Aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(s))
                            : _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i b = Aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(s + 16))
                            : _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
  // A byte times 128 taken from the high or the low byte of each 16-bit lane.
  const __m128i byteMask = _mm_set1_epi16(0x7F80);
  auto high128 = [&](__m128i x) { return _mm_and_si128(_mm_srli_epi16(x, 1), byteMask); };
  auto low128 = [&](__m128i x) { return _mm_and_si128(_mm_slli_epi16(x, 7), byteMask); };
  const __m128i lumaOffset = _mm_set1_epi16(16 << 7), chromaOffset = _mm_set1_epi16(128 << 7);
  const __m128i lumaC = _mm_set1_epi16(k.luma), addend = _mm_set1_epi16(k.addend);
  const __m128i ya = _mm_sub_epi16(Uyvy ? high128(a) : low128(a), lumaOffset);
  const __m128i yb = _mm_sub_epi16(Uyvy ? high128(b) : low128(b), lumaOffset);
  const __m128i lumaA = _mm_add_epi16(_mm_mulhi_epi16(ya, lumaC), addend);
  const __m128i lumaB = _mm_add_epi16(_mm_mulhi_epi16(yb, lumaC), addend);
  // U0, V0, ..., U7, V7 as bytes: U in the low byte of each lane, V in the high.
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  const __m128i chroma = Uyvy ? _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes))
                              : _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
  const __m128i cu = _mm_sub_epi16(low128(chroma), chromaOffset);
  const __m128i cv = _mm_sub_epi16(high128(chroma), chromaOffset);
  const __m128i greenTerms = _mm_add_epi16(Term(cu, k.greenU), Term(cv, k.greenV));
  const __m128i bu = Term(cu, k.blueU), rv = Term(cv, k.redV);
  const __m128i gt = k.greenSubtracted ? _mm_sub_epi16(_mm_setzero_si128(), greenTerms) : greenTerms;
  const __m128i shift = _mm_cvtsi32_si128(k.shift);
  auto channel = [&](__m128i terms) {
    const __m128i first = _mm_sra_epi16(_mm_add_epi16(lumaA, _mm_unpacklo_epi16(terms, terms)), shift);
    const __m128i second = _mm_sra_epi16(_mm_add_epi16(lumaB, _mm_unpackhi_epi16(terms, terms)), shift);
    return _mm_packus_epi16(first, second);
  };
  const __m128i bb = channel(bu), gg = channel(gt), rr = channel(rv);
  if constexpr (Bpp == 3) {
    Store16Rgb24(d, bb, gg, rr);
  } else {
    const __m128i bgLow = _mm_unpacklo_epi8(bb, gg), bgHigh = _mm_unpackhi_epi8(bb, gg);
    const __m128i raLow = _mm_unpacklo_epi8(rr, alphaBytes), raHigh = _mm_unpackhi_epi8(rr, alphaBytes);
    auto store = [d](int i, __m128i x) {
      if constexpr (Aligned) {
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 16 * i), x);
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * i), x);
      }
    };
    store(0, _mm_unpacklo_epi16(bgLow, raLow));
    store(1, _mm_unpackhi_epi16(bgLow, raLow));
    store(2, _mm_unpacklo_epi16(bgHigh, raHigh));
    store(3, _mm_unpackhi_epi16(bgHigh, raHigh));
  }
}

// Packed 4:2:2 rows: vector blocks of 16, then of 8 pixels over the first `vectorPixels`,
// whole pairs after them by `pairPixel`, an odd last pixel by `lastPixel`
// with the V of the pair before it (its own U when it is alone).
template <bool Uyvy, int Bpp, bool Aligned>
void PackedToRgb(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                 uint8_t alpha, const VectorCoefficients& k, int32_t vectorPixels,
                 void (*pairPixel)(int32_t, int32_t, int32_t, uint8_t*),
                 void (*lastPixel)(int32_t, int32_t, int32_t, uint8_t*)) {
  const int oy0 = Uyvy ? 1 : 0, ou = Uyvy ? 0 : 1, oy1 = Uyvy ? 3 : 2, ov = Uyvy ? 2 : 3;
  const __m128i alphaBytes = _mm_set1_epi8(static_cast<char>(alpha));
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* d = RowAt(dst, dstStep, row);
    int32_t x = 0;
    for (; x + 16 <= vectorPixels; x += 16) Packed16ToRgb<Uyvy, Bpp, Aligned>(s + 2 * x, d + Bpp * x, alphaBytes, k);
    for (; x < vectorPixels; x += 8) {
      const __m128i bytes = Aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(s + 2 * x))
                                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x));
      const Packed8 p = Unpack8<Uyvy>(bytes);
      const Bgr8 out = Pixels8(p.y, ChromaOf4Pairs(p.u, p.v, k), k);
      if constexpr (Bpp == 3) {
        Store8Rgb24(d + 3 * x, out);
      } else if constexpr (Aligned) {
        __m128i first, second;
        Interleave(out, alphaBytes, first, second);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 4 * x), first);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 4 * x + 16), second);
      } else {
        Store8Rgb32(d + 4 * x, out, alphaBytes);
      }
    }
    for (; x + 1 < width; x += 2) {
      const uint8_t* g = s + 2 * x;
      pairPixel(g[oy0], g[ou], g[ov], d + x * Bpp);
      pairPixel(g[oy1], g[ou], g[ov], d + (x + 1) * Bpp);
      if constexpr (Bpp == 4) d[x * 4 + 3] = d[x * 4 + 7] = alpha;
    }
    if (x < width) {
      const uint8_t* g = s + 2 * x;
      lastPixel(g[oy0], g[ou], x > 0 ? g[ov - 4] : g[ou], d + x * Bpp);
      if constexpr (Bpp == 4) d[x * 4 + 3] = alpha;
    }
  }
}

[[maybe_unused]] void ZT_PIXEL_T(ConvertUyvyToRgb32Kernel)(const uint8_t* src, uint8_t* dst, int32_t width,
                                                           int32_t height, int32_t srcStep, int32_t dstStep,
                                                           uint8_t alpha) {
  PackedToRgb<true, 4, false>(src, srcStep, dst, dstStep, width, height, alpha, kQ13, width & ~7, ReferencePixelRounded,
                              ReferencePixelRounded);
}
[[maybe_unused]] void ZT_PIXEL_T(ConvertUyvyToRgb32KernelAligned)(const uint8_t* src, uint8_t* dst, int32_t width,
                                                                  int32_t height, int32_t srcStep, int32_t dstStep,
                                                                  uint8_t alpha) {
  PackedToRgb<true, 4, true>(src, srcStep, dst, dstStep, width, height, alpha, kQ13, width & ~7, ReferencePixelRounded,
                             ReferencePixelRounded);
}

// Planar 4:2:2 rows to RGB24: blocks of 8 pixels by the 13-bit set, the
// other whole pairs by the truncated reference; an odd last pixel is left.
void Planar422ToRgb24(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep, int32_t width,
                      int32_t height) {
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* y = RowAt(planes[0], steps[0], row);
    const uint8_t* u = RowAt(planes[1], steps[1], row);
    const uint8_t* v = RowAt(planes[2], steps[2], row);
    uint8_t* d = RowAt(dst, dstStep, row);
    int32_t x = 0;
    for (; x < (width & ~7); x += 8) {
      const ChromaTerms c = ChromaOf4Pairs(Load4Bytes(u + x / 2), Load4Bytes(v + x / 2), kQ13);
      Store8Rgb24(d + 3 * x, Pixels8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), c, kQ13));
    }
    for (; x + 1 < width; x += 2) {
      ReferencePixelTruncated(y[x], u[x / 2], v[x / 2], d + 3 * x);
      ReferencePixelTruncated(y[x + 1], u[x / 2], v[x / 2], d + 3 * x + 3);
    }
  }
}

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

}  // namespace
}  // namespace ZT_NS_PIXEL_YUV_TO_RGB

PrimitiveStatus ZT_PIXEL_T(ConvertPlanar420ToRgb24)(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                                    int32_t dstStep, int32_t width, int32_t height) {
  using namespace ZT_PIXEL_T(pixel_yuv_to_rgb);
  if (!planes || !steps || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  if (!planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
  // Aligned pictures take the same 13-bit set as the rest: a picture's colours
  // never depend on where its buffers sit or which processor runs.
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

PrimitiveStatus ZT_PIXEL_T(ConvertUyvyToRgb32)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height, uint8_t alpha) {
  using namespace ZT_PIXEL_T(pixel_yuv_to_rgb);
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  if (Aligned16(src) && Aligned16(dst) && ((srcStep | dstStep) & 15) == 0) {
    ZT_PIXEL_T(ConvertUyvyToRgb32KernelAligned)(src, dst, width, height, srcStep, dstStep, alpha);
  } else {
    ZT_PIXEL_T(ConvertUyvyToRgb32Kernel)(src, dst, width, height, srcStep, dstStep, alpha);
  }
  return StatusOk;
}

PrimitiveStatus ZT_PIXEL_T(ConvertYuy2ToRgb32)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height, uint8_t alpha) {
  using namespace ZT_PIXEL_T(pixel_yuv_to_rgb);
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  PackedToRgb<false, 4, false>(src, srcStep, dst, dstStep, width, height, alpha, kQ12, width & ~7,
                               ReferencePixelTruncated, ReferencePixelTruncated);
  return StatusOk;
}

PrimitiveStatus ZT_PIXEL_T(ConvertYuy2ToRgb24)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height) {
  using namespace ZT_PIXEL_T(pixel_yuv_to_rgb);
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  // Every whole pair takes the 13-bit set; only an odd last pixel the reference.
  PackedToRgb<false, 3, false>(src, srcStep, dst, dstStep, width, height, 0, kQ13, width & ~7, Q13Pixel,
                               ReferencePixelTruncated);
  return StatusOk;
}

PrimitiveStatus ZT_PIXEL_T(ConvertPlanar422ToRgb24)(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                                    int32_t dstStep, int32_t width, int32_t height) {
  using namespace ZT_PIXEL_T(pixel_yuv_to_rgb);
  if (!planes || !steps || !dst || !planes[0] || !planes[1] || !planes[2]) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  Planar422ToRgb24(planes, steps, dst, dstStep, width, height);
  return StatusOk;
}
#undef ZT_NS_PIXEL_YUV_TO_RGB
