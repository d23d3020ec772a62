#pragma once
// Counts of the core module's live frames and picture buffers, and the
// injected allocation failures the tests ask for. One set per copy of the
// module (the shared object has its own).
#include <cstdint>

#include "platform/base/types.h"

namespace zt_core_module {

int64_t LiveFrames();
int64_t LiveBuffers();
void FrameMade();
void FrameGone();
void BufferMade();
void BufferGone();

// The next n allocations of frames, pictures, audio and data fail.
void FailNextAllocations(int32_t n);
// Throws std::bad_alloc when an injected failure is due.
void CheckAllocation();

// The address of a per-copy object: frames recognise their own kind by it.
const void* ModuleTag();

}  // namespace zt_core_module
