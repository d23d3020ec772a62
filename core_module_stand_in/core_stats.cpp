/*
 * Keeps atomic counts of live frames and picture buffers, and a countdown that makes
 * CheckAllocation throw while it is above 0.
 */
#include "core_module_stand_in/core_stats.h"

#include <atomic>
#include <new>

namespace zt_core_module {
namespace {
std::atomic<int64_t> g_frames{0};
std::atomic<int64_t> g_buffers{0};
std::atomic<int32_t> g_failures{0};
const char g_tag = 0;
}  // namespace

int64_t LiveFrames() { return g_frames.load(); }
int64_t LiveBuffers() { return g_buffers.load(); }
void FrameMade() { g_frames.fetch_add(1); }
void FrameGone() { g_frames.fetch_sub(1); }
void BufferMade() { g_buffers.fetch_add(1); }
void BufferGone() { g_buffers.fetch_sub(1); }

void FailNextAllocations(int32_t n) { g_failures.store(n > 0 ? n : 0); }

void CheckAllocation() {
  int32_t n = g_failures.load();
  while (n > 0) {
    // A failed exchange reloads n, so two threads never spend the same failure: with the countdown
    // at 2, just two calls throw.
    if (g_failures.compare_exchange_weak(n, n - 1)) throw std::bad_alloc();
  }
}

const void* ModuleTag() { return &g_tag; }

}  // namespace zt_core_module
