// General-ratio area average of 8-bit samples for one tier, SSE2, with the
// integer-ratio kernel's footprint walk and arithmetic: a row of float
// column sums, each whole row added as fl32(sum + s) (four lanes; the exact
// sum of a float and a byte rounded once, as the double form gives it), each
// cut row as fl32(sum + w * s) in double lanes; the columns of every
// footprint added in double in the walk's order, the walk taken once per
// call; results scaled in double and rounded as the scalar store does.
// Internal linkage: every tier's build keeps its own copy.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "primitives/resize/kernels/resize_area_footprint.h"
#include "primitives/resize/resize_types.h"

namespace {

// Sums of one row of n bytes: `first` writes them (the sum row starts at
// zero, and 0 + x is x for these non-negative terms), else adds onto them;
// `w` < 0 for a whole row.
[[maybe_unused]] void AddRowU8(const uint8_t* row, float* sums, int32_t n, double w, bool first)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128d wv = _mm_set1_pd(w);
    const bool whole = w < 0;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        int32_t word;
        std::memcpy(&word, row + i, 4);
        const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
        __m128 r;
        if (whole) {
            r = _mm_cvtepi32_ps(v);
            if (!first)
                r = _mm_add_ps(_mm_loadu_ps(sums + i), r);
        } else {
            __m128d lo = _mm_mul_pd(_mm_cvtepi32_pd(v), wv);
            __m128d hi = _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(v, 8)), wv);
            if (!first) {
                const __m128 a = _mm_loadu_ps(sums + i);
                lo = _mm_add_pd(_mm_cvtps_pd(a), lo);
                hi = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(a, a)), hi);
            }
            r = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
        }
        _mm_storeu_ps(sums + i, r);
    }
    for (; i < n; ++i) {
        const double s = row[i];
        const double base = first ? 0.0 : static_cast<double>(sums[i]);
        sums[i] = static_cast<float>(whole ? base + s : base + w * s);
    }
}

// n float results to bytes: trunc(v * scale + 0.5), 255 at and above the top,
// 0 at and below zero and for NaN.
[[maybe_unused]] void ScaleStoreFloatsU8(const float* sums, int32_t n, double scale, uint8_t* out)
{
    const __m128d s = _mm_set1_pd(scale), half = _mm_set1_pd(0.5), top = _mm_set1_pd(255.0);
    auto round = [&](__m128 v) {
        const __m128d lo = _mm_min_pd(top, _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(v), s), half));
        const __m128d hi = _mm_min_pd(top, _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), s), half));
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
    };
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = round(_mm_loadu_ps(sums + i)), b = round(_mm_loadu_ps(sums + i + 4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128()));
    }
    for (; i < n; ++i) {
        const __m128d r = _mm_min_sd(
            top, _mm_add_sd(_mm_mul_sd(_mm_cvtss_sd(_mm_setzero_pd(), _mm_set_ss(sums[i])), s), half));
        const int32_t v = _mm_cvttsd_si32(r);
        out[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// The entries one footprint of columns reads, as offsets into the padded
// sum row; ratios up to 16 whole columns a footprint take this kernel.
constexpr int32_t kMaxWholeTaps = 16;
constexpr int32_t kResultChunk = 1024;
struct ColumnTaps {
    int32_t head, wholeCount;
    double headWeight;
    int32_t tail;
    double tailWeight;
    int32_t whole[kMaxWholeTaps];
};

// Arguments as the general kernels'; false for what it leaves to them
// (samples of other types, layouts with unused entries, walks that read
// results of earlier footprints in the in-place form, no room for the
// walk's table).
[[maybe_unused]] bool AreaGeneralU8(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                                    int32_t dstW, int32_t dstH, int32_t topPad, int32_t bottomPad, int32_t leftPad,
                                    int32_t rightPad, double xFirst, double yFirst, double invXFactor,
                                    double invYFactor, double areaScale, int32_t layout, int32_t pixelStride,
                                    int32_t sampleType, void* buffer)
{
    const int32_t e = layout == 3 ? pixelStride : layout;
    const int32_t used = layout == 3 ? 3 : layout;
    if (sampleType != SampleTypeU8 || e != used || dstW < 1 || dstH < 1)
        return false;
    const int32_t paddedCols = leftPad + srcCols + rightPad;
    auto at = [&](int32_t position) { return (position < paddedCols ? position : paddedCols - 1) * e; };
    // Each footprint's taps, the walk taken once: a missing head or tail
    // takes weight 0, whose +0 term leaves the non-negative sums as the
    // walk's skipped term does.
    ColumnTaps* columns = static_cast<ColumnTaps*>(std::malloc(sizeof(ColumnTaps) * static_cast<size_t>(dstW)));
    if (!columns)
        return false;
    FootprintWalk colWalk(invXFactor, xFirst);
    for (int32_t k = 0; k < dstW; ++k) {
        const Footprint f = colWalk.Next();
        const bool tail = f.hasTail && f.tailPos < paddedCols;
        // The in-place form lets footprint k read results of earlier ones
        // (ratios below one, reads held at the last entry): such walks stay
        // with it.
        const int32_t lowest = f.hasHead           ? at(f.headPos)
                               : f.wholeCount > 0 ? at(f.wholeFirst)
                               : tail             ? at(f.tailPos)
                                                  : k * e;
        if (f.wholeCount > kMaxWholeTaps || lowest < k * e) {
            std::free(columns);
            return false;
        }
        ColumnTaps& t = columns[k];
        t.head = f.hasHead ? at(f.headPos) : 0;
        t.headWeight = f.hasHead ? f.headWeight : 0.0;
        t.wholeCount = f.wholeCount;
        for (int32_t i = 0; i < f.wholeCount; ++i)
            t.whole[i] = at(f.wholeFirst + i);
        t.tail = tail ? at(f.tailPos) : 0;
        t.tailWeight = tail ? f.tailWeight : 0.0;
    }

    float* sums = static_cast<float*>(buffer);
    const int32_t n = srcCols * e;
    const uint8_t* source = static_cast<const uint8_t*>(src);
    uint8_t* out = static_cast<uint8_t*>(dst);
    const int32_t span = FootprintSpan(invYFactor, yFirst, dstH);
    const int32_t R = std::max(1, span - topPad - bottomPad);
    auto rowAt = [&](int32_t position) {
        const int32_t r = std::clamp(position - topPad, 0, R - 1);
        return source + static_cast<ptrdiff_t>(r) * srcStep;
    };

    float results[kResultChunk];
    const int32_t chunkPixels = kResultChunk / e;
    FootprintWalk rows(invYFactor, yFirst);
    for (int32_t j = 0; j < dstH; ++j, out += dstStep) {
        const Footprint fy = rows.Next();
        bool first = true;
        if (fy.hasHead) {
            AddRowU8(rowAt(fy.headPos), sums, n, fy.headWeight, first);
            first = false;
        }
        for (int32_t i = 0; i < fy.wholeCount; ++i, first = false)
            AddRowU8(rowAt(fy.wholeFirst + i), sums, n, -1.0, first);
        if (fy.hasTail) {
            AddRowU8(rowAt(fy.tailPos), sums, n, fy.tailWeight, first);
            first = false;
        }
        if (first)
            std::memset(sums, 0, sizeof(float) * static_cast<size_t>(n));

        if (layout == 1)
            PadIndexTableEdges(sums, srcCols, leftPad, rightPad);
        else if (layout == 4)
            PadIndexTableEdgesCh4(sums, srcCols, leftPad, rightPad);
        else
            PadIndexTableEdgesCh3(sums, srcCols, leftPad, rightPad, pixelStride);

        // Results go to a chunk apart from the sums, in the walk's order of
        // additions.
        for (int32_t k0 = 0; k0 < dstW; k0 += chunkPixels) {
            const int32_t count = std::min(chunkPixels, dstW - k0);
            const ColumnTaps* taps = columns + k0;
            if (e == 4) {
                for (int32_t k = 0; k < count; ++k) {
                    const ColumnTaps& t = taps[k];
                    const __m128 h = _mm_loadu_ps(sums + t.head);
                    const __m128d hw = _mm_set1_pd(t.headWeight);
                    __m128d lo = _mm_mul_pd(hw, _mm_cvtps_pd(h));
                    __m128d hi = _mm_mul_pd(hw, _mm_cvtps_pd(_mm_movehl_ps(h, h)));
                    for (int32_t i = 0; i < t.wholeCount; ++i) {
                        const __m128 v = _mm_loadu_ps(sums + t.whole[i]);
                        lo = _mm_add_pd(lo, _mm_cvtps_pd(v));
                        hi = _mm_add_pd(hi, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
                    }
                    const __m128 v = _mm_loadu_ps(sums + t.tail);
                    const __m128d tw = _mm_set1_pd(t.tailWeight);
                    lo = _mm_add_pd(lo, _mm_mul_pd(tw, _mm_cvtps_pd(v)));
                    hi = _mm_add_pd(hi, _mm_mul_pd(tw, _mm_cvtps_pd(_mm_movehl_ps(v, v))));
                    _mm_storeu_ps(results + 4 * k, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
                }
            } else {
                int32_t k = 0;
                if (e == 1) {
                    // Two footprints a vector; the shorter run of whole
                    // columns adds +0 terms, which leave its sum as it is.
                    auto pair = [&](int32_t a, int32_t b) {
                        return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(sums + a), _mm_load_ss(sums + b)));
                    };
                    for (; k + 2 <= count; k += 2) {
                        const ColumnTaps& t0 = taps[k];
                        const ColumnTaps& t1 = taps[k + 1];
                        __m128d sum = _mm_mul_pd(_mm_set_pd(t1.headWeight, t0.headWeight), pair(t0.head, t1.head));
                        const int32_t m = std::max(t0.wholeCount, t1.wholeCount);
                        for (int32_t i = 0; i < m; ++i) {
                            const double a = i < t0.wholeCount ? static_cast<double>(sums[t0.whole[i]]) : 0.0;
                            const double b = i < t1.wholeCount ? static_cast<double>(sums[t1.whole[i]]) : 0.0;
                            sum = _mm_add_pd(sum, _mm_set_pd(b, a));
                        }
                        sum = _mm_add_pd(sum,
                                         _mm_mul_pd(_mm_set_pd(t1.tailWeight, t0.tailWeight), pair(t0.tail, t1.tail)));
                        _mm_storel_pi(reinterpret_cast<__m64*>(results + k), _mm_cvtpd_ps(sum));
                    }
                }
                for (; k < count; ++k) {
                    const ColumnTaps& t = taps[k];
                    for (int32_t c = 0; c < e; ++c) {
                        double sum = t.headWeight * static_cast<double>(sums[t.head + c]);
                        for (int32_t i = 0; i < t.wholeCount; ++i)
                            sum += static_cast<double>(sums[t.whole[i] + c]);
                        sum += t.tailWeight * static_cast<double>(sums[t.tail + c]);
                        results[k * e + c] = static_cast<float>(sum);
                    }
                }
            }
            ScaleStoreFloatsU8(results, count * e, areaScale, out + static_cast<ptrdiff_t>(k0) * e);
        }
    }
    std::free(columns);
    return true;
}

} // namespace
