#pragma once
// Largest cache size from the processor's leaf-2 cache descriptors, asked
// afresh by every copy or fill that is large enough to consider streaming.
#include <cstdint>

// Size in bytes of the largest cache of 512 KB or more among the processor's
// descriptors (the primitive memory's compact descriptor table), or 0 when
// there is none (not an Intel processor, leaf 2 not in one-call form, or no
// descriptor matches).
int64_t LookUpLargestCacheSize();

// Tests fix the answer of the lookup (bytes, 0 for "no size"); a negative
// value returns to asking the processor.
void OverrideLargestCacheSize(int64_t bytes);
// How many lookups the process has made: tests see whether a copy or fill
// considered streaming at all.
int64_t LargestCacheLookups();
