/*
 * Lets callers use one name per sample operation while a table picks the implementation that suits
 * the processor. For the dispatched entries the signature is written once as a function type, and
 * that type declares the public entry, its variants and its table, so the three cannot drift
 * apart. A call runs from the entry through the table into one variant, and the variant's
 * PrimitiveStatus returns by the same path. The tables are const, so nothing declared here is
 * writable shared state; whatever has to outlast a call is passed in by pointer.
 */
#pragma once
// The signal primitive group: 23 dispatched entries that convert, scale,
// interleave, mix, copy, fill and decimate one-dimensional sample buffers.
// Each entry jumps to the variant of the current processor tier; the
// variants are declared here too, because the resize kernels and the
// decimation variants call their own tier's CopySamples32 directly and the
// tests reach every tier through them.
//
// Formats: S8, S16, S32 native integers; S24 packed in 3 bytes, low byte
// first; F32 single precision with full scale +-1.0. A ScaleFactor s scales
// by 2^-s; a RoundMode is 0 toward zero, 1 nearest-even, anything else
// nearest with ties away from zero.
#include <cstdint>

#include "primitives/dispatch/dispatch_table.h"
#include "primitives/dispatch/primitive_status.h"
#include "primitives/dispatch/tier_names.h"

using DecimateSamples32Fn = PrimitiveStatus(const uint32_t* src, int32_t length, uint32_t* dst, int32_t* dstCount,
                                            int32_t factor, int32_t* phase);
using FillSamples32Fn = PrimitiveStatus(uint32_t value, uint32_t* dst, int32_t length);
using CopyFn = PrimitiveStatus(const void* src, void* dst, int32_t length);
using ConvertS16ToF32ScaledFn = PrimitiveStatus(const int16_t* src, float* dst, int32_t length, int32_t scaleFactor);
using ConvertS32ToF32ScaledFn = PrimitiveStatus(const int32_t* src, float* dst, int32_t length, int32_t scaleFactor);
using ConvertF32ToS8ScaledFn = PrimitiveStatus(const float* src, int8_t* dst, int32_t length, int32_t roundMode,
                                               int32_t scaleFactor);
using ConvertF32ToS16ScaledFn = PrimitiveStatus(const float* src, int16_t* dst, int32_t length, int32_t roundMode,
                                                int32_t scaleFactor);
using ConvertF32ToS32ScaledFn = PrimitiveStatus(const float* src, int32_t* dst, int32_t length, int32_t roundMode,
                                                int32_t scaleFactor);
using ConvertS32ToS16ScaledFn = PrimitiveStatus(const int32_t* src, int16_t* dst, int32_t length, int32_t scaleFactor);
using ConvertS32ToS24ScaledFn = PrimitiveStatus(const int32_t* src, uint8_t* dst, int32_t length, int32_t scaleFactor);
using ConvertS24ToS32Fn = PrimitiveStatus(const uint8_t* src, int32_t* dst, int32_t length);
using ConvertS16ToS32Fn = PrimitiveStatus(const int16_t* src, int32_t* dst, int32_t length);
using ConvertS16ToS8ScaledFn = PrimitiveStatus(const int16_t* src, int8_t* dst, int32_t length, int32_t roundMode,
                                               int32_t scaleFactor);
using DeinterleaveS24ToF32Fn = PrimitiveStatus(const uint8_t* src, float* const* planes, int32_t channels,
                                               int32_t frames);
using DeinterleaveS16ToF32Fn = PrimitiveStatus(const int16_t* src, float* const* planes, int32_t channels,
                                               int32_t frames);
using InterleaveF32ToS24Fn = PrimitiveStatus(const float* const* planes, int32_t channels, int32_t frames,
                                             uint8_t* dst);
using InterleaveF32ToS16Fn = PrimitiveStatus(const float* const* planes, int32_t channels, int32_t frames,
                                             int16_t* dst);
using AddSamplesS16Fn = PrimitiveStatus(const int16_t* src, int16_t* srcDst, int32_t length);
using AddSamplesF32Fn = PrimitiveStatus(const float* src, float* srcDst, int32_t length);
using MulConstantS32InPlaceFn = PrimitiveStatus(int32_t value, int32_t* srcDst, int32_t length, int32_t scaleFactor);
using ConvertF32ToS24Fn = PrimitiveStatus(const float* src, uint8_t* dst, int32_t length, int32_t scaleFactor);

// The entries (dispatch stubs).
DecimateSamples32Fn DecimateSamples32;
// A function type followed by a name declares a function, not a pointer or a variable. The
// definition must spell out the same parameters: with different ones it would become a separate
// overload and leave this declaration without a body.
FillSamples32Fn FillSamples32;
// The void pointers accept any buffer, so the compiler cannot notice when a caller picks the copy
// for the wrong element width.
CopyFn CopyBytes;
// The scale factor does the normalizing: with s = 15, the sample -32768 becomes -32768 x 2^-15 =
// -1.0. With s = 0 the float keeps the integer's value.
ConvertS16ToF32ScaledFn ConvertS16ToF32Scaled;
// Going back to integers takes the negative factor: s = -15 multiplies by 32768, so 0.5 becomes
// 16384.
ConvertF32ToS16ScaledFn ConvertF32ToS16Scaled;
// For 32-bit input the normalizing factor is 31: -2147483648 x 2^-31 = -1.0.
ConvertS32ToF32ScaledFn ConvertS32ToF32Scaled;
ConvertS32ToS16ScaledFn ConvertS32ToS16Scaled;
ConvertS24ToS32Fn ConvertS24ToS32;
// planes is an array of plane pointers, one per channel, and frames counts the samples in each
// plane, not the total across channels.
DeinterleaveS24ToF32Fn DeinterleaveS24ToF32;
DeinterleaveS16ToF32Fn DeinterleaveS16ToF32;
AddSamplesS16Fn AddSamplesS16;
AddSamplesF32Fn AddSamplesF32;
// In the float-to-integer entries that take a round mode, it comes before the scale factor.
// ConvertF32ToS24 takes a scale factor only.
ConvertF32ToS32ScaledFn ConvertF32ToS32Scaled;
// The multiplier comes first and the buffer is both input and output, so a caller that still needs
// the old samples must copy them beforehand.
MulConstantS32InPlaceFn MulConstantS32InPlace;
InterleaveF32ToS24Fn InterleaveF32ToS24;
ConvertS32ToS24ScaledFn ConvertS32ToS24Scaled;
ConvertS16ToS32Fn ConvertS16ToS32;
InterleaveF32ToS16Fn InterleaveF32ToS16;
CopyFn CopySamples32;
ConvertF32ToS24Fn ConvertF32ToS24;
CopyFn CopySamples16;
ConvertF32ToS8ScaledFn ConvertF32ToS8Scaled;
// The only integer-to-integer conversion in the group that lets the caller choose the rounding.
ConvertS16ToS8ScaledFn ConvertS16ToS8Scaled;

// Their dispatch tables, back to back in entry order.
extern const PrimitiveDispatchTable<DecimateSamples32Fn> DecimateSamples32Table;
// The extern matters: without it a const object at namespace scope has internal linkage, and the
// definitions in signal_group.cpp would be invisible to other source files.
extern const PrimitiveDispatchTable<FillSamples32Fn> FillSamples32Table;
extern const PrimitiveDispatchTable<CopyFn> CopyBytesTable;
extern const PrimitiveDispatchTable<ConvertS16ToF32ScaledFn> ConvertS16ToF32ScaledTable;
extern const PrimitiveDispatchTable<ConvertF32ToS16ScaledFn> ConvertF32ToS16ScaledTable;
extern const PrimitiveDispatchTable<ConvertS32ToF32ScaledFn> ConvertS32ToF32ScaledTable;
extern const PrimitiveDispatchTable<ConvertS32ToS16ScaledFn> ConvertS32ToS16ScaledTable;
extern const PrimitiveDispatchTable<ConvertS24ToS32Fn> ConvertS24ToS32Table;
extern const PrimitiveDispatchTable<DeinterleaveS24ToF32Fn> DeinterleaveS24ToF32Table;
extern const PrimitiveDispatchTable<DeinterleaveS16ToF32Fn> DeinterleaveS16ToF32Table;
extern const PrimitiveDispatchTable<AddSamplesS16Fn> AddSamplesS16Table;
extern const PrimitiveDispatchTable<AddSamplesF32Fn> AddSamplesF32Table;
extern const PrimitiveDispatchTable<ConvertF32ToS32ScaledFn> ConvertF32ToS32ScaledTable;
extern const PrimitiveDispatchTable<MulConstantS32InPlaceFn> MulConstantS32InPlaceTable;
extern const PrimitiveDispatchTable<InterleaveF32ToS24Fn> InterleaveF32ToS24Table;
extern const PrimitiveDispatchTable<ConvertS32ToS24ScaledFn> ConvertS32ToS24ScaledTable;
extern const PrimitiveDispatchTable<ConvertS16ToS32Fn> ConvertS16ToS32Table;
extern const PrimitiveDispatchTable<InterleaveF32ToS16Fn> InterleaveF32ToS16Table;
extern const PrimitiveDispatchTable<CopyFn> CopySamples32Table;
extern const PrimitiveDispatchTable<ConvertF32ToS24Fn> ConvertF32ToS24Table;
extern const PrimitiveDispatchTable<CopyFn> CopySamples16Table;
extern const PrimitiveDispatchTable<ConvertF32ToS8ScaledFn> ConvertF32ToS8ScaledTable;
extern const PrimitiveDispatchTable<ConvertS16ToS8ScaledFn> ConvertS16ToS8ScaledTable;

// The variants, tier 0 first. Where one function serves several tiers it
// carries the name of the tiers it serves.
#define ZT_SIGNAL_VARIANTS_T0_T5(Fn, name) ZT_TIER_DECLS_0_TO_5(Fn, name)

// Declares one function per tier, all of the same type. A new variant also has to be placed in its
// table slot in signal_group.cpp, since a declaration alone does not make the entry reach it.
ZT_SIGNAL_VARIANTS_T0_T5(DecimateSamples32Fn, DecimateSamples32);
ZT_SIGNAL_VARIANTS_T0_T5(FillSamples32Fn, FillSamples32);
ZT_SIGNAL_VARIANTS_T0_T5(CopyFn, CopyBytes);
ZT_SIGNAL_VARIANTS_T0_T5(ConvertS16ToF32ScaledFn, ConvertS16ToF32Scaled);
ZT_SIGNAL_VARIANTS_T0_T5(ConvertF32ToS16ScaledFn, ConvertF32ToS16Scaled);
// Written out by hand because tiers 3 to 5 share a function. There is no _T4 or _T5 name to call
// here, so code for those tiers that calls directly must use _T3to5.
ConvertS32ToF32ScaledFn ConvertS32ToF32Scaled_T0, ConvertS32ToF32Scaled_T1, ConvertS32ToF32Scaled_T2,
    ConvertS32ToF32Scaled_T3to5;
ZT_SIGNAL_VARIANTS_T0_T5(ConvertS32ToS16ScaledFn, ConvertS32ToS16Scaled);
ZT_SIGNAL_VARIANTS_T0_T5(ConvertS24ToS32Fn, ConvertS24ToS32);
ZT_SIGNAL_VARIANTS_T0_T5(DeinterleaveS24ToF32Fn, DeinterleaveS24ToF32);
ZT_SIGNAL_VARIANTS_T0_T5(DeinterleaveS16ToF32Fn, DeinterleaveS16ToF32);
// Tiers 1 and 2 have separate functions for 16-bit addition.
AddSamplesS16Fn AddSamplesS16_T0, AddSamplesS16_T1, AddSamplesS16_T2, AddSamplesS16_T3to5;
// For float addition tiers 1 and 2 share a function, so the suffixes of the two add families are
// not interchangeable.
AddSamplesF32Fn AddSamplesF32_T0, AddSamplesF32_T1to2, AddSamplesF32_T3to5;
ZT_SIGNAL_VARIANTS_T0_T5(ConvertF32ToS32ScaledFn, ConvertF32ToS32Scaled);
ZT_SIGNAL_VARIANTS_T0_T5(MulConstantS32InPlaceFn, MulConstantS32InPlace);
ZT_SIGNAL_VARIANTS_T0_T5(InterleaveF32ToS24Fn, InterleaveF32ToS24);
ZT_SIGNAL_VARIANTS_T0_T5(ConvertS32ToS24ScaledFn, ConvertS32ToS24Scaled);
ZT_SIGNAL_VARIANTS_T0_T5(ConvertS16ToS32Fn, ConvertS16ToS32);
ZT_SIGNAL_VARIANTS_T0_T5(InterleaveF32ToS16Fn, InterleaveF32ToS16);
ZT_SIGNAL_VARIANTS_T0_T5(CopyFn, CopySamples32);
ZT_SIGNAL_VARIANTS_T0_T5(ConvertF32ToS24Fn, ConvertF32ToS24);
ZT_SIGNAL_VARIANTS_T0_T5(CopyFn, CopySamples16);
ZT_SIGNAL_VARIANTS_T0_T5(ConvertF32ToS8ScaledFn, ConvertF32ToS8Scaled);
// One name stands for all six tiers, and signal_group.cpp repeats it in each slot of the table.
ConvertS16ToS8ScaledFn ConvertS16ToS8Scaled_T0to5;

#undef ZT_SIGNAL_VARIANTS_T0_T5

// The zero case of MulConstantS32InPlace, one per tier: null gives
// StatusNullPointer, a count below 1 StatusBadSize, else 4 x n bytes are
// cleared.
using ZeroSamples32Fn = PrimitiveStatus(int32_t* p, int32_t n);
// The first name has no suffix, unlike the _T0 names above. No table is declared for this family,
// so a caller names the tier it wants; n = 3 clears 12 bytes.
ZeroSamples32Fn ZeroSamples32, ZeroSamples32_T1, ZeroSamples32_T2, ZeroSamples32_T3, ZeroSamples32_T4, ZeroSamples32_T5;
