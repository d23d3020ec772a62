// Float-to-integer conversions with a rounding mode, and float to packed
// 24-bit, tier 0. Double precision holds every scaled sample exactly here;
// the truncations are cvttsd2si, independent of any rounding mode.
#include <cmath>

#include "primitives/audio/float_to_int_kernels.h"
#include "primitives/audio/mxcsr_scope.h"
#include "primitives/audio/sample_access.h"
#include "primitives/audio/signal_group.h"

namespace {

// x x 2^-s exactly as the extended-precision reference forms it for every
// |s| up to 16382; ldexp needs no loop and never forms 0 x infinity.
double ScaleByPowerOfTwo(float x, int32_t s) {
  if (s == 0) return x;
  int32_t k = s > 20000 ? 20000 : (s < -20000 ? -20000 : s);
  return std::ldexp(double(x), -k);
}

template <typename T>
void ConvertF32ToIntRef(const float* src, T* dst, int32_t length, int32_t roundMode, int32_t scaleFactor, double maxV,
                        double minV) {
  ReferenceFloatScope fp;
  const bool wide = sizeof(T) == 4;
  for (int32_t i = 0; i < length; ++i) {
    double y = ScaleByPowerOfTwo(LoadAt<float>(src, i), scaleFactor);
    int32_t t;
    if (roundMode == 0 || roundMode == 1) {
      if (wide ? y >= 2147483648.0 : y > maxV) {
        t = int32_t(maxV);
      } else if (wide ? y <= -2147483648.0 : y < minV) {
        t = int32_t(minV);
      } else if (std::isnan(y)) {
        t = 0;
      } else if (roundMode == 0) {
        t = TruncateDoubleToInt32(y);
      } else {
        double d = y >= 0 ? 0.5 : -0.5;
        double z = y + d;
        t = TruncateDoubleToInt32(z);
        if ((t & 1) && double(t) == z) t += y >= 0 ? -1 : 1;
      }
    } else {
      if (wide ? y >= 2147483648.0 : y >= maxV) {
        t = int32_t(maxV);
      } else if (wide ? y <= -2147483648.0 : y <= minV) {
        t = int32_t(minV);
      } else {
        // A NaN takes the first branch; its indefinite value keeps only
        // zero bits in an 8- or 16-bit destination.
        t = TruncateDoubleToInt32(!(y < 0) ? y + 0.5 : y - 0.5);
      }
    }
    StoreAt<T>(dst, i, T(t));
  }
}

}  // namespace

PrimitiveStatus ConvertF32ToS8Scaled_T0(const float* src, int8_t* dst, int32_t length, int32_t roundMode,
                                        int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  ConvertF32ToIntRef<int8_t>(src, dst, length, roundMode, scaleFactor, 127, -128);
  return StatusOk;
}

PrimitiveStatus ConvertF32ToS16Scaled_T0(const float* src, int16_t* dst, int32_t length, int32_t roundMode,
                                         int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  ConvertF32ToIntRef<int16_t>(src, dst, length, roundMode, scaleFactor, 32767, -32768);
  return StatusOk;
}

PrimitiveStatus ConvertF32ToS32Scaled_T0(const float* src, int32_t* dst, int32_t length, int32_t roundMode,
                                         int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  ConvertF32ToIntRef<int32_t>(src, dst, length, roundMode, scaleFactor, 2147483647.0, -2147483648.0);
  return StatusOk;
}

PrimitiveStatus ConvertF32ToS24_T0(const float* src, uint8_t* dst, int32_t length, int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  ReferenceFloatScope fp;
  const double m = FloatFromBits(F32ToS24MultiplierBits(ClampF32ToS24Scale(scaleFactor)));
  for (int32_t i = 0; i < length; ++i) {
    double x = LoadAt<float>(src, i);
    double y = scaleFactor == 0 ? x : m * x;  // exact in double
    int32_t t;
    if (!(y < 8388607.0) && !std::isnan(y)) {
      t = 8388607;
    } else if (!(y > -8388608.0) && !std::isnan(y)) {
      t = -8388608;
    } else {
      // The sign test looks at the unscaled x; m is never negative.
      bool up = !(x < 0);
      double z = y + (up ? 0.5 : -0.5);
      t = TruncateDoubleToInt32(z);  // NaN: indefinite, low three bytes 0
      if ((t & 1) && double(t) == z) t += up ? -1 : 1;
    }
    StoreS24(dst, i, t);
  }
  return StatusOk;
}
