#pragma once
// Matrix cells that go through a temporary picture of the same size: the
// first step writes it, the second reads it. -9 when the temporary cannot
// be had (nothing written); a failing first step is returned at once.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"

PrimitiveStatus ConvertRgb24ToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
PrimitiveStatus ConvertUyvyToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
PrimitiveStatus ConvertV210ToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height);
PrimitiveStatus ConvertV210ToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
PrimitiveStatus ConvertV210ToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
PrimitiveStatus ConvertRgb24ToHdyc(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
