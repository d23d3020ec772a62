// Integer-to-float sample conversion, tier 0.
#include "primitives/audio/int_to_float_kernels.h"
#include "primitives/audio/signal_group.h"
#include "primitives/audio/sample_access.h"

PrimitiveStatus ConvertS16ToF32Scaled_T0(const int16_t* src, float* dst, int32_t length, int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  if (scaleFactor == 0) {
    for (int32_t i = 0; i < length; ++i) StoreAt<float>(dst, i, float(LoadAt<int16_t>(src, i)));
    return StatusOk;
  }
  // Every S16 value is exact in F32 and the multiplier is a power of two,
  // so each product is exact whatever the rounding mode.
  const float m = ScaleMultiplierF32(ClampS16ToF32Scale(scaleFactor));
  for (int32_t i = 0; i < length; ++i) StoreAt<float>(dst, i, float(LoadAt<int16_t>(src, i)) * m);
  return StatusOk;
}

PrimitiveStatus ConvertS32ToF32Scaled_T0(const int32_t* src, float* dst, int32_t length, int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  // One rounding to F32 under the current rounding mode, then an exact
  // power-of-two scaling. Element i is stored before element i + 1 is
  // read, so the conversion may run in place.
  if (scaleFactor == 0) {
    for (int32_t i = 0; i < length; ++i) StoreAt<float>(dst, i, float(LoadAt<int32_t>(src, i)));
    return StatusOk;
  }
  const float m = ScaleMultiplierF32(ClampS32ToF32Scale(scaleFactor));
  for (int32_t i = 0; i < length; ++i) StoreAt<float>(dst, i, float(LoadAt<int32_t>(src, i)) * m);
  return StatusOk;
}
