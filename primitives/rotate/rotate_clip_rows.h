#pragma once
// The general rotation: draws a source region into a destination rectangle
// under an affine mapping, one destination row at a time, writing exactly
// the pixels whose centres fall inside the mapped region.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/resize/resize_types.h"

// src and dst are image addresses, or arrays of plane addresses for the
// planar layouts; matrix holds m0..m5 (destination x = m0 x + m1 y + m2,
// destination y = m3 x + m4 y + m5); interpolation is 1, 2 or 4, with bit 31
// asking for the edge pass. Nothing is written on any failure.
PrimitiveStatus RotateClipRows(const void* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, ImageRect srcRoi,
                               void* dst, int32_t dstStep, ImageRect dstRect, int32_t layoutCode, const double* matrix,
                               int32_t interpolation);
