#pragma once
// Sample reads and result writes of the area-average kernels. Internal
// linkage: each processor tier's build keeps its own copies.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "primitives/dispatch/primitive_memory.h"

namespace {

template <typename T>
double AreaLoad(const uint8_t* row, ptrdiff_t element) {
  T v;
  std::memcpy(&v, row + element * static_cast<ptrdiff_t>(sizeof(T)), sizeof v);
  return static_cast<double>(v);
}

// A mean of in-range samples is in range, but float column sums past 2^24
// can round a full-scale mean just past the top (65535.5 would keep the low
// bits 0): results saturate to the sample range. Unsigned results are
// trunc(v + 0.5), signed ones round halves away from zero, floats are
// stored as computed.
template <typename T>
void AreaStore(uint8_t* row, ptrdiff_t element, double v) {
  T out;
  if constexpr (std::is_same_v<T, float>) {
    out = static_cast<float>(v);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    const int32_t r = v > 0 ? TruncateToInt32(v + 0.5) : TruncateToInt32(v - 0.5);
    out = static_cast<int16_t>(std::clamp(r, -32768, 32767));
  } else {
    const double r = v + 0.5;
    constexpr double top = static_cast<double>(std::numeric_limits<T>::max());
    out = r >= top ? std::numeric_limits<T>::max() : r <= 0 ? T{0} : static_cast<T>(static_cast<int64_t>(r));
  }
  std::memcpy(row + element * static_cast<ptrdiff_t>(sizeof(T)), &out, sizeof out);
}

}  // namespace
