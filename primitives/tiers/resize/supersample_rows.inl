// The row-level pieces of super-sampling in tiers 3 to 5: the weighted row
// pass, the two conversions of a sum to a byte, and the single-axis routines.
// Every product and sum is one single-precision operation (four lanes at a
// time), so a lane gives the bytes a scalar step in the same order would.
// Compiled inside ZT_SS_NS with the tier-3 or tier-4 flags.
#include <emmintrin.h>
#include <tmmintrin.h>

#include <bit>
#include <cstring>

namespace ZT_SS_NS {
namespace {

// 0.50000012: the rounding offset of the vector conversions.
constexpr uint32_t kHalfUpBits = 0x3F000002u;

inline float Bits(uint32_t b) { return std::bit_cast<float>(b); }

// A lane group of single-precision values with the operators of the
// formulas: each operator is one rounded operation, in the order written.
struct F4 {
  __m128 v;
};
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 operator*(float w, F4 b) { return {_mm_mul_ps(_mm_set1_ps(w), b.v)}; }
// Lanes of `a` where the mask is set, of `b` elsewhere.
inline F4 Select(__m128 mask, F4 a, F4 b) { return {_mm_or_ps(_mm_and_ps(mask, a.v), _mm_andnot_ps(mask, b.v))}; }

inline __m128 Load3Floats(const float* p) {
  const __m128 lo = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  return _mm_movelh_ps(lo, _mm_load_ss(p + 2));
}

// The halfUp conversion: f32(f32(v x scale) + halfUp), truncated, saturated
// through signed 16 bits to 0..255.
inline __m128i HalfUpInts(__m128 v, __m128 scale) {
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), _mm_set1_ps(Bits(kHalfUpBits))));
}

// The double-precision conversion: f64(f32(v x scale)) + 0.5, truncated.
inline __m128i DoubleInts(__m128 v, __m128 scale) {
  const __m128 t = _mm_mul_ps(v, scale);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128i lo = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(t), half));
  const __m128i hi = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(t, t)), half));
  return _mm_unpacklo_epi64(lo, hi);
}

inline uint32_t PackBytes4(__m128i i) {
  const __m128i w = _mm_packs_epi32(i, i);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

inline uint8_t DoubleByte(float v, float scale) {
  const int32_t i = _mm_cvttsd_si32(_mm_set_sd(static_cast<double>(v * scale) + 0.5));
  return static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
}

inline void ClearSums(float* sums, int32_t count) {
  if (count > 0) std::memset(sums, 0, sizeof(float) * static_cast<size_t>(count));
}

// Sixteen bytes widened to four groups of four floats.
inline void Widen16(__m128i b, __m128& f0, __m128& f1, __m128& f2, __m128& f3) {
  const __m128i s0 = _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1);
  const __m128i s1 = _mm_setr_epi8(4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1);
  const __m128i s2 = _mm_setr_epi8(8, -1, -1, -1, 9, -1, -1, -1, 10, -1, -1, -1, 11, -1, -1, -1);
  const __m128i s3 = _mm_setr_epi8(12, -1, -1, -1, 13, -1, -1, -1, 14, -1, -1, -1, 15, -1, -1, -1);
  f0 = _mm_cvtepi32_ps(_mm_shuffle_epi8(b, s0));
  f1 = _mm_cvtepi32_ps(_mm_shuffle_epi8(b, s1));
  f2 = _mm_cvtepi32_ps(_mm_shuffle_epi8(b, s2));
  f3 = _mm_cvtepi32_ps(_mm_shuffle_epi8(b, s3));
}

inline __m128i Load16Bytes(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// A source row as floats: every byte converted exactly.
void RowToFloats(const uint8_t* row, float* out, int32_t count) {
  int32_t n = 0;
  for (; n + 16 <= count; n += 16) {
    __m128 f0, f1, f2, f3;
    Widen16(Load16Bytes(row + n), f0, f1, f2, f3);
    _mm_store_ps(out + n, f0);
    _mm_store_ps(out + n + 4, f1);
    _mm_store_ps(out + n + 8, f2);
    _mm_store_ps(out + n + 12, f3);
  }
  for (; n < count; ++n) out[n] = static_cast<float>(row[n]);
}

template <bool Weighted>
void AccumulateRow(const uint8_t* row, float* sums, int32_t count, float weight) {
  const __m128 w = _mm_set1_ps(weight);
  int32_t n = 0;
  for (; n + 16 <= count; n += 16) {
    __m128 f0, f1, f2, f3;
    Widen16(Load16Bytes(row + n), f0, f1, f2, f3);
    if constexpr (Weighted) {
      f0 = _mm_mul_ps(f0, w);
      f1 = _mm_mul_ps(f1, w);
      f2 = _mm_mul_ps(f2, w);
      f3 = _mm_mul_ps(f3, w);
    }
    _mm_store_ps(sums + n, _mm_add_ps(_mm_load_ps(sums + n), f0));
    _mm_store_ps(sums + n + 4, _mm_add_ps(_mm_load_ps(sums + n + 4), f1));
    _mm_store_ps(sums + n + 8, _mm_add_ps(_mm_load_ps(sums + n + 8), f2));
    _mm_store_ps(sums + n + 12, _mm_add_ps(_mm_load_ps(sums + n + 12), f3));
  }
  for (; n < count; ++n) {
    const float s = static_cast<float>(row[n]);
    sums[n] = sums[n] + (Weighted ? s * weight : s);
  }
}

void AccumulateWeightedRows(const uint8_t* src, int32_t srcStep, int32_t rowLength, int32_t tapCount,
                            const int32_t* yTapIndex, const float* yTapWeight, const int32_t* yTapRow, float* sumRows,
                            const int32_t* sumRowOffset) {
  for (int32_t i = 0; i < tapCount; ++i) {
    const float w = yTapWeight[i];
    if (w == 0.0f) continue;
    float* sums = sumRows + sumRowOffset[yTapRow[i]];
    const uint8_t* row = src + static_cast<ptrdiff_t>(yTapIndex[i]) * srcStep;
    if (w == 1.0f)
      AccumulateRow<false>(row, sums, rowLength, w);
    else
      AccumulateRow<true>(row, sums, rowLength, w);
  }
}

// The sums of one band, formed a destination row at a time: for each run of
// 16 samples every tap of the row is added in tap order in registers, the
// first tap standing for 0.0 plus its product. These are exactly the sums
// that clearing the rows and then adding the taps one by one would leave,
// without the clearing and the reloads. The taps of destination row i are
// entries i x yTaps onward, as the entries fill yTapRow.
struct RowTap {
  const uint8_t* row;
  float weight;
};

inline void WeighInto(const uint8_t* p, float w, __m128& f0, __m128& f1, __m128& f2, __m128& f3) {
  Widen16(Load16Bytes(p), f0, f1, f2, f3);
  if (w != 1.0f) {
    const __m128 wv = _mm_set1_ps(w);
    f0 = _mm_mul_ps(f0, wv);
    f1 = _mm_mul_ps(f1, wv);
    f2 = _mm_mul_ps(f2, wv);
    f3 = _mm_mul_ps(f3, wv);
  }
}

// Count taps known at compile time (0: the count `n` at run time).
template <int Count>
void SumTaps(const RowTap* taps, int32_t n, float* sums, int32_t rowLength) {
  const int32_t count = Count > 0 ? Count : n;
  RowTap t[Count > 0 ? Count : 1];
  if constexpr (Count > 0)
    for (int k = 0; k < Count; ++k) t[k] = taps[k];
  const RowTap* list = Count > 0 ? t : taps;
  int32_t x = 0;
  for (; x + 16 <= rowLength; x += 16) {
    __m128 a0, a1, a2, a3;
    WeighInto(list[0].row + x, list[0].weight, a0, a1, a2, a3);
    for (int32_t k = 1; k < count; ++k) {
      __m128 f0, f1, f2, f3;
      WeighInto(list[k].row + x, list[k].weight, f0, f1, f2, f3);
      a0 = _mm_add_ps(a0, f0);
      a1 = _mm_add_ps(a1, f1);
      a2 = _mm_add_ps(a2, f2);
      a3 = _mm_add_ps(a3, f3);
    }
    _mm_store_ps(sums + x, a0);
    _mm_store_ps(sums + x + 4, a1);
    _mm_store_ps(sums + x + 8, a2);
    _mm_store_ps(sums + x + 12, a3);
  }
  for (; x < rowLength; ++x) {
    float acc = static_cast<float>(list[0].row[x]) * list[0].weight;
    for (int32_t k = 1; k < count; ++k) acc = acc + static_cast<float>(list[k].row[x]) * list[k].weight;
    sums[x] = acc;
  }
}

// Two destination rows of two taps each whose middle taps are one source
// row with one weight (rows shrinking 3:2): that product is formed once.
// A weight of 1.0 skips its product (the same value); eight samples of each
// 16-byte read at a time keep everything in registers.
template <bool OneA, bool OneB, bool OneC>
void SumSharedPairOf(const RowTap* first, const RowTap* second, float* sums0, float* sums1, int32_t rowLength) {
  const RowTap a = first[0], b = first[1], c = second[1];
  const __m128 wa = _mm_set1_ps(a.weight), wb = _mm_set1_ps(b.weight), wc = _mm_set1_ps(c.weight);
  const __m128i m0 = _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1);
  const __m128i m1 = _mm_setr_epi8(4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1);
  auto widen = [](__m128i v, __m128i m, __m128 w, bool one) {
    const __m128 f = _mm_cvtepi32_ps(_mm_shuffle_epi8(v, m));
    return one ? f : _mm_mul_ps(f, w);
  };
  int32_t x = 0;
  for (; x + 16 <= rowLength; x += 16) {
    __m128i va = Load16Bytes(a.row + x), vb = Load16Bytes(b.row + x), vc = Load16Bytes(c.row + x);
    for (int half = 0; half < 2; ++half) {
      const int32_t o = x + 8 * half;
      const __m128 a0 = widen(va, m0, wa, OneA), a1 = widen(va, m1, wa, OneA);
      const __m128 b0 = widen(vb, m0, wb, OneB), b1 = widen(vb, m1, wb, OneB);
      const __m128 c0 = widen(vc, m0, wc, OneC), c1 = widen(vc, m1, wc, OneC);
      _mm_store_ps(sums0 + o, _mm_add_ps(a0, b0));
      _mm_store_ps(sums0 + o + 4, _mm_add_ps(a1, b1));
      _mm_store_ps(sums1 + o, _mm_add_ps(b0, c0));
      _mm_store_ps(sums1 + o + 4, _mm_add_ps(b1, c1));
      va = _mm_srli_si128(va, 8);
      vb = _mm_srli_si128(vb, 8);
      vc = _mm_srli_si128(vc, 8);
    }
  }
  for (; x < rowLength; ++x) {
    const float pb = static_cast<float>(b.row[x]) * b.weight;
    sums0[x] = static_cast<float>(a.row[x]) * a.weight + pb;
    sums1[x] = pb + static_cast<float>(c.row[x]) * c.weight;
  }
}

void SumSharedPair(const RowTap* first, const RowTap* second, float* sums0, float* sums1, int32_t rowLength) {
  const int ones =
      (first[0].weight == 1.0f ? 4 : 0) | (first[1].weight == 1.0f ? 2 : 0) | (second[1].weight == 1.0f ? 1 : 0);
  switch (ones) {
    case 5:
      SumSharedPairOf<true, false, true>(first, second, sums0, sums1, rowLength);
      break;
    case 0:
      SumSharedPairOf<false, false, false>(first, second, sums0, sums1, rowLength);
      break;
    default:
      if (ones & 2)
        SumSharedPairOf<false, true, false>(first, second, sums0, sums1, rowLength);
      else
        SumSharedPairOf<false, false, false>(first, second, sums0, sums1, rowLength);
      break;
  }
}

void FormBandSums(const uint8_t* src, int32_t srcStep, int32_t rowLength, int32_t dstBlockH, int32_t yTaps,
                  const int32_t* yTapIndex, const float* yTapWeight, float* sumRows, const int32_t* sumRowOffset) {
  constexpr int32_t kListed = 32;
  if (rowLength < 1) return;
  for (int32_t i = 0; i < dstBlockH; ++i) {
    float* sums = sumRows + sumRowOffset[i];
    if (yTaps == 2 && i + 1 < dstBlockH) {
      const int32_t* index = yTapIndex + static_cast<ptrdiff_t>(i) * 2;
      const float* weight = yTapWeight + static_cast<ptrdiff_t>(i) * 2;
      if (weight[0] != 0.0f && weight[1] != 0.0f && weight[2] == weight[1] && weight[3] != 0.0f &&
          index[2] == index[1]) {
        const RowTap first[2] = {{src + static_cast<ptrdiff_t>(index[0]) * srcStep, weight[0]},
                                 {src + static_cast<ptrdiff_t>(index[1]) * srcStep, weight[1]}};
        const RowTap second[2] = {first[1], {src + static_cast<ptrdiff_t>(index[3]) * srcStep, weight[3]}};
        SumSharedPair(first, second, sums, sumRows + sumRowOffset[i + 1], rowLength);
        ++i;
        continue;
      }
    }
    const int32_t* index = yTapIndex + static_cast<ptrdiff_t>(i) * yTaps;
    const float* weight = yTapWeight + static_cast<ptrdiff_t>(i) * yTaps;
    RowTap taps[kListed];
    int32_t count = 0, t = 0;
    // A product by 1.0 is the sample itself, so every tap may multiply.
    for (; t < yTaps && count < kListed; ++t)
      if (weight[t] != 0.0f) taps[count++] = {src + static_cast<ptrdiff_t>(index[t]) * srcStep, weight[t]};
    switch (count) {
      case 0:
        ClearSums(sums, rowLength);
        break;
      case 1:
        SumTaps<1>(taps, count, sums, rowLength);
        break;
      case 2:
        SumTaps<2>(taps, count, sums, rowLength);
        break;
      case 3:
        SumTaps<3>(taps, count, sums, rowLength);
        break;
      case 4:
        SumTaps<4>(taps, count, sums, rowLength);
        break;
      default:
        SumTaps<0>(taps, count, sums, rowLength);
        break;
    }
    // Rows of more taps than listed add the rest one at a time.
    for (; t < yTaps; ++t) {
      const float w = weight[t];
      if (w == 0.0f) continue;
      const uint8_t* row = src + static_cast<ptrdiff_t>(index[t]) * srcStep;
      if (count == 0) ClearSums(sums, rowLength);
      count = 1;
      if (w == 1.0f)
        AccumulateRow<false>(row, sums, rowLength, w);
      else
        AccumulateRow<true>(row, sums, rowLength, w);
    }
  }
}

// A row of sums to bytes: sixteen and then four at a time by the halfUp
// form, the last rowLength mod 4 by the double-precision form.
void ConvertSumRow(const float* sums, uint8_t* out, int32_t count, float scale) {
  const __m128 s = _mm_set1_ps(scale);
  int32_t n = 0;
  for (; n + 16 <= count; n += 16) {
    const __m128i a = _mm_packs_epi32(HalfUpInts(_mm_load_ps(sums + n), s), HalfUpInts(_mm_load_ps(sums + n + 4), s));
    const __m128i b =
        _mm_packs_epi32(HalfUpInts(_mm_load_ps(sums + n + 8), s), HalfUpInts(_mm_load_ps(sums + n + 12), s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_packus_epi16(a, b));
  }
  for (; n + 4 <= count; n += 4) {
    const uint32_t v = PackBytes4(HalfUpInts(_mm_load_ps(sums + n), s));
    std::memcpy(out + n, &v, 4);
  }
  for (; n < count; ++n) out[n] = DoubleByte(sums[n], scale);
}

void HeightOnly(const uint8_t* src, int32_t srcStep, int32_t rowLength, uint8_t* dst, int32_t dstStep,
                int32_t dstHeight, int32_t dstBlockH, int32_t srcBlockH, int32_t yTaps, const int32_t* yTapIndex,
                const float* yTapWeight, float* sumRows, const int32_t* sumRowPtr) {
  const float scale = static_cast<float>(dstBlockH) / static_cast<float>(srcBlockH);
  if (dstHeight < 1) return;
  const int32_t bands = (dstHeight + dstBlockH - 1) / dstBlockH;
  uint8_t* out = dst;
  for (int32_t b = 0; b < bands; ++b) {
    FormBandSums(src + static_cast<ptrdiff_t>(b) * srcBlockH * srcStep, srcStep, rowLength, dstBlockH, yTaps, yTapIndex,
                 yTapWeight, sumRows, sumRowPtr);
    for (int32_t i = 0; i < dstBlockH; ++i, out += dstStep)
      if (rowLength > 0) ConvertSumRow(sumRows + sumRowPtr[i], out, rowLength, scale);
  }
}

// The table-driven column pass of one row of sums into one destination row:
// the x taps of each destination pixel in table order, converted by the
// double form. Pixels of 4 and 3 samples take a lane per sample; one-sample
// rows take four blocks a step, one destination column of each. One-sample
// sums add in order up to four taps and as even and odd halves beyond, or
// always in halves (the width-only kernel).
template <int Ch, bool HalvesAlways>
void TableColumnPass(const float* sums, uint8_t* out, int32_t srcWidth, int32_t dstBlockW, int32_t srcBlockW,
                     int32_t xTaps, const int32_t* xTapIndex, const float* xTapWeight, float scale) {
  const __m128 s = _mm_set1_ps(scale);
  const int32_t blocks = (srcWidth + srcBlockW - 1) / srcBlockW;
  if constexpr (Ch == 1) {
    const bool halves = HalvesAlways || xTaps >= 5;
    for (int32_t g0 = 0; g0 < blocks; g0 += 4) {
      const int32_t count = blocks - g0 < 4 ? blocks - g0 : 4;
      const float* base[4];
      for (int32_t j = 0; j < 4; ++j) base[j] = sums + static_cast<ptrdiff_t>(g0 + (j < count ? j : 0)) * srcBlockW;
      for (int32_t c = 0; c < dstBlockW; ++c) {
        const int32_t* idx = xTapIndex + static_cast<ptrdiff_t>(c) * xTaps;
        const float* wt = xTapWeight + static_cast<ptrdiff_t>(c) * xTaps;
        auto tap = [&](int32_t t) {
          const int32_t k = idx[t];
          return _mm_mul_ps(_mm_setr_ps(base[0][k], base[1][k], base[2][k], base[3][k]), _mm_set1_ps(wt[t]));
        };
        __m128 h;
        if (halves) {
          __m128 e = _mm_setzero_ps(), o = _mm_setzero_ps();
          for (int32_t t = 0; t + 1 < xTaps; t += 2) {
            e = _mm_add_ps(e, tap(t));
            o = _mm_add_ps(o, tap(t + 1));
          }
          h = _mm_add_ps(e, o);
          if (xTaps & 1) h = _mm_add_ps(h, tap(xTaps - 1));
        } else {
          h = _mm_setzero_ps();
          for (int32_t t = 0; t < xTaps; ++t) h = _mm_add_ps(h, tap(t));
        }
        const uint32_t v = PackBytes4(DoubleInts(h, s));
        for (int32_t j = 0; j < count; ++j)
          out[static_cast<ptrdiff_t>(g0 + j) * dstBlockW + c] = static_cast<uint8_t>(v >> (8 * j));
      }
    }
  } else {
    for (int32_t g = 0; g < blocks; ++g) {
      const float* block = sums + static_cast<ptrdiff_t>(g) * srcBlockW * Ch;
      uint8_t* outBlock = out + static_cast<ptrdiff_t>(g) * dstBlockW * Ch;
      for (int32_t c = 0; c < dstBlockW; ++c) {
        const int32_t* idx = xTapIndex + static_cast<ptrdiff_t>(c) * xTaps;
        const float* wt = xTapWeight + static_cast<ptrdiff_t>(c) * xTaps;
        __m128 acc = _mm_setzero_ps();
        for (int32_t t = 0; t < xTaps; ++t) {
          const __m128 p = Ch == 4 ? _mm_load_ps(block + idx[t] * 4) : Load3Floats(block + idx[t] * 3);
          acc = _mm_add_ps(acc, _mm_mul_ps(p, _mm_set1_ps(wt[t])));
        }
        const uint32_t v = PackBytes4(DoubleInts(acc, s));
        std::memcpy(outBlock + c * Ch, &v, Ch);
      }
    }
  }
}

// The width-only routines: every source row as floats, then the table pass.
template <int Ch>
void WidthOnly(const uint8_t* src, int32_t srcStep, int32_t srcWidth, uint8_t* dst, int32_t dstStep, int32_t height,
               int32_t dstBlockW, int32_t srcBlockW, int32_t xTaps, const int32_t* xTapIndex, const float* xTapWeight,
               float* sumRow) {
  const float scale = static_cast<float>(dstBlockW) / static_cast<float>(srcBlockW);
  if (height < 1 || srcWidth < 1) return;
  for (int32_t y = 0; y < height; ++y) {
    RowToFloats(src + static_cast<ptrdiff_t>(y) * srcStep, sumRow, srcWidth * Ch);
    TableColumnPass<Ch, true>(sumRow, dst + static_cast<ptrdiff_t>(y) * dstStep, srcWidth, dstBlockW, srcBlockW, xTaps,
                              xTapIndex, xTapWeight, scale);
  }
}

}  // namespace
}  // namespace ZT_SS_NS
