#pragma once
// Copy and fill kernels of every tier. The copy kernels take a byte count,
// the fill kernels a unit count; all return the destination.
#include <cstdint>

#include "primitives/audio/tier_names.h"

using CopyBytesKernelFn = void*(const void* src, void* dst, int32_t n);
using FillSamples16KernelFn = void*(uint16_t value, void* dst, int32_t n);
using FillSamples32KernelFn = void*(uint32_t value, void* dst, int32_t n);
using FillSamples64KernelFn = void*(uint64_t value, void* dst, int32_t n);
using FillSamples128KernelFn = void*(uint64_t low, uint64_t high, void* dst, int32_t n);

CopyBytesKernelFn CopyBytesKernel;
FillSamples32KernelFn FillSamples32Kernel;
ZT_AUDIO_TIERS_1_5(CopyBytesKernelFn, CopyBytesKernel);
ZT_AUDIO_TIERS_1_5(FillSamples32KernelFn, FillSamples32Kernel);

// Fill kernels that no entry calls.
ZT_AUDIO_TIERS_1_5(FillSamples16KernelFn, FillSamples16Kernel);
ZT_AUDIO_TIERS_1_5(FillSamples64KernelFn, FillSamples64Kernel);
ZT_AUDIO_TIERS_1_5(FillSamples128KernelFn, FillSamples128Kernel);
