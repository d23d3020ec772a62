#pragma once
// Thread priorities, best effort: a priority is mapped to the thread's nice
// value when the process may change it, and is remembered either way.
// Nothing may depend on it being applied.
#include "platform/base/types.h"

inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// The calling thread (a pseudo-handle, never closed).
HANDLE GetCurrentThread();

// Only the calling thread's priority can be set: FALSE for any other handle
// or an unknown priority; TRUE otherwise, also when the system refused the
// change.
BOOL SetThreadPriority(HANDLE thread, int priority);
// The priority last set on the calling thread (THREAD_PRIORITY_NORMAL at first).
int GetThreadPriority(HANDLE thread);
