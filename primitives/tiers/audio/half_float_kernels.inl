// Half-precision conversion kernels of one vector tier. They run under the
// caller's rounding and flush settings and never touch MXCSR. The values
// follow the bit-level methods of the vector code, lane by lane.
#include <emmintrin.h>

#include <cmath>

#include "primitives/audio/tier_names.h"
#include "primitives/audio/float_to_int_kernels.h"
#include "primitives/audio/sample_access.h"

#define TIER_NS ZT_T(audio_half_float)

namespace TIER_NS {
namespace {

inline float MulSS(float a, float b) { return _mm_cvtss_f32(_mm_mul_ss(_mm_set_ss(a), _mm_set_ss(b))); }

// The exact value of a finite half-precision code.
inline double HalfValue(uint16_t code) {
  int e = (code >> 10) & 31, m = code & 1023;
  double v = e == 0 ? std::ldexp(double(m), -24) : std::ldexp(double(1024 + m), e - 25);
  return (code & 0x8000) ? -v : v;
}

inline int16_t HalfToS16(uint16_t code, int32_t mode, int32_t s) {
  uint16_t magnitude = code & 0x7FFF;
  if (magnitude > 0x7C00) return 0;  // NaN
  if (magnitude == 0x7C00) return (code & 0x8000) ? -32768 : 32767;
  int32_t k = s > 200 ? 200 : (s < -200 ? -200 : s);
  double v = std::ldexp(HalfValue(code), -k);  // exact in double
  if (v >= 2147483648.0) return 32767;
  if (v <= -2147483649.0) return -32768;
  __m128d x = _mm_set_sd(v);
  int32_t t = mode == 0 ? _mm_cvttsd_si32(x) : _mm_cvtsd_si32(x);
  return int16_t(Saturate16(t));
}

inline float HalfToF32(uint16_t code) {
  // Sign at bit 31, exponent and mantissa shifted into bits 27 to 13; an
  // all-ones exponent becomes the single-precision one; the multiply by
  // 2^112 rebiases normals, scales subnormals exactly and quiets a
  // signalling NaN.
  uint32_t bits = (uint32_t(code & 0x8000) << 16) | (uint32_t(code & 0x7FFF) << 13);
  if ((code & 0x7C00) == 0x7C00) bits |= 0x7F800000u;
  return MulSS(FloatFromBits(bits), FloatFromBits(0x77800000u));
}

inline uint16_t S16ToHalf(int16_t x, int32_t mode) {
  uint32_t a = x < 0 ? uint32_t(-int32_t(x)) : uint32_t(x);
  uint32_t bits = FloatBits(float(a));
  if (mode != 0) bits += 0xFFFu + ((bits >> 13) & 1u);
  uint32_t upper = bits >> 16;
  upper = upper > 0x3800u ? upper - 0x3800u : 0u;
  bits = (upper << 16) | (bits & 0xFFFFu);
  int32_t h = int32_t(bits >> 13) | (x < 0 ? int32_t(0xFFFF8000u) : 0);
  return uint16_t(Saturate16(h));
}

inline uint16_t F32ToHalf(float x, int32_t mode) {
  uint32_t xb = FloatBits(x);
  uint16_t sign = uint16_t((xb >> 16) & 0x8000u);
  float a = FloatFromBits(xb & 0x7FFFFFFFu);
  // MINSS returns its second operand, the value, when either is a NaN.
  bool finite = (xb & 0x7F800000u) != 0x7F800000u;
  float bound = (mode == 0 && finite) ? FloatFromBits(0x477FFFFFu) : 65536.0f;
  a = _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(bound), _mm_set_ss(a)));
  uint32_t p = FloatBits(MulSS(a, FloatFromBits(0x07800000u)));
  uint16_t h;
  if (mode != 0) {
    h = uint16_t(Saturate16(int32_t((p + 0xFFFu + ((p >> 13) & 1u)) >> 13)));
  } else {
    h = uint16_t((p >> 13) & 0x7FFFu);
  }
  return uint16_t(h | sign);
}

}  // namespace
}  // namespace TIER_NS

void ZT_T(ConvertF16ToS16ScaledTruncOrEvenKernel)(const uint16_t* src, int16_t* dst, int32_t length,
                                                  int32_t mode, int32_t scaleFactor) {
  for (ptrdiff_t i = 0; i < length; ++i) {
    StoreAt<int16_t>(dst, i, TIER_NS::HalfToS16(LoadAt<uint16_t>(src, i), mode, scaleFactor));
  }
}

void ZT_T(ConvertF16ToF32Kernel)(const uint16_t* src, float* dst, int32_t length) {
  for (ptrdiff_t i = 0; i < length; ++i) StoreAt<float>(dst, i, TIER_NS::HalfToF32(LoadAt<uint16_t>(src, i)));
}

void ZT_T(ConvertS16ToF16TruncOrEvenKernel)(const int16_t* src, uint16_t* dst, int32_t length,
                                            int32_t mode) {
  for (ptrdiff_t i = 0; i < length; ++i) {
    StoreAt<uint16_t>(dst, i, TIER_NS::S16ToHalf(LoadAt<int16_t>(src, i), mode));
  }
}

void ZT_T(ConvertF32ToF16TruncOrEvenKernel)(const float* src, uint16_t* dst, int32_t length,
                                            int32_t mode) {
  for (ptrdiff_t i = 0; i < length; ++i) {
    StoreAt<uint16_t>(dst, i, TIER_NS::F32ToHalf(LoadAt<float>(src, i), mode));
  }
}

#undef TIER_NS
