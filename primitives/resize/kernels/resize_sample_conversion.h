#pragma once
// Conversions of a filtered double value to a stored sample, shared by the
// tier-0 resize kernels. Internal linkage: code built for another processor
// tier never links against these copies.
#include <bit>
#include <cstdint>
#include <emmintrin.h>

namespace {

// Truncation toward zero with the processor's own out-of-range answer
// (0x80000000 for NaN and values outside the 32-bit range).
inline int32_t TruncToInt32(double v) { return _mm_cvttsd_si32(_mm_set_sd(v)); }

// Slightly above one half, so that values a hair below a half round up too.
inline constexpr double kRoundBias = 0.5000001;
static_assert(std::bit_cast<uint64_t>(kRoundBias) == 0x3FE0000035AFE535ull);

template <typename T>
struct SampleConvert;

template <>
struct SampleConvert<uint8_t> {
  static uint8_t FromDouble(double v) {
    int32_t t = TruncToInt32(v + kRoundBias);
    if (t > 255) return 255;
    if (t <= 0) return 0;
    return static_cast<uint8_t>(t);
  }
};

template <>
struct SampleConvert<uint16_t> {
  static uint16_t FromDouble(double v) {
    int32_t t = TruncToInt32(v + kRoundBias);
    if (t > 65535) return 65535;
    if (t <= 0) return 0;
    return static_cast<uint16_t>(t);
  }
};

template <>
struct SampleConvert<int16_t> {
  // Halves round away from zero.
  static int16_t FromDouble(double v) {
    int32_t t = v > 0 ? TruncToInt32(v + kRoundBias) : TruncToInt32((v - 0.0000001) - 0.5);
    if (t > 32767) return 32767;
    if (t <= -32768) return -32768;
    return static_cast<int16_t>(t);
  }
};

template <>
struct SampleConvert<float> {
  static float FromDouble(double v) { return static_cast<float>(v); }
};

}  // namespace
