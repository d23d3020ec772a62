#pragma once
// Softening of the slanted edges of a general rotation, run after the row
// kernel: each pixel just outside a slanted edge is mixed with its neighbour
// inside, by the distance of the edge from the two pixel centres.
#include <cstdint>

// dst is the destination image (or, for planar layouts, the array of its
// plane addresses); quadrangle, bounds (inclusive) and orientation are those
// of the row spans.
void BlendRotatedEdges(void* dst, int32_t dstStep, int32_t layoutCode, const double* quadrangle, int32_t X0, int32_t Y0,
                       int32_t X1, int32_t Y1, int32_t orientation);

// Every element of pixel (x0, y0) becomes e(x0, y0) * w0 + e(x1, y1) * w1;
// AC4 pixels blend all four elements, planar layouts each plane.
void BlendPixelPair(void* dst, int32_t dstStep, int32_t layoutCode, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    double w0, double w1);
