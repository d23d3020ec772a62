#pragma once
// A scalar model of the tier 1 to 5 RGB to YUV conversions: the vector part
// of each row (blocks of 8 pixels for 4:2:2, of 4 for 4:2:0) with the vector
// arithmetic, each term floored on its own, the remaining pairs and an odd
// last pixel with the reference formulas. The models have the entries' signatures.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"

namespace tier_check {

// The vector arithmetic of one pixel's luma and one pair's chroma.
uint8_t VectorLuma(int32_t b, int32_t g, int32_t r);
void VectorUyvyChroma(int32_t bs, int32_t gs, int32_t rs, uint8_t* u, uint8_t* v);
void VectorYuy2Chroma(int32_t bs, int32_t gs, int32_t rs, uint8_t* u, uint8_t* v);
// Chroma of a 2 x 2 block from its sums.
void VectorBlockChroma(int32_t bs, int32_t gs, int32_t rs, uint8_t* u, uint8_t* v);

PrimitiveStatus ModelRgb32ToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height);
PrimitiveStatus ModelRgb32ToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height);
PrimitiveStatus ModelRgb24ToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height);
PrimitiveStatus ModelRgb32ToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps,
                                      int32_t width, int32_t height);
PrimitiveStatus ModelRgb24ToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps,
                                      int32_t width, int32_t height);

PrimitiveStatus ModelRgb24ToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps,
                                      int32_t width, int32_t height);
PrimitiveStatus ModelRgb32ToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps,
                                      int32_t width, int32_t height);

}  // namespace tier_check
