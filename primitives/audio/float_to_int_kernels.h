/*
 * Declares the vector kernels that turn float samples into 8, 16, 24 and 32-bit integers, and
 * works out the bits of the F32 multiplier for scaled 24-bit packing. A scale factor s stands for
 * a multiplication by 2^-s, so positive factors shrink the result. The aliases name function
 * types, not pointers, which lets one macro line declare the same signature for each tier. The
 * conversion kernels return void and cannot report a bad argument, so their callers have to check
 * pointers and lengths first.
 */
#pragma once
// Float-to-integer kernels of tiers 1 to 5: the scale routine, the
// truncating/nearest-even family (a rounding flag), the ties-away family,
// the float-to-24-bit packs and the members no entry calls.
#include <xmmintrin.h>

#include <cstdint>

#include "primitives/audio/tier_names.h"

namespace {

// F32ToS24: a non-zero scale factor is clamped to -127..127 and the factor
// is the F32 with biased exponent 127 - s (2^-s; +0.0 for s = 127).
inline int32_t ClampF32ToS24Scale(int32_t s) { return s > 127 ? 127 : (s < -127 ? -127 : s); }
// The argument must already be clamped. Zero gives 127 << 23 = 0x3F800000, which is 1.0, and 1
// gives 126 << 23, which is 0.5. At -127 the exponent field is 254, the largest finite one
// (2^127); -128 would make it 255, an infinity, and 128 would wrap below zero and spill into the
// sign bit.
inline uint32_t F32ToS24MultiplierBits(int32_t clamped) { return uint32_t(127 - clamped) << 23; }

}  // namespace

using MakeScaleVectorF32Fn = __m128(int32_t scaleFactor);
ZT_AUDIO_TIERS_1_5(MakeScaleVectorF32Fn, MakeScaleVectorF32);

using ConvertF32ToS8FlagKernelFn = void(const float* src, int8_t* dst, int32_t length, int32_t flag,
                                        int32_t scaleFactor);
using ConvertF32ToS16FlagKernelFn = void(const float* src, int16_t* dst, int32_t length, int32_t flag,
                                         int32_t scaleFactor);
using ConvertF32ToS32FlagKernelFn = void(const float* src, int32_t* dst, int32_t length, int32_t flag,
                                         int32_t scaleFactor);
using ConvertF32ToU8FlagKernelFn = void(const float* src, uint8_t* dst, int32_t length, int32_t flag,
                                        int32_t scaleFactor);
using ConvertF32ToU16FlagKernelFn = void(const float* src, uint16_t* dst, int32_t length, int32_t flag,
                                         int32_t scaleFactor);
using ConvertF64ToS32FlagKernelFn = void(const double* src, int32_t* dst, int32_t length, int32_t flag,
                                         int32_t scaleFactor);
// A zero flag truncates and a non-zero flag rounds to nearest even, so 3.5 becomes 3 or 4. The
// flag comes before the scale factor, and both are int32_t, so swapped arguments still compile.
ZT_AUDIO_TIERS_1_5(ConvertF32ToS8FlagKernelFn, ConvertF32ToS8ScaledTruncOrEvenKernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToS16FlagKernelFn, ConvertF32ToS16ScaledTruncOrEvenKernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToS32FlagKernelFn, ConvertF32ToS32ScaledTruncOrEvenKernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToU16FlagKernelFn, ConvertF32ToU16ScaledTruncOrEvenKernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToU8FlagKernelFn, ConvertF32ToU8ScaledTruncOrEvenKernel);
// The one kernel of this family with F64 input: each 8-byte source element becomes a 4-byte
// result.
ZT_AUDIO_TIERS_1_5(ConvertF64ToS32FlagKernelFn, ConvertF64ToS32ScaledTruncOrEvenKernel);

using ConvertF32ToS8AwayKernelFn = void(const float* src, int8_t* dst, int32_t length, int32_t scaleFactor);
using ConvertF32ToS16AwayKernelFn = void(const float* src, int16_t* dst, int32_t length, int32_t scaleFactor);
using ConvertF32ToS32AwayKernelFn = void(const float* src, int32_t* dst, int32_t length, int32_t scaleFactor);
using ConvertF32ToU8AwayKernelFn = void(const float* src, uint8_t* dst, int32_t length, int32_t scaleFactor);
using ConvertF32ToU16AwayKernelFn = void(const float* src, uint16_t* dst, int32_t length, int32_t scaleFactor);
using ConvertF64ToS32AwayKernelFn = void(const double* src, int32_t* dst, int32_t length, int32_t scaleFactor);
// Ties away from zero takes 2.5 to 3 and -2.5 to -3, where nearest even gives 2 and -2. MXCSR has
// no such rounding mode, so this family cannot be had from the flag kernels by changing the
// rounding field, and its signature carries no flag.
ZT_AUDIO_TIERS_1_5(ConvertF32ToS8AwayKernelFn, ConvertF32ToS8ScaledRoundAwayKernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToS16AwayKernelFn, ConvertF32ToS16ScaledRoundAwayKernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToS32AwayKernelFn, ConvertF32ToS32ScaledRoundAwayKernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToU8AwayKernelFn, ConvertF32ToU8ScaledRoundAwayKernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToU16AwayKernelFn, ConvertF32ToU16ScaledRoundAwayKernel);
ZT_AUDIO_TIERS_1_5(ConvertF64ToS32AwayKernelFn, ConvertF64ToS32ScaledRoundAwayKernel);

using ConvertF32ToS24KernelFn = void(const float* src, uint8_t* dst, int32_t length);
using ConvertF32ToS24ScaledKernelFn = void(const float* src, uint8_t* dst, int32_t length, int32_t scaleFactor);
// The destination is a byte pointer because a packed 24-bit sample takes three bytes: 10 samples
// need 30 bytes.
ZT_AUDIO_TIERS_1_5(ConvertF32ToS24KernelFn, ConvertF32ToS24Kernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToS24ScaledKernelFn, ConvertF32ToS24ScaledKernel);

// Half-precision kernels (no entry; no tier 0). A mode of 0 rounds toward
// zero, any other value to nearest under the current rounding control.
using ConvertF16ToS16KernelFn = void(const uint16_t* src, int16_t* dst, int32_t length, int32_t mode,
                                     int32_t scaleFactor);
using ConvertF16ToF32KernelFn = void(const uint16_t* src, float* dst, int32_t length);
using ConvertS16ToF16KernelFn = void(const int16_t* src, uint16_t* dst, int32_t length, int32_t mode);
using ConvertF32ToF16KernelFn = void(const float* src, uint16_t* dst, int32_t length, int32_t mode);
// F16 samples travel as raw bit patterns in uint16_t, so 0x3C00 means 1.0, not 15360.
ZT_AUDIO_TIERS_1_5(ConvertF16ToS16KernelFn, ConvertF16ToS16ScaledTruncOrEvenKernel);
// No mode here: every F16 value is exact in F32, so nothing is rounded.
ZT_AUDIO_TIERS_1_5(ConvertF16ToF32KernelFn, ConvertF16ToF32Kernel);
// F16 holds 11 significant bits, so integers beyond 2048 in magnitude may need rounding: 2051
// becomes 2050 toward zero and 2052 to nearest even.
ZT_AUDIO_TIERS_1_5(ConvertS16ToF16KernelFn, ConvertS16ToF16TruncOrEvenKernel);
ZT_AUDIO_TIERS_1_5(ConvertF32ToF16KernelFn, ConvertF32ToF16TruncOrEvenKernel);
