/*
 * Keeps the module's lock count and the hook run when it falls to zero.
 */
#include "platform/com/object_base.h"

#include <atomic>

namespace {
volatile LONG g_moduleLocks = 0;
std::atomic<void (*)()> g_idleHook{nullptr};
}  // namespace

LONG ModuleLock() { return InterlockedIncrement(&g_moduleLocks); }
LONG ModuleUnlock() {
  const LONG n = InterlockedDecrement(&g_moduleLocks);
  // Tests this call's own result, so of several threads unlocking at once only the one reaching
  // zero runs the hook.
  if (n == 0)
    if (void (*hook)() = g_idleHook.load(std::memory_order_acquire)) hook();
  return n;
}
LONG ModuleLockCount() { return InterlockedRead(&g_moduleLocks); }
HRESULT ModuleCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }
void SetModuleIdleHook(void (*hook)()) { g_idleHook.store(hook, std::memory_order_release); }
