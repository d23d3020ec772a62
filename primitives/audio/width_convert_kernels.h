/*
 * Declares the inner loops behind the integer width conversions, one build per tier from 1 to 5.
 * They return void, so a kernel cannot report a null pointer or a bad length; its caller has to
 * rule those out first and produce the status.
 */
#pragma once
// Kernels of the integer width conversions, tiers 1 to 5: scaled 32-to-16
// and 32-to-24-bit narrowing, 24- and 16-to-32-bit widening, and the
// members no entry reaches.
#include <cstdint>

#include "primitives/audio/tier_names.h"

using ConvertS32ToS16KernelFn = void(const int32_t* src, int16_t* dst, int32_t length);
using ConvertS32ToS16ShiftKernelFn = void(const int32_t* src, int16_t* dst, int32_t length, int32_t shift);
using ConvertS32ToS24KernelFn = void(const int32_t* src, uint8_t* dst, int32_t length);
using ConvertS32ToS24ShiftKernelFn = void(const int32_t* src, uint8_t* dst, int32_t length, int32_t shift);
using ConvertS24ToS32KernelFn = void(const uint8_t* src, int32_t* dst, int32_t length);
using ConvertS24ToF32KernelFn = void(const uint8_t* src, float* dst, int32_t length);
using ConvertS16ToS32KernelFn = void(const int16_t* src, int32_t* dst, int32_t length);
using ConvertS8ToS16KernelFn = void(const int8_t* src, int16_t* dst, int32_t length);

// The split into saturate, left-shift and round-shift kernels mirrors the zero, negative and
// positive scale factor branches of ConvertS32ToS16Scaled_T0.
ZT_AUDIO_TIERS_1_5(ConvertS32ToS16KernelFn, ConvertS32ToS16SaturateKernel);
ZT_AUDIO_TIERS_1_5(ConvertS32ToS16ShiftKernelFn, ConvertS32ToS16LeftShiftKernel);
// Has the same type as the left-shift kernel, so mixing up the two compiles without a warning.
ZT_AUDIO_TIERS_1_5(ConvertS32ToS16ShiftKernelFn, ConvertS32ToS16RoundShiftKernel);
ZT_AUDIO_TIERS_1_5(ConvertS32ToS24KernelFn, ConvertS32ToS24SaturateKernel);
ZT_AUDIO_TIERS_1_5(ConvertS32ToS24ShiftKernelFn, ConvertS32ToS24RoundShiftKernel);
ZT_AUDIO_TIERS_1_5(ConvertS32ToS24ShiftKernelFn, ConvertS32ToS24LeftShiftKernel);
ZT_AUDIO_TIERS_1_5(ConvertS24ToS32KernelFn, ConvertS24ToS32Kernel);
ZT_AUDIO_TIERS_1_5(ConvertS16ToS32KernelFn, ConvertS16ToS32Kernel);

// Members that no entry reaches.
ZT_AUDIO_TIERS_1_5(ConvertS24ToF32KernelFn, ConvertS24ToF32Kernel);
ZT_AUDIO_TIERS_1_5(ConvertS8ToS16KernelFn, ConvertS8ToS16Kernel);
ZT_AUDIO_TIERS_1_5(ConvertS32ToS16KernelFn, NarrowS32ToS16Kernel);
