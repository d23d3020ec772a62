/*
 * Allocates conversion blocks, failing on demand while an injected process-wide count lasts.
 */
#include "convert/convert_memory.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_failures{0};
}

bool ConvertAllocationFails() {
  int32_t n = g_failures.load();
  while (n > 0) {
    // A failed exchange reloads n, so racing callers never push the count below zero.
    if (g_failures.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

HRESULT ConvertBlobAlloc(CHeapBlob& blob, uint32_t n) {
  if (ConvertAllocationFails()) {
    HeapBlobFree(blob);
    return E_OUTOFMEMORY;
  }
  return HeapBlobAlloc(blob, n);
}

void InjectConvertAllocationFailures(int32_t count) { g_failures.store(count < 0 ? 0 : count); }
