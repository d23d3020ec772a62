#pragma once
// Row sums of the area-average paths: `rows` consecutive source rows of
// `width` pixels added element by element into a sum row of the same layout,
// which the caller clears. Integer sums wrap modulo 2^32; float sums are
// rounded to f32 after every added row. The source step is in bytes; the
// three-sample forms step source and sums by `pixelStride` and touch the
// first three elements of each pixel only.
#include <cstdint>

void SumRowsU8Ch1(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums);
void SumRowsU8Ch4(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums);
void SumRowsU8Ch3(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums, int32_t pixelStride);
void SumRowsU16Ch1(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums);
void SumRowsU16Ch4(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums);
void SumRowsU16Ch3(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums, int32_t pixelStride);
void SumRowsS16Ch1(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums);
void SumRowsS16Ch4(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums);
void SumRowsS16Ch3(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums, int32_t pixelStride);
void SumRowsF32Ch1(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums);
void SumRowsF32Ch4(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums);
void SumRowsF32Ch3(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums, int32_t pixelStride);
