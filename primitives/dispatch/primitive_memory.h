#pragma once
// The primitives' own memory: 32-byte aligned work blocks from the runtime
// heap, overlap-safe moves, zero fill, truncation and the largest cache size.
#include <cstddef>
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/dispatch/processor_identification.h"

// The heap behind every primitive block (the runtime library's malloc and free).
extern void* (*AllocHook)(size_t bytes);
extern void (*FreeHook)(void* block);

// n bytes aligned to 32, or null for n < 1 or an allocation failure. The raw
// address is kept in the 8 bytes below the block.
void* AllocAligned32(int32_t n);
void FreeAligned(void* block);

// n elements of 1, 2, 4 or 8 bytes; null for n < 1, a byte size past the
// 32-bit range, or an allocation failure.
uint8_t* AllocByteVector(int32_t n);
int16_t* AllocShortVector(int32_t n);
float* AllocFloatVector(int32_t n);
double* AllocDoubleVector(int32_t n);
void FreeBuffer(void* block);

// The leaf-2 cache descriptors, largest first, ended by descriptor 0.
extern const CacheDescriptor CacheDescriptorTable[];
// Its first 43 entries (every cache of 512 KB and more), which decide when the
// zero kernels of tiers 1 to 5, the image copies of tiers 3 to 5 and the
// signal group's copies and fills stream past the caches: the one table of
// these sizes.
extern const CacheDescriptor CompactCacheDescriptorTable[];

// Asked of the processor once; later calls return the first answer.
PrimitiveStatus GetLargestCacheSize(uint32_t* size);
// Forgets the first answer; for tests of the query.
void ResetLargestCacheSize();

// Truncation toward zero; 0x80000000 for NaN and values out of range.
int32_t TruncateToInt32(double x);

PrimitiveStatus MoveSamples32(const void* src, void* dst, int32_t n);
PrimitiveStatus MoveSamples16(const void* src, void* dst, int32_t n);
PrimitiveStatus ZeroBytes(void* dst, int32_t n);
// The zero loop of tier 0, for callers that have checked their arguments.
void ZeroBytesKernel(void* dst, int32_t n);
