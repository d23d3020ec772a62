// Sample mixing and constant gain, tier 0, and the zeroing function of
// tier 0.
#include "primitives/audio/mul_constant.h"
#include "primitives/audio/signal_group.h"
#include "primitives/audio/sample_access.h"
#include "primitives/dispatch/primitive_memory.h"

PrimitiveStatus AddSamplesS16_T0(const int16_t* src, int16_t* srcDst, int32_t length) {
  if (!src || !srcDst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  for (int32_t i = 0; i < length; ++i) {
    // Widened first, so the sum cannot overflow: 30000 + 10000 gives 40000, which is then stored
    // as 32767.
    int32_t sum = int32_t(LoadAt<int16_t>(src, i)) + LoadAt<int16_t>(srcDst, i);
    StoreAt<int16_t>(srcDst, i, int16_t(Saturate16(sum)));
  }
  return StatusOk;
}

PrimitiveStatus AddSamplesF32_T0(const float* src, float* srcDst, int32_t length) {
  if (!src || !srcDst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  // One single-precision rounding of the exact sum, as every tier gives it.
  for (int32_t i = 0; i < length; ++i) {
    // Unlike the S16 form this does not clamp: 0.75 + 0.75 is stored as 1.5.
    StoreAt<float>(srcDst, i, LoadAt<float>(src, i) + LoadAt<float>(srcDst, i));
  }
  return StatusOk;
}

PrimitiveStatus ZeroSamples32(int32_t* p, int32_t n) {
  if (!p) return StatusNullPointer;
  // The kernel takes a byte count in 32 bits, so n stops at 536870911, where n * 4 is 2147483644;
  // one more would overflow.
  if (n < 1 || n > INT32_MAX / 4) return StatusBadSize;
  ZeroBytesKernel(p, n * 4);
  return StatusOk;
}

// ZeroSamples32 is passed in for the cases where the whole result is zero: a value of 0 or a scale
// factor above 62.
PrimitiveStatus MulConstantS32InPlace_T0(int32_t value, int32_t* srcDst, int32_t length, int32_t scaleFactor) {
  return MulConstantS32InPlaceBody(value, srcDst, length, scaleFactor, ZeroSamples32);
}
