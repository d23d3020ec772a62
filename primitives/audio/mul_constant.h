#pragma once
// MulConstantS32InPlace: every tier runs this integer algorithm and differs
// only in the zeroing function it calls. Internal linkage: tier files
// include it and build their own copy.
#include "primitives/audio/sample_access.h"
#include "primitives/audio/signal_group.h"

namespace {

// The exact value v x x x 2^-s, rounded to nearest with ties to even and
// saturated; beyond s = 62 every result is 0, below s = -31 every non-zero
// product saturates.
inline PrimitiveStatus MulConstantS32InPlaceBody(int32_t v, int32_t* srcDst, int32_t length, int32_t s,
                                                 ZeroSamples32Fn* zero) {
  if (!srcDst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  if (v == 0 || s > 62) return zero(srcDst, length);
  if (s == 0) {
    if (v == 1) return StatusOk;
    for (int32_t i = 0; i < length; ++i) {
      StoreAt<int32_t>(srcDst, i, Saturate32(int64_t(v) * LoadAt<int32_t>(srcDst, i)));
    }
  } else if (s > 0) {
    const int64_t h = (int64_t(1) << (s - 1)) - 1;
    for (int32_t i = 0; i < length; ++i) {
      int64_t p = int64_t(v) * LoadAt<int32_t>(srcDst, i);
      int64_t b = (p >> s) & 1;
      StoreAt<int32_t>(srcDst, i, Saturate32((p + h + b) >> s));
    }
  } else if (s < -31) {
    for (int32_t i = 0; i < length; ++i) {
      int64_t p = int64_t(v) * LoadAt<int32_t>(srcDst, i);
      StoreAt<int32_t>(srcDst, i, p > 0 ? INT32_MAX : (p < 0 ? INT32_MIN : 0));
    }
  } else {
    const int k = -s;
    for (int32_t i = 0; i < length; ++i) {
      int64_t p = Saturate32(int64_t(v) * LoadAt<int32_t>(srcDst, i));
      StoreAt<int32_t>(srcDst, i, Saturate32(int64_t(uint64_t(p) << k)));
    }
  }
  return StatusOk;
}

}  // namespace
