// Dispatch tables and entries of the resampler.
#include "primitives/audio/resampler/resampler.h"
#include "primitives/dispatch/tier_names.h"

// constinit makes the compiler reject a table that would need run-time initialisation, so static
// initialisers in other files can already call through these entries. The string names the entry,
// and the slots run from tier 0 to tier 5.
constinit const PrimitiveDispatchTable<ResampleS16Fn> ResampleS16Table =
    MakeDispatchTable("ResampleS16", ZT_TIER_SLOTS(ResampleS16));
constinit const PrimitiveDispatchTable<ResampleF32Fn> ResampleF32Table =
    MakeDispatchTable("ResampleF32", ZT_TIER_SLOTS(ResampleF32));
// The slots are written out because two builds serve all six tiers: the first four share one and
// the last two the other. The order of the arguments decides which tier gets which build. The F32
// table below lists the same functions, so a change to either build affects both sample formats.
constinit const PrimitiveDispatchTable<FreeResamplerFn> FreeResamplerS16Table =
    MakeDispatchTable("FreeResamplerS16", FreeResampler_T0to3, FreeResampler_T0to3, FreeResampler_T0to3,
                      FreeResampler_T0to3, FreeResampler_T4to5, FreeResampler_T4to5);
constinit const PrimitiveDispatchTable<InitResamplerFn> InitResamplerS16Table =
    MakeDispatchTable("InitResamplerS16", ZT_TIER_SLOTS(InitResamplerS16));
constinit const PrimitiveDispatchTable<FreeResamplerFn> FreeResamplerF32Table =
    MakeDispatchTable("FreeResamplerF32", FreeResampler_T0to3, FreeResampler_T0to3, FreeResampler_T0to3,
                      FreeResampler_T0to3, FreeResampler_T4to5, FreeResampler_T4to5);
constinit const PrimitiveDispatchTable<InitResamplerFn> InitResamplerF32Table =
    MakeDispatchTable("InitResamplerF32", ZT_TIER_SLOTS(InitResamplerF32));

#undef ZT_SIX

PrimitiveStatus InitResamplerS16(ResamplerState** handle, int32_t inRate, int32_t outRate, int32_t taps, float rolloff,
                                 float alpha, int32_t kind) {
  return InitResamplerS16Table(handle, inRate, outRate, taps, rolloff, alpha, kind);
}
PrimitiveStatus InitResamplerF32(ResamplerState** handle, int32_t inRate, int32_t outRate, int32_t taps, float rolloff,
                                 float alpha, int32_t kind) {
  return InitResamplerF32Table(handle, inRate, outRate, taps, rolloff, alpha, kind);
}
PrimitiveStatus FreeResamplerS16(ResamplerState* state) { return FreeResamplerS16Table(state); }
PrimitiveStatus FreeResamplerF32(ResamplerState* state) { return FreeResamplerF32Table(state); }
// The tables are called like functions, and the chosen variant's status is returned unchanged.
PrimitiveStatus ResampleS16(const ResamplerState* state, const int16_t* src, int32_t length, int16_t* dst, float gain,
                            double* time, int32_t* outCount) {
  return ResampleS16Table(state, src, length, dst, gain, time, outCount);
}
PrimitiveStatus ResampleF32(const ResamplerState* state, const float* src, int32_t length, float* dst, float gain,
                            double* time, int32_t* outCount) {
  return ResampleF32Table(state, src, length, dst, gain, time, outCount);
}

int64_t MaxResampleOutputs(const ResamplerState* state, int32_t length) {
  if (!state || length < 1) return 0;
  // Widened to 64 bits before multiplying, since length times L can exceed 32 bits.
  const int64_t m = state->inRate, l = state->outRate;
  // Adding m - 1 makes the integer division round up. From 48000 to 44100 Hz, M is 160 and L is
  // 147, so 100 inputs give (14700 + 159) / 160 = 92, plus one makes 93. M is the divisor, so the
  // state must come from a successful Init.
  return (int64_t(length) * l + m - 1) / m + 1;
}
