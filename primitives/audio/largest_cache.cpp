/*
 * Answers a size query from a process-wide override if one is set, otherwise from the processor's
 * descriptors; relaxed atomics suffice because neither value guards other data.
 */
#include "primitives/audio/largest_cache.h"

#include <atomic>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/dispatch/processor_identification.h"

namespace {

std::atomic<int64_t> g_override{-1};
std::atomic<int64_t> g_lookups{0};

}  // namespace

void OverrideLargestCacheSize(int64_t bytes) { g_override.store(bytes, std::memory_order_relaxed); }

int64_t LargestCacheLookups() { return g_lookups.load(std::memory_order_relaxed); }

int64_t LookUpLargestCacheSize() {
  // Counted before the override is read, so forced answers count too.
  g_lookups.fetch_add(1, std::memory_order_relaxed);
  int64_t forced = g_override.load(std::memory_order_relaxed);
  if (forced >= 0) return forced;

  if (!IsGenuineIntel() || GetMaxCpuidLeaf() < 2) return 0;
  const int32_t size = CacheSizeFromDescriptors(CompactCacheDescriptorTable);
  return size > 0 ? size : 0;
}
