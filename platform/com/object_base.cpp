#include "platform/com/object_base.h"

namespace {
volatile LONG g_moduleLocks = 0;
}  // namespace

LONG ModuleLock() { return InterlockedIncrement(&g_moduleLocks); }
LONG ModuleUnlock() { return InterlockedDecrement(&g_moduleLocks); }
LONG ModuleLockCount() { return InterlockedRead(&g_moduleLocks); }
HRESULT ModuleCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }
