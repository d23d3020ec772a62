#pragma once
// One destination pixel of the cubic rotation: the 4 x 4 Lagrange cubic
// through taps at -1, 0, +1, +2 relative to the window's second column and
// row, at fx and fy (in [-1, 2], the window sliding inwards at the source
// edges). Row sums first, all in double precision; U8 and U16 results are
// clamped, then rounded; F32 results are stored as computed.
#include <cstdint>

// Weights of the four taps at position t.
void RotateCubicWeights(double t, double* w);

// window: the top-left tap; srcStep: bytes between tap rows; tapDistance:
// elements between horizontal taps; count: elements computed (element k
// read at window + k, written at dst + k).
void RotateCubicPixelU8(const uint8_t* window, int32_t srcStep, int32_t tapDistance, uint8_t* dst, int32_t count,
                        float fx, float fy);
void RotateCubicPixelU16(const uint16_t* window, int32_t srcStep, int32_t tapDistance, uint16_t* dst, int32_t count,
                         float fx, float fy);
void RotateCubicPixelF32(const float* window, int32_t srcStep, int32_t tapDistance, float* dst, int32_t count, float fx,
                         float fy);

// Planar images: the window's top-left tap lies offset bytes into every
// source plane; the result of plane p goes to element x of dstRows[p].
void RotateCubicPlanesU8(const uint8_t* const* srcPlanes, int32_t srcStep, int32_t offset, uint8_t* const* dstRows,
                         int32_t x, int32_t planes, float fx, float fy);
void RotateCubicPlanesU16(const uint16_t* const* srcPlanes, int32_t srcStep, int32_t offset, uint16_t* const* dstRows,
                          int32_t x, int32_t planes, float fx, float fy);
void RotateCubicPlanesF32(const float* const* srcPlanes, int32_t srcStep, int32_t offset, float* const* dstRows,
                          int32_t x, int32_t planes, float fx, float fy);
