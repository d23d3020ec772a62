#pragma once
// Integer-to-float conversion: the scale rules every tier shares, the
// kernels of the S16 conversion in tiers 1 to 5, and the further
// conversion kernels each vector tier carries without an entry.
#include <cstdint>

#include "primitives/audio/sample_access.h"
#include "primitives/audio/tier_names.h"

namespace {

// Scale factors are clamped so that no result overflows and none is
// subnormal: S16 to [-112, 126], S32 to [-96, 126].
inline int32_t ClampS16ToF32Scale(int32_t s) { return s > 126 ? 126 : (s < -112 ? -112 : s); }
inline int32_t ClampS32ToF32Scale(int32_t s) { return s > 126 ? 126 : (s < -96 ? -96 : s); }

// 2^-s for a clamped s, built from its bit pattern (biased exponent 127 - s).
inline float ScaleMultiplierF32(int32_t s) { return FloatFromBits(0x3F800000u - uint32_t(s) * 0x800000u); }

}  // namespace

using ConvertS16ToF32ScaledKernelFn = void(const int16_t* src, float* dst, int32_t count, const float* multiplier);
using ConvertS16ToF32KernelFn = void(const int16_t* src, float* dst, int32_t count);
ZT_AUDIO_TIERS_1_5(ConvertS16ToF32ScaledKernelFn, ConvertS16ToF32ScaledKernel);
ZT_AUDIO_TIERS_1_5(ConvertS16ToF32KernelFn, ConvertS16ToF32Kernel);

// Kernels that no entry calls.
using ConvertS8ToF32KernelFn = void(const int8_t* src, float* dst, int32_t count);
using ConvertU8ToF32KernelFn = void(const uint8_t* src, float* dst, int32_t count);
using ConvertU16ToF32KernelFn = void(const uint16_t* src, float* dst, int32_t count);
using ConvertS32ToF32KernelFn = void(const int32_t* src, float* dst, int32_t count);
using ConvertS32ToF64KernelFn = void(const int32_t* src, double* dst, int32_t count);
using ConvertS64ToS32ScaledKernelFn = void(const int64_t* src, int32_t* dst, int32_t count, int32_t shift);
using ConvertF32ToF64KernelFn = void(const float* src, double* dst, int32_t count);
using ConvertF64ToF32KernelFn = void(const double* src, float* dst, int32_t count);
using ConvertS16ToF64ScaledKernelFn = void(const int16_t* src, double* dst, int32_t count, const double* multiplier);
using ConvertS16ToF64KernelFn = void(const int16_t* src, double* dst, int32_t count);
ZT_AUDIO_TIERS_1_5(ConvertS8ToF32KernelFn, ConvertS8ToF32Kernel);
ZT_AUDIO_TIERS_1_5(ConvertU8ToF32KernelFn, ConvertU8ToF32Kernel);
ZT_AUDIO_TIERS_1_5(ConvertS16ToF32KernelFn, ConvertS16ToF32AnyAlignKernel);
ZT_AUDIO_TIERS_1_5(ConvertU16ToF32KernelFn, ConvertU16ToF32Kernel);
ZT_AUDIO_TIERS_1_5(ConvertS32ToF32KernelFn, ConvertS32ToF32Kernel);
ZT_AUDIO_TIERS_1_5(ConvertS32ToF64KernelFn, ConvertS32ToF64Kernel);
ZT_AUDIO_TIERS_1_5(ConvertS64ToS32ScaledKernelFn, ConvertS64ToS32ScaledKernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToF64KernelFn, ConvertF32ToF64Kernel);
ZT_AUDIO_TIERS_1_5(ConvertF64ToF32KernelFn, ConvertF64ToF32Kernel);
ZT_AUDIO_TIERS_1_5(ConvertS16ToF64ScaledKernelFn, ConvertS16ToF64ScaledKernel);
ZT_AUDIO_TIERS_1_5(ConvertS16ToF64KernelFn, ConvertS16ToF64Kernel);
