#pragma once
// Decimation kernels of tiers 1 to 5 and the argument checks every tier's
// entry makes. The kernels write the destination count and the phase for
// the next block; the 16-, 64- and 128-bit families have no entry.
#include <cstdint>

#include "primitives/audio/signal_group.h"
#include "primitives/audio/tier_names.h"

using DecimateKernelFn = void(const void* src, int32_t length, void* dst, int32_t* dstCount, int32_t factor,
                              int32_t* phase);
using DecimateFactor2KernelFn = void(const void* src, int32_t length, void* dst, int32_t* dstCount, int32_t* phase);

ZT_AUDIO_TIERS_1_5(DecimateKernelFn, DecimateSamples32Kernel);
ZT_AUDIO_TIERS_1_5(DecimateFactor2KernelFn, DecimateSamples32Factor2Kernel);
ZT_AUDIO_TIERS_1_5(DecimateKernelFn, DecimateSamples128Kernel);
ZT_AUDIO_TIERS_1_5(DecimateFactor2KernelFn, DecimateSamples128Factor2Kernel);
ZT_AUDIO_TIERS_1_5(DecimateKernelFn, DecimateSamples64Kernel);
ZT_AUDIO_TIERS_1_5(DecimateFactor2KernelFn, DecimateSamples64Factor2Kernel);
ZT_AUDIO_TIERS_1_5(DecimateKernelFn, DecimateSamples16Kernel);
ZT_AUDIO_TIERS_1_5(DecimateFactor2KernelFn, DecimateSamples16Factor2Kernel);

namespace {

inline PrimitiveStatus CheckDecimateArgs(const uint32_t* src, int32_t length, const uint32_t* dst,
                                         const int32_t* dstCount, int32_t factor, const int32_t* phase) {
  if (!src || !dst || !dstCount || !phase) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  if (factor < 1) return StatusBadFactor;
  if (*phase < 0 || *phase >= factor) return StatusBadPhase;
  return StatusOk;
}

}  // namespace
