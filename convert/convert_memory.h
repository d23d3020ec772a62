#pragma once
// The work memory of the frame conversion: heap blocks for temporary
// pictures and weight arrays. Tests make the next allocations fail to
// check that every path reports E_OUTOFMEMORY and recovers.
#include <cstddef>
#include <cstdint>

#include "core/memory/blob_holder.h"

// HeapBlobAlloc, or E_OUTOFMEMORY (block emptied) while a failure is injected.
HRESULT ConvertBlobAlloc(CHeapBlob& blob, uint32_t n);
// True when an injected failure is due: the caller fails as if the heap were empty.
bool ConvertAllocationFails();

// Test seam: the next `count` allocations fail (0 clears).
void InjectConvertAllocationFailures(int32_t count);
