#pragma once
// What the tier-0 interior kernels do alike with their f32 work rows: the
// layout of a work row, the ring of four rows of the cubic kernels and the
// vertical sum over the six rows of the Lanczos-3 kernels. Internal linkage:
// code built for another processor tier never links against these copies.
#include <cstdint>
#include <utility>

#include "primitives/resize/kernels/resize_sample_conversion.h"

namespace {

// A work row keeps `outChannels` values a pixel; a pixel's samples start
// `pixelStep` elements apart in the source. Planes keep one value a pixel;
// packed pixels keep three of `pixelStride` or all four.
struct WorkRowLayout {
    int32_t pixelStep = 1;
    int32_t outChannels = 1;
};

inline WorkRowLayout MakeWorkRowLayout(bool plane, int32_t pixelStride, int32_t channels)
{
    WorkRowLayout l;
    if (!plane) {
        l.pixelStep = channels == 3 ? pixelStride : 4;
        l.outChannels = channels == 3 ? 3 : 4;
    }
    return l;
}

// Moves the ring r (rows row - S .. row + 2S once filled) from the source
// row offset `last` on to `row`, filtering only the rows that enter it: one
// row for a step of one, up to all four for a jump of four rows or more.
template <typename Filter>
void AdvanceCubicRing(float* r[4], int32_t row, int32_t last, int32_t S, const Filter& filter)
{
    auto reached = [S](int32_t at, int32_t bound) { return S > 0 ? at >= bound : at <= bound; };
    float* t = r[0];
    r[0] = r[1];
    r[1] = r[2];
    r[2] = r[3];
    r[3] = t;
    filter(row + 2 * S, r[3]);
    if (reached(row, last + 2 * S)) {
        t = r[0];
        r[0] = r[1];
        r[1] = r[2];
        r[2] = t;
        filter(row + S, r[2]);
        if (reached(row, last + 3 * S)) {
            std::swap(r[0], r[1]);
            filter(row, r[1]);
            if (reached(row, last + 4 * S))
                filter(row - S, r[0]);
        }
    }
}

// The vertical Lanczos-3 sum of element i over the six window rows, in tap
// order, converted to the sample type.
template <typename T>
T Lanczos3Vertical(float* const* window, int32_t i, const float* w)
{
    double sum = 0.0;
    for (int t = 0; t < 6; ++t)
        sum += static_cast<double>(window[t][i]) * w[t];
    return SampleConvert<T>::FromDouble(sum);
}

} // namespace
