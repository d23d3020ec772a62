// Interleaving and deinterleaving, tier 0: double precision throughout,
// rounded as the x87 unit does under its default control word.
#include <cmath>

#include "primitives/audio/interleave_kernels.h"
#include "primitives/audio/mxcsr_scope.h"
#include "primitives/audio/sample_access.h"

namespace {

double DoubleFromBits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

// x x M - 0.5 rounded to nearest with ties to even, by the truncation and
// tie correction of the reference: add a half away from zero, truncate, and
// move an odd result that came from an exact half back by one.
int32_t EncodeNearestEven(double x, double m) {
  double y = x * m - 0.5;
  double z;
  int32_t e;
  if (!(y < 0)) {
    z = y + 0.5;
    e = -1;
  } else {
    z = y - 0.5;
    e = 1;
  }
  int32_t t = TruncateDoubleToInt32(z);
  if ((t & 1) && double(t) == z) t += e;
  return t;
}

}  // namespace

PrimitiveStatus DeinterleaveS16ToF32_T0(const int16_t* src, float* const* planes, int32_t channels, int32_t frames) {
  PrimitiveStatus st = CheckPlanarArgs(src, planes, channels, frames);
  if (st != StatusOk) return st;
  ReferenceFloatScope fp;
  // x x K + B is exact in double; the one rounding is the store to F32.
  const double k = FloatFromBits(kS16DecodeScaleBits), b = FloatFromBits(kS16DecodeOffsetBits);
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t f = 0; f < frames; ++f) {
      double x = LoadAt<int16_t>(src, ptrdiff_t(f) * channels + c);
      StoreAt<float>(planes[c], f, float(x * k + b));
    }
  }
  return StatusOk;
}

PrimitiveStatus DeinterleaveS24ToF32_T0(const uint8_t* src, float* const* planes, int32_t channels, int32_t frames) {
  PrimitiveStatus st = CheckPlanarArgs(src, planes, channels, frames);
  if (st != StatusOk) return st;
  ReferenceFloatScope fp;
  const double a = DoubleFromBits(kS24DecodeScaleBits), b = DoubleFromBits(kS24DecodeOffsetBits);
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t f = 0; f < frames; ++f) {
      double x = LoadS24(src, ptrdiff_t(f) * channels + c);
      StoreAt<float>(planes[c], f, float(x * a + b));
    }
  }
  return StatusOk;
}

PrimitiveStatus InterleaveF32ToS16_T0(const float* const* planes, int32_t channels, int32_t frames, int16_t* dst) {
  PrimitiveStatus st = CheckPlanarArgs(dst, planes, channels, frames);
  if (st != StatusOk) return st;
  ReferenceFloatScope fp;
  ptrdiff_t out = 0;
  for (int32_t f = 0; f < frames; ++f) {
    for (int32_t c = 0; c < channels; ++c, ++out) {
      double x = LoadAt<float>(planes[c], f);
      int32_t t;
      if (x > 1.0) {
        t = 32767;
      } else if (x < -1.0) {
        t = -32768;
      } else {
        t = EncodeNearestEven(x, kS16EncodeScale);  // NaN: indefinite, low 16 bits 0
      }
      StoreAt<int16_t>(dst, out, int16_t(t));
    }
  }
  return StatusOk;
}

PrimitiveStatus InterleaveF32ToS24_T0(const float* const* planes, int32_t channels, int32_t frames, uint8_t* dst) {
  PrimitiveStatus st = CheckPlanarArgs(dst, planes, channels, frames);
  if (st != StatusOk) return st;
  ReferenceFloatScope fp;
  ptrdiff_t out = 0;
  for (int32_t f = 0; f < frames; ++f) {
    for (int32_t c = 0; c < channels; ++c, ++out) {
      double x = LoadAt<float>(planes[c], f);
      int32_t t;
      if (x > 1.0) {
        t = 8388607;
      } else if (x < -1.0) {
        t = -8388608;
      } else {
        t = EncodeNearestEven(x, kS24EncodeScale);  // NaN: indefinite, low bytes 0
      }
      StoreS24(dst, out, t);
    }
  }
  return StatusOk;
}
