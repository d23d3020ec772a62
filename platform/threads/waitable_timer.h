#pragma once
// Waitable timers armed with a relative due time in 100-ns units.
#include "platform/threads/wait.h"

struct SECURITY_ATTRIBUTES;

HANDLE CreateWaitableTimerW(SECURITY_ATTRIBUTES* security, BOOL manualReset, LPCWSTR name);

// dueTime below 0 is relative to now (100-ns units); 0 signals at once.
// Arming resets the timer first, so a re-arm replaces the earlier due time.
// Absolute due times and periods are not supported (ERROR_NOT_SUPPORTED).
BOOL SetWaitableTimer(HANDLE timer, const LONGLONG* dueTime, LONG periodMs, void* completion, void* arg, BOOL resume);

// Stops an armed timer; a timer already signalled stays signalled.
BOOL CancelWaitableTimer(HANDLE timer);
