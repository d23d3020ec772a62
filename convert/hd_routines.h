#pragma once
// HDYC (UYVY bytes, BT.709 colorimetry) to and from RGB with the HD
// integer matrix. A last unpaired pixel of an odd width takes its pair's
// bytes: the reader reads the whole pair and writes one pixel, the writer
// writes the pair from that one pixel (inside the stored 4:2:2 row).
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"

PrimitiveStatus ConvertHdycToRgb(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height);
PrimitiveStatus ConvertHdycToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
// Reads B, G, R, x pixels; the fourth byte is ignored.
PrimitiveStatus ConvertRgb32ToHdyc(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
