#pragma once
// Transposing block copies of the quarter turns. For each destination row
// r < rows the m pixels at dst + r * dstStep + c * P take the source pixels
// at src + r * direction * P + c * srcStep (P the pixel size in bytes).
// Steps are byte counts and may be negative; nothing is done when rows or
// m is below 1. The ...Of... forms copy the first three elements of a
// four-element pixel and leave the fourth destination element as it is.
#include <cstdint>

using TransposeBlockFn = void (*)(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                                  int32_t direction);

void TransposeBlock8(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                     int32_t direction);
void TransposeBlock16(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction);
void TransposeBlock24(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction);
void TransposeBlock8x4(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                       int32_t direction);
void TransposeBlock24Of32(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                          int32_t direction);
void TransposeBlock32(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction);
void TransposeBlock48(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction);
void TransposeBlock48Of64(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                          int32_t direction);
void TransposeBlock64(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction);
void TransposeBlock96(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                      int32_t direction);
void TransposeBlock96Of128(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                           int32_t direction);
void TransposeBlock128(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                       int32_t direction);
