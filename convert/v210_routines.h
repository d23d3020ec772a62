#pragma once
// v210: 6 pixels of 4:2:2 in 16 bytes, three 10-bit samples in each
// little-endian 32-bit word. Rows are whole blocks of 48 pixels.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"

// 8-bit samples become 10-bit by a left shift of 2. A last group that the
// width only partly covers repeats the last pixel; no byte past the
// source width is read.
PrimitiveStatus ConvertUyvyToV210(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height);
PrimitiveStatus ConvertYuy2ToV210(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height);
// 10-bit samples lose their two low bits. Whole groups, then 4 or 2 pixels of the next.
PrimitiveStatus ConvertV210ToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height);
// Whole blocks of 48 pixels a row.
PrimitiveStatus CopyImageV210(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height);

// One group: 12 UYVY (or YUY2) bytes to 16 v210 bytes, and back.
void PackUyvyGroupToV210(const uint8_t* uyvy, uint8_t* v210);
void PackYuy2GroupToV210(const uint8_t* yuy2, uint8_t* v210);
void UnpackV210Group(const uint8_t* v210, uint8_t* uyvy);
void UnpackV210FourPixels(const uint8_t* v210, uint8_t* uyvy);
void UnpackV210TwoPixels(const uint8_t* v210, uint8_t* uyvy);

// One row's samples at their 10 bits, in stored order (Cb Y Cr Y for
// each pair of pixels): 4 x ((width + 1) / 2) values.
void UnpackV210Samples(const uint8_t* v210, uint16_t* samples, int32_t width);
// And back, whole groups of 6 pixels; pixels of the last group past the
// width repeat the last pixel (its luma and its pair's chroma).
void PackV210Samples(const uint16_t* samples, uint8_t* v210, int32_t width);

// Bytes of a v210 row of width pixels.
inline int32_t V210RowBytes(int32_t width) { return (width + 47) / 48 * 128; }
