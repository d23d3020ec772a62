#pragma once
// The tier variants of the primitive moves and zero fill. They have no
// dispatch entry: each tier's code calls its own. Tiers 1 and 2 move with
// 8-byte vectors, tiers 3 to 5 with 16-byte vectors; all five share one zero
// kernel, which streams very large clears past the caches. Tier 5 is the
// tier-4 build.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"

PrimitiveStatus MoveSamples32_T1(const void* src, void* dst, int32_t n);
PrimitiveStatus MoveSamples32_T2(const void* src, void* dst, int32_t n);
PrimitiveStatus MoveSamples32_T3(const void* src, void* dst, int32_t n);
PrimitiveStatus MoveSamples32_T4(const void* src, void* dst, int32_t n);
PrimitiveStatus MoveSamples32_T5(const void* src, void* dst, int32_t n);

PrimitiveStatus MoveSamples16_T1(const void* src, void* dst, int32_t n);
PrimitiveStatus MoveSamples16_T2(const void* src, void* dst, int32_t n);
PrimitiveStatus MoveSamples16_T3(const void* src, void* dst, int32_t n);
PrimitiveStatus MoveSamples16_T4(const void* src, void* dst, int32_t n);
PrimitiveStatus MoveSamples16_T5(const void* src, void* dst, int32_t n);

// Overlap-safe moves of n bytes, for callers that have checked their arguments.
void MoveBytesKernel_T1(const void* src, void* dst, int32_t n);
void MoveBytesKernel_T2(const void* src, void* dst, int32_t n);
void MoveBytesKernel_T3(const void* src, void* dst, int32_t n);
void MoveBytesKernel_T4(const void* src, void* dst, int32_t n);
void MoveBytesKernel_T5(const void* src, void* dst, int32_t n);

PrimitiveStatus ZeroBytes_T1(void* dst, int32_t n);
PrimitiveStatus ZeroBytes_T2(void* dst, int32_t n);
PrimitiveStatus ZeroBytes_T3(void* dst, int32_t n);
PrimitiveStatus ZeroBytes_T4(void* dst, int32_t n);
PrimitiveStatus ZeroBytes_T5(void* dst, int32_t n);

void ZeroBytesKernel_T1(void* dst, int32_t n);
void ZeroBytesKernel_T2(void* dst, int32_t n);
void ZeroBytesKernel_T3(void* dst, int32_t n);
void ZeroBytesKernel_T4(void* dst, int32_t n);
void ZeroBytesKernel_T5(void* dst, int32_t n);
