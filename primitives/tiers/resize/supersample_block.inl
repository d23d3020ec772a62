// The super-sampling path of tiers 1 and 2: every size change through one
// block kernel that forms its sums as tier 0 does, in double precision
// rounded once per store, with two-lane double SSE2 arithmetic. Compiled
// once per tier (ZT_SS_TIER 1 or 2) after supersample_setup.inl.
#include <emmintrin.h>

#include <cstring>

#include "primitives/tiers/image/image_tiers.h"

namespace ZT_SS_NS {
namespace {

inline __m128i Load4Bytes(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128()), _mm_setzero_si128());
}

// sum = f32(f64(sample) x w + sum) for every sample of the row.
void AddRowWeighted(const uint8_t* row, float* sums, int64_t count, float weight) {
  const __m128d w = _mm_set1_pd(weight);
  int64_t n = 0;
  for (; n + 4 <= count; n += 4) {
    const __m128i v = Load4Bytes(row + n);
    const __m128 s = _mm_loadu_ps(sums + n);
    const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(v), w), _mm_cvtps_pd(s));
    const __m128d hi =
        _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(v, 8)), w), _mm_cvtps_pd(_mm_movehl_ps(s, s)));
    _mm_storeu_ps(sums + n, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
  }
  for (; n < count; ++n) sums[n] = static_cast<float>(static_cast<double>(row[n]) * weight + sums[n]);
}

// A weight of 1.0 adds without a product; the single rounding of the exact
// sum is the same in single precision.
void AddRow(const uint8_t* row, float* sums, int64_t count) {
  int64_t n = 0;
  for (; n + 4 <= count; n += 4)
    _mm_storeu_ps(sums + n, _mm_add_ps(_mm_loadu_ps(sums + n), _mm_cvtepi32_ps(Load4Bytes(row + n))));
  for (; n < count; ++n) sums[n] = sums[n] + static_cast<float>(row[n]);
}

inline uint8_t ScaledByte(float sum, double scale) {
  const int32_t v = _mm_cvttsd_si32(_mm_set_sd(static_cast<double>(sum) * scale + 0.5));
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Four floats rounded from two double pairs, then scaled and rounded in
// double precision to four saturated bytes.
inline uint32_t ScaledBytes4(__m128d lo, __m128d hi, __m128d scale) {
  const __m128d half = _mm_set1_pd(0.5);
  const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
  const __m128i a = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(f), scale), half));
  const __m128i b = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(f, f)), scale), half));
  const __m128i i = _mm_unpacklo_epi64(a, b);
  const __m128i w = _mm_packs_epi32(i, i);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

template <int Ch>
void BlockKernel(const uint8_t* src, int32_t srcStep, int32_t srcWidth, uint8_t* dst, int32_t dstStep,
                 int32_t dstHeight, int32_t dstBlockH, int32_t srcBlockH, int32_t yTaps, int32_t dstBlockW,
                 int32_t srcBlockW, int32_t xTaps, float scale, const int32_t* yTapIndex, const int32_t* xTapIndex,
                 const float* yTapWeight, const float* xTapWeight, const int32_t* yTapRow, float* sumRows,
                 const int32_t* sumRowPtr, int32_t sumFloats) {
  const int64_t rowSamples = static_cast<int64_t>(srcWidth) * Ch;
  const int32_t bandTaps = dstBlockH * yTaps;
  const int32_t blocks = (srcWidth + srcBlockW - 1) / srcBlockW;
  const double scaleD = scale;
  const __m128d scale2 = _mm_set1_pd(scaleD);
  int32_t row = 0;
  for (int64_t band = 0; row < dstHeight; ++band) {
    const uint8_t* bandSrc = src + band * srcBlockH * static_cast<ptrdiff_t>(srcStep);
    std::memset(sumRows, 0, sizeof(float) * static_cast<size_t>(sumFloats));
    for (int32_t t = 0; t < bandTaps; ++t) {
      const float w = yTapWeight[t];
      if (w == 0.0f) continue;
      float* sums = sumRows + sumRowPtr[yTapRow[t]];
      const uint8_t* in = bandSrc + static_cast<ptrdiff_t>(yTapIndex[t]) * srcStep;
      if (w == 1.0f)
        AddRow(in, sums, rowSamples);
      else
        AddRowWeighted(in, sums, rowSamples, w);
    }
    for (int32_t i = 0; i < dstBlockH && row < dstHeight; ++i, ++row) {
      const float* sums = sumRows + sumRowPtr[i];
      uint8_t* out = dst + static_cast<ptrdiff_t>(row) * dstStep;
      for (int32_t g = 0; g < blocks; ++g) {
        const float* block = sums + static_cast<ptrdiff_t>(g) * srcBlockW * Ch;
        uint8_t* outBlock = out + static_cast<ptrdiff_t>(g) * dstBlockW * Ch;
        for (int32_t c = 0; c < dstBlockW; ++c) {
          const int32_t* idx = xTapIndex + static_cast<ptrdiff_t>(c) * xTaps;
          const float* wt = xTapWeight + static_cast<ptrdiff_t>(c) * xTaps;
          if constexpr (Ch == 4) {
            __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
            for (int32_t k = 0; k < xTaps; ++k) {
              const __m128 p = _mm_load_ps(block + idx[k] * 4);
              const __m128d w = _mm_set1_pd(wt[k]);
              lo = _mm_add_pd(lo, _mm_mul_pd(_mm_cvtps_pd(p), w));
              hi = _mm_add_pd(hi, _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(p, p)), w));
            }
            const uint32_t bytes = ScaledBytes4(lo, hi, scale2);
            std::memcpy(outBlock + c * 4, &bytes, 4);
          } else {
            for (int q = 0; q < Ch; ++q) {
              double acc = 0.0;
              for (int32_t k = 0; k < xTaps; ++k) acc += static_cast<double>(block[idx[k] * Ch + q]) * wt[k];
              outBlock[c * Ch + q] = ScaledByte(static_cast<float>(acc), scaleD);
            }
          }
        }
      }
    }
  }
}

// 2:1 in both directions: the sums of four samples are exact, a scale of
// 0.25 is exact, and the double-precision rounding of s / 4 is then
// (s + 2) / 4 rounded down, formed here in 16-bit lanes.
template <int Ch>
void HalveRows(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t dstWidth) {
  const int32_t outBytes = dstWidth * Ch;
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2), low = _mm_set1_epi16(0xFF);
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // The eight sums of horizontal neighbours (bytes or 4-byte pixels) of 16 bytes.
  auto pairs = [&](__m128i x) {
    if constexpr (Ch == 1) {
      return _mm_add_epi16(_mm_and_si128(x, low), _mm_srli_epi16(x, 8));
    } else {
      const __m128i lo = _mm_unpacklo_epi8(x, zero), hi = _mm_unpackhi_epi8(x, zero);
      return _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)), _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
    }
  };
  auto round = [&](__m128i x, __m128i y) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, y), two), 2); };
  int32_t o = 0;
  if constexpr (Ch != 3) {
    for (; o + 16 <= outBytes; o += 16) {
      const uint8_t* pa = a + 2 * o;
      const uint8_t* pb = b + 2 * o;
      const __m128i s0 = round(pairs(load(pa)), pairs(load(pb)));
      const __m128i s1 = round(pairs(load(pa + 16)), pairs(load(pb + 16)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_packus_epi16(s0, s1));
    }
  }
  for (; o < outBytes; ++o) {
    const int32_t x = o / Ch * 2 * Ch + o % Ch;
    out[o] = static_cast<uint8_t>((a[x] + a[x + Ch] + b[x] + b[x + Ch] + 2) >> 2);
  }
}

template <int Ch>
PrimitiveStatus Entry(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                      int32_t dstStep, int32_t dstWidth, int32_t dstHeight, void* workBuffer, CopyImageFn* copy) {
  const PrimitiveStatus status =
      CheckSuperSample(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer);
  if (status != StatusOk) return status;
  Geometry g = MakeGeometry(srcWidth, srcHeight, dstWidth, dstHeight);
  const Work w = PlaceWorkBuffer(workBuffer, g, Ch);
  if (srcWidth == dstWidth && srcHeight == dstHeight) return copy(src, srcStep, dst, dstStep, srcWidth, srcHeight);
  if (srcWidth == dstWidth)
    SingleTap(w.xTapIndex, w.xTapWeight);
  else
    BuildSuperSampleTaps(g.srcBlockW, g.dstBlockW, g.xTaps, w.xTapIndex, w.xTapWeight);
  if (srcHeight == dstHeight)
    SingleTap(w.yTapIndex, w.yTapWeight);
  else
    BuildSuperSampleTaps(g.srcBlockH, g.dstBlockH, g.yTaps, w.yTapIndex, w.yTapWeight);
  if (g.srcBlockW == 2 && g.dstBlockW == 1 && g.srcBlockH == 2 && g.dstBlockH == 1) {
    for (int32_t y = 0; y < dstHeight; ++y) {
      const uint8_t* a = src + static_cast<ptrdiff_t>(2 * y) * srcStep;
      HalveRows<Ch>(a, a + srcStep, dst + static_cast<ptrdiff_t>(y) * dstStep, dstWidth);
    }
    return StatusOk;
  }
  BlockKernel<Ch>(src, srcStep, srcWidth, dst, dstStep, dstHeight, g.dstBlockH, g.srcBlockH, g.yTaps, g.dstBlockW,
                  g.srcBlockW, g.xTaps, BlockScale(g), w.yTapIndex, w.xTapIndex, w.yTapWeight, w.xTapWeight, w.yTapRow,
                  w.sumRows, w.sumRowPtr, w.sumFloats);
  return StatusOk;
}

}  // namespace
}  // namespace ZT_SS_NS

ZT_SS_ENTRY(ZT_SS_T(ResizeSuperSample32)) {
  return ZT_SS_NS::Entry<4>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer,
                            CopyImage32_T1);
}
ZT_SS_ENTRY(ZT_SS_T(ResizeSuperSample24)) {
  return ZT_SS_NS::Entry<3>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer,
                            CopyImage24_T1);
}
ZT_SS_ENTRY(ZT_SS_T(ResizeSuperSample8)) {
  return ZT_SS_NS::Entry<1>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer,
                            CopyImage8_T1);
}
