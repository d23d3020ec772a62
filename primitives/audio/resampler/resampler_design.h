#pragma once
// Filter design and dot products of the resampler, per tier. Tier 0 carries
// the plain names, tiers 1 to 5 a suffix; the builders and runs of a tier
// call only their own tier's members.
#include <cstdint>

#include "primitives/audio/resampler/resampler.h"

#define ZT_RESAMPLER_DESIGN(name, params) \
  name params;                            \
  name##_T1 params;                       \
  name##_T2 params;                       \
  name##_T3 params;                       \
  name##_T4 params;                       \
  name##_T5 params

ZT_RESAMPLER_DESIGN(double BesselI0, (double x));
ZT_RESAMPLER_DESIGN(int32_t MakeResamplerTaps,
                    (int32_t d, int32_t l, int32_t t, float rolloff, float alpha, int32_t n, double* prototype));
ZT_RESAMPLER_DESIGN(int32_t MakeResamplerTapsScaled,
                    (int32_t d, int32_t l, int32_t t, float rolloff, float alpha, int32_t n, double* prototype));
ZT_RESAMPLER_DESIGN(int32_t QuantizeTapsQ14,
                    (const double* src, int16_t* dst, int32_t n, int32_t roundMode, int32_t scaleFactor));
ZT_RESAMPLER_DESIGN(PrimitiveStatus ScaleF64InPlace, (double factor, double* data, int32_t n));
ZT_RESAMPLER_DESIGN(PrimitiveStatus ZeroDoubles, (double* data, int32_t n));
ZT_RESAMPLER_DESIGN(PrimitiveStatus BuildResamplerS16, (ResamplerState * *handle, int32_t inRate, int32_t outRate,
                                                        int32_t taps, float rolloff, float alpha));
ZT_RESAMPLER_DESIGN(PrimitiveStatus BuildResamplerS16Kind2, (ResamplerState * *handle, int32_t inRate, int32_t outRate,
                                                             int32_t taps, float rolloff, float alpha));
ZT_RESAMPLER_DESIGN(PrimitiveStatus BuildResamplerF32, (ResamplerState * *handle, int32_t inRate, int32_t outRate,
                                                        int32_t taps, float rolloff, float alpha));
#undef ZT_RESAMPLER_DESIGN

// The scaling kernels of tiers 1 to 5 (no checks): data x factor in place.
void ScaleF64Kernel_T1(double factor, double* data, int32_t n);
void ScaleF64Kernel_T2(double factor, double* data, int32_t n);
void ScaleF64Kernel_T3to5(double factor, double* data, int32_t n);

// Dot products. Tier 0 checks its arguments; the 16-bit integer builds of
// tiers 1 to 5 take (a, b, result, n) and check nothing.
PrimitiveStatus DotProductS16(const int16_t* a, const int16_t* b, int32_t n, int64_t* result);
void DotProductS16Kernel(const int16_t* a, const int16_t* b, int32_t n, int64_t* result);
using DotProductS16TierFn = void(const int16_t* a, const int16_t* b, int64_t* result, int32_t n);
ZT_AUDIO_TIERS_1_5(DotProductS16TierFn, DotProductS16);

using DotProductS16F32Fn = PrimitiveStatus(const int16_t* a, const float* b, int32_t n, double* result);
DotProductS16F32Fn DotProductS16F32, DotProductS16F32_T1, DotProductS16F32_T2to3, DotProductS16F32_T4to5;

using DotProductF32ToF64Fn = PrimitiveStatus(const float* a, const float* b, int32_t n, double* result);
DotProductF32ToF64Fn DotProductF32ToF64;
ZT_AUDIO_TIERS_1_5(DotProductF32ToF64Fn, DotProductF32ToF64);
using DotProductF32ToF64KernelFn = void(const float* a, const float* b, int32_t n, double* result);
DotProductF32ToF64KernelFn DotProductF32ToF64Kernel_T1, DotProductF32ToF64Kernel_T3, DotProductF32ToF64Kernel_T4,
    DotProductF32ToF64Kernel_T5;

using DotProductF32Fn = PrimitiveStatus(const float* a, const float* b, int32_t n, float* result);
DotProductF32Fn DotProductF32;
ZT_AUDIO_TIERS_1_5(DotProductF32Fn, DotProductF32);
using DotProductF32KernelFn = void(const float* a, const float* b, int32_t n, float* result);
DotProductF32KernelFn DotProductF32Kernel;
ZT_AUDIO_TIERS_1_5(DotProductF32KernelFn, DotProductF32Kernel);
