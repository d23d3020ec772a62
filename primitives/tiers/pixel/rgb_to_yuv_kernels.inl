// RGB to packed 4:2:2 and planar 4:2:2 and 4:2:0 of one tier build, compiled once per tier
// file with ZT_PIXEL_TIER set. Each row is converted in three regions: blocks
// of 8 pixels with the vector arithmetic (luma coefficients over 32768, pair
// chroma over 1024 or 2048, every term floored apart), then the remaining
// whole pairs and an odd last pixel with the reference formulas. Every helper
// has internal linkage inside the build's own namespace.
#include <emmintrin.h>
#if ZT_PIXEL_TIER >= 3
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstring>

#include "primitives/tiers/pixel/pixel_tiers.h"
#include "primitives/tiers/pixel/tier_names.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_PIXEL_RGB_TO_YUV ZT_PIXEL_T(pixel_rgb_to_yuv)
namespace ZT_NS_PIXEL_RGB_TO_YUV {
namespace {

const uint8_t* RowAt(const uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }
uint8_t* RowAt(uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }

// The reference formulas, for the pixels the vector blocks leave.
uint8_t ScalarLuma(int32_t b, int32_t g, int32_t r) {
  return static_cast<uint8_t>((6423 * b + 33030 * g + 16843 * r + 0x108000) >> 16);
}
uint8_t ScalarU(int32_t b, int32_t g, int32_t r, int32_t addend, int shift) {
  return static_cast<uint8_t>((28770 * b - 19071 * g - 9699 * r + addend) >> shift);
}
uint8_t ScalarV(int32_t b, int32_t g, int32_t r, int32_t addend, int shift) {
  return static_cast<uint8_t>((28770 * r - 24117 * g - 4653 * b + addend) >> shift);
}

// Rounding addends of the reference formulas, with the 128 offset folded in.
struct ScalarAddends {
  int32_t pairU, pairV, single;
};
constexpr ScalarAddends kUyvyAddends = {(128 << 17) + 0x10000, (128 << 17) + 0xFFFE, (128 << 16) + 0x8000};
constexpr ScalarAddends kYuy2Addends = {(128 << 17) + 0x4000, (128 << 17) + 0x4000, (128 << 16) + 0x2000};

alignas(16) const uint16_t kLumaR[8] = {8422, 8422, 8422, 8422, 8422, 8422, 8422, 8422};
alignas(16) const uint16_t kLumaG[8] = {16515, 16515, 16515, 16515, 16515, 16515, 16515, 16515};
alignas(16) const uint16_t kLumaB[8] = {3212, 3212, 3212, 3212, 3212, 3212, 3212, 3212};
alignas(16) const uint16_t kLumaAddend[8] = {2112, 2112, 2112, 2112, 2112, 2112, 2112, 2112};
// Signed chroma of UYVY, U in the low four lanes and V in the high four.
alignas(16) const int16_t kUyvyFirst[8] = {28770, 28770, 28770, 28770, 28770, 28770, 28770, 28770};
alignas(16) const int16_t kUyvyGreen[8] = {-19071, -19071, -19071, -19071, -24117, -24117, -24117, -24117};
alignas(16) const int16_t kUyvyLast[8] = {-9699, -9699, -9699, -9699, -4653, -4653, -4653, -4653};
alignas(16) const int16_t kUyvyAddend[8] = {16448, 16448, 16448, 16448, 16448, 16448, 16448, 16448};
// Chroma magnitudes of YUY2, the subtracted terms in the last two sets.
alignas(16) const uint16_t kYuy2First[8] = {28770, 28770, 28770, 28770, 28770, 28770, 28770, 28770};
alignas(16) const uint16_t kYuy2Second[8] = {9699, 9699, 9699, 9699, 24117, 24117, 24117, 24117};
alignas(16) const uint16_t kYuy2Third[8] = {19071, 19071, 19071, 19071, 4653, 4653, 4653, 4653};
alignas(16) const int16_t kYuy2Addend[8] = {8200, 8200, 8200, 8200, 8200, 8200, 8200, 8200};
// 4:2:0 chroma takes the same magnitudes on block sums of four pixels.
alignas(16) const int16_t kBlockAddend[8] = {16400, 16400, 16400, 16400, 16400, 16400, 16400, 16400};

__m128i Constant(const uint16_t (&c)[8]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(c)); }
__m128i Constant(const int16_t (&c)[8]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(c)); }

// Eight 4-byte pixels, as the pixels 0 to 3 and 4 to 7.
template <bool Aligned>
void Load8Rgb32(const uint8_t* s, __m128i& x0, __m128i& x1) {
  if constexpr (Aligned) {
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(s));
    x1 = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 16));
  } else {
    x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
  }
}

// Four 3-byte pixels from the start of v into the four double words of the
// result (their fourth bytes are not used).
__m128i Widen4Rgb24(__m128i v) {
#if ZT_PIXEL_TIER >= 3
  return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12));
#else
  const __m128i p01 = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
  const __m128i p23 = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
  return _mm_unpacklo_epi64(p01, p23);
#endif
}

// Eight 3-byte pixels: reads exactly their 24 bytes.
[[maybe_unused]] void Load8Rgb24(const uint8_t* s, __m128i& x0, __m128i& x1) {
  x0 = Widen4Rgb24(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
  x1 = Widen4Rgb24(_mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), 4));
}

// Eight pixels split by channel: b, g, r hold each byte in the upper half of
// a 16-bit lane, for pixels 0, 2, 4, 6, 1, 3, 5, 7 (tiers 1 and 2) or 0 to 7
// (tiers 3 to 5); the pair sums of B and G are in bgSum (four lanes each), of
// R in the low half of rSum.
struct Split8 {
  __m128i b, g, r;
  __m128i bgSum, rSum;
};

#if ZT_PIXEL_TIER >= 3
// Bytes by channel, pixels in order: b, g, r and the fourth bytes of
// `first` (pixels 0 to 3) and `second` (4 to 7) gathered by one shuffle each.
[[gnu::always_inline]] inline Split8 SplitGathered(__m128i first, __m128i second) {
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(1);
  const __m128i bg = _mm_unpacklo_epi32(first, second), ra = _mm_unpackhi_epi32(first, second);
  Split8 s;
  s.b = _mm_unpacklo_epi8(zero, bg);
  s.g = _mm_unpackhi_epi8(zero, bg);
  s.r = _mm_unpacklo_epi8(zero, ra);
  // Neighbouring bytes summed exactly: the pixel pairs.
  s.bgSum = _mm_maddubs_epi16(bg, ones);
  s.rSum = _mm_maddubs_epi16(ra, ones);
  return s;
}
[[gnu::always_inline]] inline Split8 Split(__m128i x0, __m128i x1) {
  const __m128i byChannel = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  return SplitGathered(_mm_shuffle_epi8(x0, byChannel), _mm_shuffle_epi8(x1, byChannel));
}
#else
[[gnu::always_inline]] inline Split8 Split(__m128i x0, __m128i x1) {
  const __m128i zero = _mm_setzero_si128();
  // Bytes by channel: even pixels' B, G, R, A in `even`, odd pixels' in `odd`, four of each.
  const __m128i lo = _mm_unpacklo_epi8(x0, x1), hi = _mm_unpackhi_epi8(x0, x1);
  const __m128i even = _mm_unpacklo_epi8(lo, hi), odd = _mm_unpackhi_epi8(lo, hi);
  const __m128i bgEven = _mm_unpacklo_epi8(zero, even), raEven = _mm_unpackhi_epi8(zero, even);
  const __m128i bgOdd = _mm_unpacklo_epi8(zero, odd), raOdd = _mm_unpackhi_epi8(zero, odd);
  Split8 s;
  s.b = _mm_unpacklo_epi64(bgEven, bgOdd);
  s.g = _mm_unpackhi_epi64(bgEven, bgOdd);
  s.r = _mm_unpacklo_epi64(raEven, raOdd);
  s.bgSum = _mm_add_epi16(_mm_unpacklo_epi8(even, zero), _mm_unpacklo_epi8(odd, zero));
  s.rSum = _mm_add_epi16(_mm_unpackhi_epi8(even, zero), _mm_unpackhi_epi8(odd, zero));
  return s;
}
#endif

// Luma of the eight pixels, as 16-bit lanes in pixel order.
[[gnu::always_inline]] inline __m128i Luma(const Split8& s) {
  __m128i y = _mm_adds_epu16(_mm_mulhi_epu16(s.r, Constant(kLumaR)), _mm_mulhi_epu16(s.g, Constant(kLumaG)));
  y = _mm_adds_epu16(y, _mm_mulhi_epu16(s.b, Constant(kLumaB)));
  y = _mm_srli_epi16(_mm_adds_epu16(y, Constant(kLumaAddend)), 7);
#if ZT_PIXEL_TIER >= 3
  return y;
#else
  return _mm_unpacklo_epi16(y, _mm_unpackhi_epi64(y, y));
#endif
}

// Chroma of four sums of B, G (bgSum) and R (low half of rSum) as 16-bit
// lanes, U of the four in the low half and V in the high half: each term the
// floor of magnitude x sum / 2048, the subtracted two added with saturation,
// then the addend and a logical shift.
[[gnu::always_inline]] inline __m128i ChromaOfMagnitudes(__m128i bgSum, __m128i rSum, __m128i addend, int shift) {
  // U takes B, then subtracts R and G; V takes R, then subtracts G and B.
  const __m128i first = _mm_unpacklo_epi64(bgSum, rSum);
  const __m128i second = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(rSum), _mm_castsi128_pd(bgSum), 2));
  const __m128i third = _mm_shuffle_epi32(bgSum, _MM_SHUFFLE(1, 0, 3, 2));
  const __m128i subtracted = _mm_adds_epu16(_mm_mulhi_epu16(_mm_slli_epi16(second, 5), Constant(kYuy2Second)),
                                            _mm_mulhi_epu16(_mm_slli_epi16(third, 5), Constant(kYuy2Third)));
  const __m128i uv = _mm_sub_epi16(_mm_mulhi_epu16(_mm_slli_epi16(first, 5), Constant(kYuy2First)), subtracted);
  return _mm_srl_epi16(_mm_adds_epi16(uv, addend), _mm_cvtsi32_si128(shift));
}

// The same per-lane arithmetic on eight sums of each channel at once (bSum,
// gSum, rSum: one 16-bit lane a pair or block), giving eight U and eight V
// lanes: half the shifts and none of the regrouping of two four-lane calls.
[[gnu::always_inline]] inline void Chroma8OfMagnitudes(__m128i bSum, __m128i gSum, __m128i rSum, __m128i addend,
                                                       int shift, __m128i& u, __m128i& v) {
  const __m128i b = _mm_slli_epi16(bSum, 5), g = _mm_slli_epi16(gSum, 5), r = _mm_slli_epi16(rSum, 5);
  const __m128i first = _mm_set1_epi16(28770);
  const __m128i uSub =
      _mm_adds_epu16(_mm_mulhi_epu16(r, _mm_set1_epi16(9699)), _mm_mulhi_epu16(g, _mm_set1_epi16(19071)));
  const __m128i vSub =
      _mm_adds_epu16(_mm_mulhi_epu16(g, _mm_set1_epi16(24117)), _mm_mulhi_epu16(b, _mm_set1_epi16(4653)));
  const __m128i count = _mm_cvtsi32_si128(shift);
  u = _mm_srl_epi16(_mm_adds_epi16(_mm_sub_epi16(_mm_mulhi_epu16(b, first), uSub), addend), count);
  v = _mm_srl_epi16(_mm_adds_epi16(_mm_sub_epi16(_mm_mulhi_epu16(r, first), vSub), addend), count);
}

// Chroma of two blocks of four pairs given as the bgSum and rSum of Split8
// (B in the low half of bg, G in the high half, R in the low half of r),
// stored as eight U and eight V bytes.
[[gnu::always_inline]] inline void StoreChromaOfSums(uint8_t* uOut, uint8_t* vOut, __m128i bg0, __m128i r0, __m128i bg1,
                                                     __m128i r1, __m128i addend, int shift) {
  __m128i u, v;
  Chroma8OfMagnitudes(_mm_unpacklo_epi64(bg0, bg1), _mm_unpackhi_epi64(bg0, bg1), _mm_unpacklo_epi64(r0, r1), addend,
                      shift, u, v);
  const __m128i bytes = _mm_packus_epi16(u, v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(uOut), bytes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(vOut), _mm_unpackhi_epi64(bytes, bytes));
}

// Luma of eight pixels and chroma of their four pairs, as 16-bit lanes:
// y in pixel order, uv as U of the pairs in the low half and V in the high half.
struct Block8 {
  __m128i y;
  __m128i uv;
};

template <bool Uyvy>
[[gnu::always_inline]] inline Block8 Convert8(const Split8& s) {
  if constexpr (!Uyvy) {
    return {Luma(s), ChromaOfMagnitudes(s.bgSum, s.rSum, Constant(kYuy2Addend), 6)};
  } else {
    const __m128i bs = _mm_unpacklo_epi64(s.bgSum, s.bgSum), gs = _mm_unpackhi_epi64(s.bgSum, s.bgSum);
    const __m128i rs = _mm_unpacklo_epi64(s.rSum, s.rSum);
    // Per half: U takes B, G, R in that order, V takes R, G, B.
    const __m128i first = _mm_unpacklo_epi64(bs, rs), last = _mm_unpacklo_epi64(rs, bs);
    __m128i uv = _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(first, 6), Constant(kUyvyFirst)),
                               _mm_mulhi_epi16(_mm_slli_epi16(gs, 6), Constant(kUyvyGreen)));
    uv = _mm_add_epi16(uv, _mm_mulhi_epi16(_mm_slli_epi16(last, 6), Constant(kUyvyLast)));
    uv = _mm_srai_epi16(_mm_add_epi16(uv, Constant(kUyvyAddend)), 7);
    return {Luma(s), uv};
  }
}

// Eight pixels loaded and split by channel (reads exactly their bytes). The
// helpers of a block are inlined: a call would pass the vectors through memory.
template <int Bpp, bool Aligned>
[[gnu::always_inline]] inline Split8 Load8Split(const uint8_t* s) {
#if ZT_PIXEL_TIER >= 3
  if constexpr (Bpp == 4) {
    __m128i x0, x1;
    Load8Rgb32<Aligned>(s, x0, x1);
    return Split(x0, x1);
  } else {
    // Bytes 0 to 15 hold pixels 0 to 3 from byte 0, bytes 8 to 23 pixels 4 to 7 from their byte 4.
    const __m128i first = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                                           _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1));
    const __m128i second = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)),
                                            _mm_setr_epi8(4, 7, 10, 13, 5, 8, 11, 14, 6, 9, 12, 15, -1, -1, -1, -1));
    return SplitGathered(first, second);
  }
#else
  __m128i x0, x1;
  if constexpr (Bpp == 4) {
    Load8Rgb32<Aligned>(s, x0, x1);
  } else {
    Load8Rgb24(s, x0, x1);
  }
  return Split(x0, x1);
#endif
}

// Sixteen pixels of one row: their luma as bytes, and the pair sums of B and
// G of pixels 0 to 7 and 8 to 15 (bgSum of Split8) and of R of all eight pairs.
template <int Bpp>
[[gnu::always_inline]] inline __m128i LumaRow16(const uint8_t* s, __m128i& bg0, __m128i& bg1, __m128i& r) {
  const Split8 a = Load8Split<Bpp, false>(s);
  const __m128i first = Luma(a);
  const Split8 b = Load8Split<Bpp, false>(s + 8 * Bpp);
  bg0 = a.bgSum;
  bg1 = b.bgSum;
  r = _mm_unpacklo_epi64(a.rSum, b.rSum);
  return _mm_packus_epi16(first, Luma(b));
}

// Sixteen 4-byte pixels to 32 packed bytes: the chroma of all eight pairs
// in full vectors at once, each lane by the arithmetic of Convert8.
template <bool Uyvy, bool Aligned>
[[gnu::always_inline]] inline void Packed16(const uint8_t* s, uint8_t* d) {
  const Split8 a = Load8Split<4, Aligned>(s), b = Load8Split<4, Aligned>(s + 32);
  const __m128i bSum = _mm_unpacklo_epi64(a.bgSum, b.bgSum), gSum = _mm_unpackhi_epi64(a.bgSum, b.bgSum);
  const __m128i rSum = _mm_unpacklo_epi64(a.rSum, b.rSum);
  __m128i u, v;
  if constexpr (Uyvy) {
    const __m128i bs = _mm_slli_epi16(bSum, 6), gs = _mm_slli_epi16(gSum, 6), rs = _mm_slli_epi16(rSum, 6);
    const __m128i first = _mm_set1_epi16(28770), addend = _mm_set1_epi16(16448);
    u = _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epi16(bs, first), _mm_mulhi_epi16(gs, _mm_set1_epi16(-19071))),
                      _mm_mulhi_epi16(rs, _mm_set1_epi16(-9699)));
    v = _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epi16(rs, first), _mm_mulhi_epi16(gs, _mm_set1_epi16(-24117))),
                      _mm_mulhi_epi16(bs, _mm_set1_epi16(-4653)));
    u = _mm_srai_epi16(_mm_add_epi16(u, addend), 7);
    v = _mm_srai_epi16(_mm_add_epi16(v, addend), 7);
  } else {
    Chroma8OfMagnitudes(bSum, gSum, rSum, Constant(kYuy2Addend), 6, u, v);
  }
  const __m128i uvLow = _mm_unpacklo_epi16(u, v), uvHigh = _mm_unpackhi_epi16(u, v);
  const __m128i y0 = Luma(a), y1 = Luma(b);
  const __m128i out0 = Uyvy ? _mm_or_si128(_mm_slli_epi16(y0, 8), uvLow) : _mm_or_si128(y0, _mm_slli_epi16(uvLow, 8));
  const __m128i out1 = Uyvy ? _mm_or_si128(_mm_slli_epi16(y1, 8), uvHigh) : _mm_or_si128(y1, _mm_slli_epi16(uvHigh, 8));
  if constexpr (Aligned) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d), out0);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + 16), out1);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), out1);
  }
}

template <int Bpp, bool Uyvy, bool Aligned>
void RgbToPacked(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  const ScalarAddends& c = Uyvy ? kUyvyAddends : kYuy2Addends;
  const int32_t vectorWidth = width & ~7;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* d = RowAt(dst, dstStep, row);
    int32_t x = 0;
    if constexpr (Bpp == 4) {
      for (; x + 16 <= vectorWidth; x += 16) Packed16<Uyvy, Aligned>(s + 4 * x, d + 2 * x);
    }
    for (; x < vectorWidth; x += 8) {
      const Block8 block = Convert8<Uyvy>(Load8Split<Bpp, Aligned>(s + x * Bpp));
      const __m128i uv = _mm_unpacklo_epi16(block.uv, _mm_unpackhi_epi64(block.uv, block.uv));
      const __m128i out =
          Uyvy ? _mm_or_si128(_mm_slli_epi16(block.y, 8), uv) : _mm_or_si128(block.y, _mm_slli_epi16(uv, 8));
      if constexpr (Aligned) {
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 2 * x), out);
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x), out);
      }
    }
    for (; x + 1 < width; x += 2) {
      const uint8_t* p = s + x * Bpp;
      const uint8_t* q = p + Bpp;
      const int32_t sb = p[0] + q[0], sg = p[1] + q[1], sr = p[2] + q[2];
      const uint8_t y0 = ScalarLuma(p[0], p[1], p[2]), y1 = ScalarLuma(q[0], q[1], q[2]);
      const uint8_t u = ScalarU(sb, sg, sr, c.pairU, 17), v = ScalarV(sb, sg, sr, c.pairV, 17);
      uint8_t* o = d + 2 * x;
      if constexpr (Uyvy) {
        o[0] = u;
        o[1] = y0;
        o[2] = v;
        o[3] = y1;
      } else {
        o[0] = y0;
        o[1] = u;
        o[2] = y1;
        o[3] = v;
      }
    }
    if (x < width) {
      const uint8_t* p = s + x * Bpp;
      const uint8_t y = ScalarLuma(p[0], p[1], p[2]), u = ScalarU(p[0], p[1], p[2], c.single, 16);
      d[2 * x] = Uyvy ? u : y;
      d[2 * x + 1] = Uyvy ? y : u;
    }
  }
}

void Store4(uint8_t* p, __m128i v) {
  const int32_t word = _mm_cvtsi128_si32(v);
  std::memcpy(p, &word, 4);
}

template <int Bpp>
void RgbToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps, int32_t width,
                    int32_t height) {
  const int32_t vectorWidth = width & ~7;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = RowAt(src, srcStep, row);
    uint8_t* yRow = RowAt(planes[0], steps[0], row);
    uint8_t* uRow = RowAt(planes[1], steps[1], row);
    uint8_t* vRow = RowAt(planes[2], steps[2], row);
    int32_t x = 0;
    for (; x + 16 <= vectorWidth; x += 16) {
      const Split8 first = Load8Split<Bpp, false>(s + x * Bpp);
      const Split8 second = Load8Split<Bpp, false>(s + (x + 8) * Bpp);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(yRow + x), _mm_packus_epi16(Luma(first), Luma(second)));
      StoreChromaOfSums(uRow + x / 2, vRow + x / 2, first.bgSum, first.rSum, second.bgSum, second.rSum,
                        Constant(kYuy2Addend), 6);
    }
    for (; x < vectorWidth; x += 8) {
      const Block8 block = Convert8<false>(Load8Split<Bpp, false>(s + x * Bpp));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(yRow + x), _mm_packus_epi16(block.y, block.y));
      const __m128i uv = _mm_packus_epi16(block.uv, block.uv);
      Store4(uRow + x / 2, uv);
      Store4(vRow + x / 2, _mm_srli_si128(uv, 4));
    }
    for (; x + 1 < width; x += 2) {
      const uint8_t* p = s + x * Bpp;
      const uint8_t* q = p + Bpp;
      const int32_t sb = p[0] + q[0], sg = p[1] + q[1], sr = p[2] + q[2];
      yRow[x] = ScalarLuma(p[0], p[1], p[2]);
      yRow[x + 1] = ScalarLuma(q[0], q[1], q[2]);
      uRow[x / 2] = ScalarU(sb, sg, sr, kYuy2Addends.pairU, 17);
      vRow[x / 2] = ScalarV(sb, sg, sr, kYuy2Addends.pairV, 17);
    }
    if (x < width) {
      const uint8_t* p = s + x * Bpp;
      yRow[x] = ScalarLuma(p[0], p[1], p[2]);
    }
  }
}

// Four pixels into the low half of a block; the high half is zero and unused.
template <int Bpp>
__m128i Load4(const uint8_t* s) {
  if constexpr (Bpp == 4) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  } else {
    int32_t tail;
    std::memcpy(&tail, s + 8, 4);
    return Widen4Rgb24(
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), _mm_cvtsi32_si128(tail)));
  }
}

void Store2(uint8_t* p, __m128i v) {
  const uint16_t word = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
  std::memcpy(p, &word, 2);
}

// Row pairs in three regions: steps of 16 and of 8 pixels, one of 4 when 4
// or more are left, then at most one pair by the reference formulas; an odd
// last column and row are left alone.
template <int Bpp>
void RgbToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps, int32_t width,
                    int32_t height) {
  constexpr int32_t kBlockRounding = (128 << 18) + 0x8000;
  const __m128i addend = Constant(kBlockAddend);
  for (int32_t row = 0; row + 1 < height; row += 2) {
    const uint8_t* s0 = RowAt(src, srcStep, row);
    const uint8_t* s1 = RowAt(src, srcStep, row + 1);
    uint8_t* y0 = RowAt(planes[0], steps[0], row);
    uint8_t* y1 = RowAt(planes[0], steps[0], row + 1);
    uint8_t* uRow = RowAt(planes[1], steps[1], row / 2);
    uint8_t* vRow = RowAt(planes[2], steps[2], row / 2);
    int32_t x = 0;
    // One row's sixteen pixels at a time, its luma stored at once: only the
    // pair sums stay live into the other row, so nothing spills to memory.
    for (; x + 16 <= width; x += 16) {
      __m128i tb0, tb1, tr, bb0, bb1, br;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(y0 + x), LumaRow16<Bpp>(s0 + x * Bpp, tb0, tb1, tr));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(y1 + x), LumaRow16<Bpp>(s1 + x * Bpp, bb0, bb1, br));
      const __m128i bg0 = _mm_add_epi16(tb0, bb0), bg1 = _mm_add_epi16(tb1, bb1);
      __m128i u, v;
      Chroma8OfMagnitudes(_mm_unpacklo_epi64(bg0, bg1), _mm_unpackhi_epi64(bg0, bg1), _mm_add_epi16(tr, br), addend, 7,
                          u, v);
      const __m128i bytes = _mm_packus_epi16(u, v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(uRow + x / 2), bytes);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(vRow + x / 2), _mm_unpackhi_epi64(bytes, bytes));
    }
    for (; x < (width & ~7); x += 8) {
      const Split8 top = Load8Split<Bpp, false>(s0 + x * Bpp), bottom = Load8Split<Bpp, false>(s1 + x * Bpp);
      const __m128i luma0 = Luma(top), luma1 = Luma(bottom);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(y0 + x), _mm_packus_epi16(luma0, luma0));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(y1 + x), _mm_packus_epi16(luma1, luma1));
      const __m128i uv =
          ChromaOfMagnitudes(_mm_add_epi16(top.bgSum, bottom.bgSum), _mm_add_epi16(top.rSum, bottom.rSum), addend, 7);
      const __m128i bytes = _mm_packus_epi16(uv, uv);
      Store4(uRow + x / 2, bytes);
      Store4(vRow + x / 2, _mm_srli_si128(bytes, 4));
    }
    if (width - x >= 4) {
      const __m128i zero = _mm_setzero_si128();
      const Split8 top = Split(Load4<Bpp>(s0 + x * Bpp), zero), bottom = Split(Load4<Bpp>(s1 + x * Bpp), zero);
      const __m128i luma0 = Luma(top), luma1 = Luma(bottom);
      Store4(y0 + x, _mm_packus_epi16(luma0, luma0));
      Store4(y1 + x, _mm_packus_epi16(luma1, luma1));
      const __m128i uv =
          ChromaOfMagnitudes(_mm_add_epi16(top.bgSum, bottom.bgSum), _mm_add_epi16(top.rSum, bottom.rSum), addend, 7);
      const __m128i bytes = _mm_packus_epi16(uv, uv);
      Store2(uRow + x / 2, bytes);
      Store2(vRow + x / 2, _mm_srli_si128(bytes, 4));
      x += 4;
    }
    if (x + 1 < width) {
      const uint8_t* a = s0 + x * Bpp;
      const uint8_t* b = a + Bpp;
      const uint8_t* c = s1 + x * Bpp;
      const uint8_t* d = c + Bpp;
      y0[x] = ScalarLuma(a[0], a[1], a[2]);
      y0[x + 1] = ScalarLuma(b[0], b[1], b[2]);
      y1[x] = ScalarLuma(c[0], c[1], c[2]);
      y1[x + 1] = ScalarLuma(d[0], d[1], d[2]);
      const int32_t sb = a[0] + b[0] + c[0] + d[0], sg = a[1] + b[1] + c[1] + d[1], sr = a[2] + b[2] + c[2] + d[2];
      uRow[x / 2] = ScalarU(sb, sg, sr, kBlockRounding, 18);
      vRow[x / 2] = ScalarV(sb, sg, sr, kBlockRounding, 18);
    }
  }
}

[[maybe_unused]] bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

[[maybe_unused]] void ZT_PIXEL_T(ConvertRgb32ToUyvyKernel)(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                                           int32_t dstStep, int32_t width, int32_t height) {
  RgbToPacked<4, true, false>(src, srcStep, dst, dstStep, width, height);
}
[[maybe_unused]] void ZT_PIXEL_T(ConvertRgb32ToUyvyKernelAligned)(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                                                  int32_t dstStep, int32_t width, int32_t height) {
  RgbToPacked<4, true, true>(src, srcStep, dst, dstStep, width, height);
}

bool PlanesNull(uint8_t* const* planes, const int32_t* steps) {
  return !planes || !steps || !planes[0] || !planes[1] || !planes[2];
}

}  // namespace
}  // namespace ZT_NS_PIXEL_RGB_TO_YUV

#define ZT_PIXEL_NS ZT_PIXEL_T(pixel_rgb_to_yuv)

#if ZT_PIXEL_TIER != 2
ZT_PIXEL_PACKED_VARIANT(ZT_PIXEL_T(ConvertRgb32ToUyvy)) {
  using namespace ZT_PIXEL_NS;
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  if (Aligned16(src) && Aligned16(dst) && (srcStep & 15) == 0 && (dstStep & 15) == 0) {
    ZT_PIXEL_T(ConvertRgb32ToUyvyKernelAligned)(src, srcStep, dst, dstStep, width, height);
  } else {
    ZT_PIXEL_T(ConvertRgb32ToUyvyKernel)(src, srcStep, dst, dstStep, width, height);
  }
  return StatusOk;
}

ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_T(ConvertRgb32ToPlanar422)) {
  using namespace ZT_PIXEL_NS;
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  RgbToPlanar422<4>(src, srcStep, planes, steps, width, height);
  return StatusOk;
}
#endif

ZT_PIXEL_PACKED_VARIANT(ZT_PIXEL_T(ConvertRgb32ToYuy2)) {
  using namespace ZT_PIXEL_NS;
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  RgbToPacked<4, false, false>(src, srcStep, dst, dstStep, width, height);
  return StatusOk;
}

ZT_PIXEL_PACKED_VARIANT(ZT_PIXEL_T(ConvertRgb24ToYuy2)) {
  using namespace ZT_PIXEL_NS;
  if (!src || !dst) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  RgbToPacked<3, false, false>(src, srcStep, dst, dstStep, width, height);
  return StatusOk;
}

ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_T(ConvertRgb24ToPlanar422)) {
  using namespace ZT_PIXEL_NS;
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 1) return StatusBadSize;
  RgbToPlanar422<3>(src, srcStep, planes, steps, width, height);
  return StatusOk;
}

ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_T(ConvertRgb24ToPlanar420)) {
  using namespace ZT_PIXEL_NS;
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  RgbToPlanar420<3>(src, srcStep, planes, steps, width, height);
  return ((width | height) & 1) ? StatusOddSizeRemainder : StatusOk;
}

ZT_PIXEL_TO_PLANAR_VARIANT(ZT_PIXEL_T(ConvertRgb32ToPlanar420)) {
  using namespace ZT_PIXEL_NS;
  if (!src || PlanesNull(planes, steps)) return StatusNullPointer;
  if (width < 2 || height < 2) return StatusBadSize;
  RgbToPlanar420<4>(src, srcStep, planes, steps, width, height);
  return ((width | height) & 1) ? StatusOddSizeRemainder : StatusOk;
}
#undef ZT_NS_PIXEL_RGB_TO_YUV
