#pragma once
// A scalar model of the tier 1 to 5 YUV to RGB conversions: each vector
// arithmetic per pixel (every term floor(c x value / 512) on its own), and
// the conversions split the way the tiers split a row. The models have the
// entries' signatures.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"

namespace tier_check {

enum class YuvToRgbArithmetic { Q16Planar420, Q16Rounded, Q16Truncated, Q13, Q13GreenSubtracted, Q12, Q12Aligned };

// B, G, R of one pixel by the named arithmetic.
void YuvToRgbPixel(YuvToRgbArithmetic a, int32_t y, int32_t u, int32_t v, uint8_t* bgr);

// The general kernels (13-bit sets).
PrimitiveStatus ModelPlanar420ToRgb24(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep,
                                      int32_t width, int32_t height);
PrimitiveStatus ModelPlanar420ToRgb32(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep,
                                      int32_t width, int32_t height, uint8_t alpha);

PrimitiveStatus ModelUyvyToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, uint8_t alpha);
PrimitiveStatus ModelYuy2ToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, uint8_t alpha);
PrimitiveStatus ModelYuy2ToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height);

PrimitiveStatus ModelPlanar422ToRgb24(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep,
                                      int32_t width, int32_t height);

}  // namespace tier_check
