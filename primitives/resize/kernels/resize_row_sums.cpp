/*
 * Adds runs of source rows into a row of running sums, without dividing them or keeping state
 * between calls. One template, SumRows, walks the source in bytes and passes each sample through
 * Load and then AddSample. The exported functions only fix the sample type, the spacing of pixels
 * and how many elements of each are summed. A run of rows may be split over several calls on the
 * same sums.
 */
#include "primitives/resize/kernels/resize_row_sums.h"

#include <cstddef>
#include <cstring>

namespace {

// The byte step need not be a multiple of the sample size, so a sample may lie unaligned; memcpy
// reads it without breaking alignment or aliasing rules.
template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Integer sums wrap modulo 2^32 (the sample enters zero- or sign-extended).
template <typename T, typename Sum>
Sum AddSample(Sum sum, T sample) {
  // Unsigned addition makes the wrap defined where signed overflow is not. A sample of -1 becomes
  // 0xFFFFFFFF and takes a sum of 5 to 4. An unsigned sum holds 65537 rows of 65535 before it
  // wraps.
  return static_cast<Sum>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(static_cast<int32_t>(sample)));
}

template <>
float AddSample<float, float>(float sum, float sample) {
  // The general form would cut a float sample to an integer. From 2^24 on small samples can round
  // away: 16777216 + 1 stays 16777216.
  return static_cast<float>(static_cast<double>(sum) + sample);
}

// `pixelElements` elements a pixel, the first `used` of them summed.
template <typename T, typename Sum>
void SumRows(const void* src, int32_t srcStep, int32_t width, int32_t rows, Sum* sums, int32_t pixelElements,
             int32_t used) {
  const uint8_t* row = static_cast<const uint8_t*>(src);
  for (int32_t r = 0; r < rows; ++r, row += srcStep)
    for (int32_t x = 0; x < width; ++x) {
      const ptrdiff_t k = static_cast<ptrdiff_t>(x) * pixelElements;
      for (int32_t c = 0; c < used; ++c)
        sums[k + c] = AddSample<T, Sum>(sums[k + c], Load<T>(row + (k + c) * sizeof(T)));
    }
}

}  // namespace

void SumRowsU8Ch1(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums) {
  SumRows<uint8_t>(src, srcStep, width, rows, sums, 1, 1);
}
void SumRowsU8Ch4(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums) {
  SumRows<uint8_t>(src, srcStep, width, rows, sums, 4, 4);
}
void SumRowsU8Ch3(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums, int32_t pixelStride) {
  SumRows<uint8_t>(src, srcStep, width, rows, sums, pixelStride, 3);
}
void SumRowsU16Ch1(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums) {
  SumRows<uint16_t>(src, srcStep, width, rows, sums, 1, 1);
}
void SumRowsU16Ch4(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums) {
  SumRows<uint16_t>(src, srcStep, width, rows, sums, 4, 4);
}
void SumRowsU16Ch3(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums, int32_t pixelStride) {
  SumRows<uint16_t>(src, srcStep, width, rows, sums, pixelStride, 3);
}
void SumRowsS16Ch1(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums) {
  SumRows<int16_t>(src, srcStep, width, rows, sums, 1, 1);
}
void SumRowsS16Ch4(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums) {
  SumRows<int16_t>(src, srcStep, width, rows, sums, 4, 4);
}
void SumRowsS16Ch3(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums, int32_t pixelStride) {
  SumRows<int16_t>(src, srcStep, width, rows, sums, pixelStride, 3);
}
void SumRowsF32Ch1(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums) {
  SumRows<float>(src, srcStep, width, rows, sums, 1, 1);
}
void SumRowsF32Ch4(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums) {
  SumRows<float>(src, srcStep, width, rows, sums, 4, 4);
}
void SumRowsF32Ch3(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums, int32_t pixelStride) {
  SumRows<float>(src, srcStep, width, rows, sums, pixelStride, 3);
}
