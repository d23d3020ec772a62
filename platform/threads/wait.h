#pragma once
// Waits on events, waitable timers and thread handles: one object model for
// every handle the system waits on.
#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/sync/sleep.h"

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~static_cast<uintptr_t>(0));

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// WAIT_OBJECT_0 when the handle is signalled (an auto-reset object is reset
// by the wait), WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);

// Wait-any returns WAIT_OBJECT_0 + the lowest signalled index; wait-all
// returns WAIT_OBJECT_0 once every handle is signalled at the same moment,
// resetting the auto-reset ones together.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);

// Closes one handle; the object lives on while a wait or its thread uses it.
BOOL CloseHandle(HANDLE handle);
