#pragma once
// Unaligned element access and the saturations shared by the sample
// primitives. Every helper has internal linkage: the tier files include this
// header too, and code built with one tier's flags must never be shared with
// another tier through a common inline copy.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Sample arrays carry no alignment guarantee, so every element goes through
// memcpy (one plain move once optimised).
template <typename T>
inline T LoadAt(const void* base, ptrdiff_t index) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + index * ptrdiff_t(sizeof(T)), sizeof(T));
  return v;
}

template <typename T>
inline void StoreAt(void* base, ptrdiff_t index, T v) {
  std::memcpy(static_cast<uint8_t*>(base) + index * ptrdiff_t(sizeof(T)), &v, sizeof(T));
}

// Packed 24-bit sample i: bytes 3i .. 3i + 2, low byte first, byte 2 signed.
inline int32_t LoadS24(const uint8_t* base, ptrdiff_t index) {
  const uint8_t* p = base + 3 * index;
  return int32_t(p[0]) | (int32_t(p[1]) << 8) | (int32_t(int8_t(p[2])) * 65536);
}

inline void StoreS24(uint8_t* base, ptrdiff_t index, int32_t v) {
  uint8_t* p = base + 3 * index;
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
}

inline int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int32_t Saturate16(int64_t v) { return int32_t(Clamp64(v, -32768, 32767)); }
inline int32_t Saturate24(int64_t v) { return int32_t(Clamp64(v, -8388608, 8388607)); }
inline int32_t Saturate32(int64_t v) { return int32_t(Clamp64(v, INT32_MIN, INT32_MAX)); }

// Truncation toward zero as cvttsd2si does it: NaN and values outside the
// i32 range give the integer-indefinite value 0x80000000, whatever the
// rounding mode.
inline int32_t TruncateDoubleToInt32(double z) { return _mm_cvttsd_si32(_mm_set_sd(z)); }

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

inline float FloatFromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// x / 2^k rounded to nearest with ties to even, formed in 64 bits: the bias
// 2^(k-1) - 1 plus bit k lifts an exact half over the boundary only when the
// quotient below it is odd.
inline int64_t RoundShiftEven64(int64_t x, int k) {
  int64_t h = (int64_t(1) << (k - 1)) - 1;
  int64_t b = (x >> k) & 1;
  return (x + h + b) >> k;
}

}  // namespace
