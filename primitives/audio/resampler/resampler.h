#pragma once
// Polyphase resampler: a bank of Kaiser-windowed sinc phase filters built
// once per pair of rates (Init), run over blocks of one channel (Resample),
// released by Free. The run keeps no state of its own: the caller owns the
// time value and a buffer with the filter's history and look-ahead.
#include <cstdint>

#include "primitives/audio/tier_names.h"
#include "primitives/dispatch/dispatch_table.h"
#include "primitives/dispatch/primitive_status.h"

// One block: this header, then the step table, the filter pointer array and
// the L phase filters of S = 2T + 4 elements each.
struct ResamplerState {
  int32_t inRate;       // M: input rate / gcd; the position advances by M per output
  int32_t outRate;      // L: output rate / gcd; the number of phases
  float tapScale;       // 2^-14 in the Q14 form, 1.0 in the float form
  int32_t halfTaps;     // T: phase 0 has 2T + 1 taps, the others 2T
  uint32_t flags;       // bit 0: kind 2 (float arithmetic in the run); bit 1: other kinds
  int16_t* stepTable;   // L entries: input samples the window moves after a phase
  void** phaseFilters;  // L entries: the first tap of each phase's filter
  uint32_t reserved;    // Q14 form only, always 0
};

inline constexpr uint32_t kResamplerKind2 = 1;
inline constexpr uint32_t kResamplerOtherKind = 2;

using InitResamplerFn = PrimitiveStatus(ResamplerState** handle, int32_t inRate, int32_t outRate, int32_t taps,
                                        float rolloff, float alpha, int32_t kind);
using FreeResamplerFn = PrimitiveStatus(ResamplerState* state);
using ResampleS16Fn = PrimitiveStatus(const ResamplerState* state, const int16_t* src, int32_t length, int16_t* dst,
                                      float gain, double* time, int32_t* outCount);
using ResampleF32Fn = PrimitiveStatus(const ResamplerState* state, const float* src, int32_t length, float* dst,
                                      float gain, double* time, int32_t* outCount);

// The entries.
InitResamplerFn InitResamplerS16, InitResamplerF32;
FreeResamplerFn FreeResamplerS16, FreeResamplerF32;
ResampleS16Fn ResampleS16;
ResampleF32Fn ResampleF32;

extern const PrimitiveDispatchTable<ResampleS16Fn> ResampleS16Table;
extern const PrimitiveDispatchTable<ResampleF32Fn> ResampleF32Table;
extern const PrimitiveDispatchTable<FreeResamplerFn> FreeResamplerS16Table;
extern const PrimitiveDispatchTable<InitResamplerFn> InitResamplerS16Table;
extern const PrimitiveDispatchTable<FreeResamplerFn> FreeResamplerF32Table;
extern const PrimitiveDispatchTable<InitResamplerFn> InitResamplerF32Table;

// The variants.
InitResamplerFn InitResamplerS16_T0, InitResamplerF32_T0;
ZT_AUDIO_TIERS_1_5(InitResamplerFn, InitResamplerS16);
ZT_AUDIO_TIERS_1_5(InitResamplerFn, InitResamplerF32);
FreeResamplerFn FreeResampler_T0to3, FreeResampler_T4to5;
ResampleS16Fn ResampleS16_T0;
ResampleF32Fn ResampleF32_T0;
ZT_AUDIO_TIERS_1_5(ResampleS16Fn, ResampleS16);
ZT_AUDIO_TIERS_1_5(ResampleF32Fn, ResampleF32);

// The most outputs one run can write: ceil(length x L / M), plus one for a
// first output that the rounding of the time puts at the block's start.
// A caller sizes its destination by it, the drain included.
int64_t MaxResampleOutputs(const ResamplerState* state, int32_t length);
