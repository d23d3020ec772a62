#pragma once
// Interleaving: the mapping constants every tier shares, the argument
// checks of the four entries, and the kernels of tiers 1 to 5.
#include <cstdint>

#include "primitives/audio/signal_group.h"
#include "primitives/audio/tier_names.h"

namespace {

// Code v stands for (v + 0.5) / 32767.5 (16-bit) or (v + 0.5) / 8388607.5
// (24-bit): the lowest code maps to -1.0 and the highest to 1.0.
constexpr uint32_t kS16DecodeScaleBits = 0x38000080u;             // nearest F32 to 1/32767.5
constexpr uint32_t kS16DecodeOffsetBits = 0x37800080u;            // nearest F32 to 1/65535
constexpr uint64_t kS24DecodeScaleBits = 0x3E8000001000000Full;   // 1.19209296656209e-7
constexpr uint64_t kS24DecodeOffsetBits = 0x3E7000001000000Full;  // 5.96046483281045e-8
constexpr double kS16EncodeScale = 32767.5;
constexpr double kS24EncodeScale = 8388607.5;

template <typename Planes>
inline PrimitiveStatus CheckPlanarArgs(const void* interleaved, Planes planes, int32_t channels, int32_t frames) {
  if (!interleaved) return StatusNullPointer;
  if (channels < 1 || frames < 1) return StatusBadSize;
  if (!planes) return StatusNullPointer;
  for (int32_t c = 0; c < channels; ++c) {
    if (!planes[c]) return StatusNullPointer;
  }
  return StatusOk;
}

}  // namespace

using DeinterleaveS24ToF32KernelFn = void(const uint8_t* src, float* const* planes, int32_t channels, int32_t frames);
using DeinterleaveS16ToF32KernelFn = void(const int16_t* src, float* const* planes, int32_t channels, int32_t frames);
using InterleaveF32ToS24KernelFn = void(const float* const* planes, int32_t channels, int32_t frames, uint8_t* dst);
using InterleaveF32ToS16KernelFn = void(const float* const* planes, int32_t channels, int32_t frames, int16_t* dst);
ZT_AUDIO_TIERS_1_5(DeinterleaveS24ToF32KernelFn, DeinterleaveS24ToF32Kernel);
ZT_AUDIO_TIERS_1_5(DeinterleaveS16ToF32KernelFn, DeinterleaveS16ToF32Kernel);
ZT_AUDIO_TIERS_1_5(InterleaveF32ToS24KernelFn, InterleaveF32ToS24Kernel);
ZT_AUDIO_TIERS_1_5(InterleaveF32ToS16KernelFn, InterleaveF32ToS16Kernel);
