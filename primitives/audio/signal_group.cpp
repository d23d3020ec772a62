// Dispatch tables of the signal primitive group, back to back in entry
// order, six variants each, tier 0 first.
#include "primitives/audio/signal_group.h"
#include "primitives/dispatch/tier_names.h"

// With constinit the slots are filled at compile time, so no static initializer elsewhere can see
// an empty table. A const object at namespace scope would normally be private to its source file;
// these tables get external linkage from the extern declarations in signal_group.h, so a table
// added here needs one there too.
constinit const PrimitiveDispatchTable<DecimateSamples32Fn> DecimateSamples32Table =
    MakeDispatchTable("DecimateSamples32", ZT_TIER_SLOTS(DecimateSamples32));
constinit const PrimitiveDispatchTable<FillSamples32Fn> FillSamples32Table =
    MakeDispatchTable("FillSamples32", ZT_TIER_SLOTS(FillSamples32));
// CopyBytes, CopySamples32 and CopySamples16 share the type CopyFn, so the compiler accepts a
// variant of one in the table of another. Only the names keep them apart.
constinit const PrimitiveDispatchTable<CopyFn> CopyBytesTable =
    MakeDispatchTable("CopyBytes", ZT_TIER_SLOTS(CopyBytes));
constinit const PrimitiveDispatchTable<ConvertS16ToF32ScaledFn> ConvertS16ToF32ScaledTable =
    MakeDispatchTable("ConvertS16ToF32Scaled", ZT_TIER_SLOTS(ConvertS16ToF32Scaled));
constinit const PrimitiveDispatchTable<ConvertF32ToS16ScaledFn> ConvertF32ToS16ScaledTable =
    MakeDispatchTable("ConvertF32ToS16Scaled", ZT_TIER_SLOTS(ConvertF32ToS16Scaled));
// Tiers 3, 4 and 5 share one function, so the slots are written out by hand. The shared name has
// to appear three times, because the position of an argument decides which tier it serves.
constinit const PrimitiveDispatchTable<ConvertS32ToF32ScaledFn> ConvertS32ToF32ScaledTable = MakeDispatchTable(
    "ConvertS32ToF32Scaled", ConvertS32ToF32Scaled_T0, ConvertS32ToF32Scaled_T1, ConvertS32ToF32Scaled_T2,
    ConvertS32ToF32Scaled_T3to5, ConvertS32ToF32Scaled_T3to5, ConvertS32ToF32Scaled_T3to5);
constinit const PrimitiveDispatchTable<ConvertS32ToS16ScaledFn> ConvertS32ToS16ScaledTable =
    MakeDispatchTable("ConvertS32ToS16Scaled", ZT_TIER_SLOTS(ConvertS32ToS16Scaled));
constinit const PrimitiveDispatchTable<ConvertS24ToS32Fn> ConvertS24ToS32Table =
    MakeDispatchTable("ConvertS24ToS32", ZT_TIER_SLOTS(ConvertS24ToS32));
constinit const PrimitiveDispatchTable<DeinterleaveS24ToF32Fn> DeinterleaveS24ToF32Table =
    MakeDispatchTable("DeinterleaveS24ToF32", ZT_TIER_SLOTS(DeinterleaveS24ToF32));
constinit const PrimitiveDispatchTable<DeinterleaveS16ToF32Fn> DeinterleaveS16ToF32Table =
    MakeDispatchTable("DeinterleaveS16ToF32", ZT_TIER_SLOTS(DeinterleaveS16ToF32));
// Four functions fill six slots: a tier 5 processor runs the same code here as a tier 3 one.
constinit const PrimitiveDispatchTable<AddSamplesS16Fn> AddSamplesS16Table =
    MakeDispatchTable("AddSamplesS16", AddSamplesS16_T0, AddSamplesS16_T1, AddSamplesS16_T2, AddSamplesS16_T3to5,
                      AddSamplesS16_T3to5, AddSamplesS16_T3to5);
// Three functions fill the slots in runs of one, two and three: tier 0 alone, tiers 1 and 2
// together, tiers 3 to 5 together.
constinit const PrimitiveDispatchTable<AddSamplesF32Fn> AddSamplesF32Table =
    MakeDispatchTable("AddSamplesF32", AddSamplesF32_T0, AddSamplesF32_T1to2, AddSamplesF32_T1to2, AddSamplesF32_T3to5,
                      AddSamplesF32_T3to5, AddSamplesF32_T3to5);
constinit const PrimitiveDispatchTable<ConvertF32ToS32ScaledFn> ConvertF32ToS32ScaledTable =
    MakeDispatchTable("ConvertF32ToS32Scaled", ZT_TIER_SLOTS(ConvertF32ToS32Scaled));
constinit const PrimitiveDispatchTable<MulConstantS32InPlaceFn> MulConstantS32InPlaceTable =
    MakeDispatchTable("MulConstantS32InPlace", ZT_TIER_SLOTS(MulConstantS32InPlace));
constinit const PrimitiveDispatchTable<InterleaveF32ToS24Fn> InterleaveF32ToS24Table =
    MakeDispatchTable("InterleaveF32ToS24", ZT_TIER_SLOTS(InterleaveF32ToS24));
constinit const PrimitiveDispatchTable<ConvertS32ToS24ScaledFn> ConvertS32ToS24ScaledTable =
    MakeDispatchTable("ConvertS32ToS24Scaled", ZT_TIER_SLOTS(ConvertS32ToS24Scaled));
constinit const PrimitiveDispatchTable<ConvertS16ToS32Fn> ConvertS16ToS32Table =
    MakeDispatchTable("ConvertS16ToS32", ZT_TIER_SLOTS(ConvertS16ToS32));
constinit const PrimitiveDispatchTable<InterleaveF32ToS16Fn> InterleaveF32ToS16Table =
    MakeDispatchTable("InterleaveF32ToS16", ZT_TIER_SLOTS(InterleaveF32ToS16));
constinit const PrimitiveDispatchTable<CopyFn> CopySamples32Table =
    MakeDispatchTable("CopySamples32", ZT_TIER_SLOTS(CopySamples32));
constinit const PrimitiveDispatchTable<ConvertF32ToS24Fn> ConvertF32ToS24Table =
    MakeDispatchTable("ConvertF32ToS24", ZT_TIER_SLOTS(ConvertF32ToS24));
constinit const PrimitiveDispatchTable<CopyFn> CopySamples16Table =
    MakeDispatchTable("CopySamples16", ZT_TIER_SLOTS(CopySamples16));
constinit const PrimitiveDispatchTable<ConvertF32ToS8ScaledFn> ConvertF32ToS8ScaledTable =
    MakeDispatchTable("ConvertF32ToS8Scaled", ZT_TIER_SLOTS(ConvertF32ToS8Scaled));
// The same scalar function from width_convert.cpp sits in all six slots, so the tier cannot change
// the result. The table keeps this entry uniform with the others.
constinit const PrimitiveDispatchTable<ConvertS16ToS8ScaledFn> ConvertS16ToS8ScaledTable = MakeDispatchTable(
    "ConvertS16ToS8Scaled", ConvertS16ToS8Scaled_T0to5, ConvertS16ToS8Scaled_T0to5, ConvertS16ToS8Scaled_T0to5,
    ConvertS16ToS8Scaled_T0to5, ConvertS16ToS8Scaled_T0to5, ConvertS16ToS8Scaled_T0to5);

#undef ZT_SIX

// Like the other stubs, this one checks nothing: the arguments pass through unchanged and the
// variant's status comes back, so tests for null pointers and bad lengths belong in the variants.
// dstCount and phase travel as pointers, which lets the variant write to the caller's variables.
PrimitiveStatus DecimateSamples32(const uint32_t* src, int32_t length, uint32_t* dst, int32_t* dstCount, int32_t factor,
                                  int32_t* phase) {
  return DecimateSamples32Table(src, length, dst, dstCount, factor, phase);
}
PrimitiveStatus FillSamples32(uint32_t value, uint32_t* dst, int32_t length) {
  return FillSamples32Table(value, dst, length);
}
PrimitiveStatus CopyBytes(const void* src, void* dst, int32_t length) { return CopyBytesTable(src, dst, length); }
PrimitiveStatus ConvertS16ToF32Scaled(const int16_t* src, float* dst, int32_t length, int32_t s) {
  return ConvertS16ToF32ScaledTable(src, dst, length, s);
}
// r is the round mode and s the scale factor. Both are int32_t, as is length, so swapped arguments
// still compile: r = 1, s = 0 rounds to nearest-even without scaling, while r = 0, s = 1 halves
// and truncates.
PrimitiveStatus ConvertF32ToS16Scaled(const float* src, int16_t* dst, int32_t length, int32_t r, int32_t s) {
  return ConvertF32ToS16ScaledTable(src, dst, length, r, s);
}
PrimitiveStatus ConvertS32ToF32Scaled(const int32_t* src, float* dst, int32_t length, int32_t s) {
  return ConvertS32ToF32ScaledTable(src, dst, length, s);
}
// There is no round mode to choose. Tier 0 rounds ties to even and saturates: s = 1 turns 5 into 2
// and 7 into 4, and s = 0 turns 40000 into 32767.
PrimitiveStatus ConvertS32ToS16Scaled(const int32_t* src, int16_t* dst, int32_t length, int32_t s) {
  return ConvertS32ToS16ScaledTable(src, dst, length, s);
}
// Widening keeps the numeric value and does not move the sample to the top of the 32 bits: the
// bytes FF FF FF become -1.
PrimitiveStatus ConvertS24ToS32(const uint8_t* src, int32_t* dst, int32_t length) {
  return ConvertS24ToS32Table(src, dst, length);
}
PrimitiveStatus DeinterleaveS24ToF32(const uint8_t* src, float* const* planes, int32_t channels, int32_t frames) {
  return DeinterleaveS24ToF32Table(src, planes, channels, frames);
}
PrimitiveStatus DeinterleaveS16ToF32(const int16_t* src, float* const* planes, int32_t channels, int32_t frames) {
  return DeinterleaveS16ToF32Table(src, planes, channels, frames);
}
// src is const, so the sum can only land in srcDst, whose old contents are lost.
PrimitiveStatus AddSamplesS16(const int16_t* src, int16_t* srcDst, int32_t length) {
  return AddSamplesS16Table(src, srcDst, length);
}
PrimitiveStatus AddSamplesF32(const float* src, float* srcDst, int32_t length) {
  return AddSamplesF32Table(src, srcDst, length);
}
PrimitiveStatus ConvertF32ToS32Scaled(const float* src, int32_t* dst, int32_t length, int32_t r, int32_t s) {
  return ConvertF32ToS32ScaledTable(src, dst, length, r, s);
}
PrimitiveStatus MulConstantS32InPlace(int32_t value, int32_t* srcDst, int32_t length, int32_t s) {
  return MulConstantS32InPlaceTable(value, srcDst, length, s);
}
// A packed frame takes 3 x channels bytes, so 2 channels and 100 frames need 600 bytes at dst.
PrimitiveStatus InterleaveF32ToS24(const float* const* planes, int32_t channels, int32_t frames, uint8_t* dst) {
  return InterleaveF32ToS24Table(planes, channels, frames, dst);
}
PrimitiveStatus ConvertS32ToS24Scaled(const int32_t* src, uint8_t* dst, int32_t length, int32_t s) {
  return ConvertS32ToS24ScaledTable(src, dst, length, s);
}
// The value is kept as it is, so 32767 stays 32767; a caller that wants 32-bit full scale has to
// scale separately.
PrimitiveStatus ConvertS16ToS32(const int16_t* src, int32_t* dst, int32_t length) {
  return ConvertS16ToS32Table(src, dst, length);
}
PrimitiveStatus InterleaveF32ToS16(const float* const* planes, int32_t channels, int32_t frames, int16_t* dst) {
  return InterleaveF32ToS16Table(planes, channels, frames, dst);
}
PrimitiveStatus CopySamples32(const void* src, void* dst, int32_t length) {
  return CopySamples32Table(src, dst, length);
}
PrimitiveStatus ConvertF32ToS24(const float* src, uint8_t* dst, int32_t length, int32_t s) {
  return ConvertF32ToS24Table(src, dst, length, s);
}
PrimitiveStatus CopySamples16(const void* src, void* dst, int32_t length) {
  return CopySamples16Table(src, dst, length);
}
PrimitiveStatus ConvertF32ToS8Scaled(const float* src, int8_t* dst, int32_t length, int32_t r, int32_t s) {
  return ConvertF32ToS8ScaledTable(src, dst, length, r, s);
}
PrimitiveStatus ConvertS16ToS8Scaled(const int16_t* src, int8_t* dst, int32_t length, int32_t r, int32_t s) {
  return ConvertS16ToS8ScaledTable(src, dst, length, r, s);
}
