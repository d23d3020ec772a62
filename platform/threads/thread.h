#pragma once
// Threads: created running or suspended (held at a start gate until
// ResumeThread), with a numeric id and an exit code; the handle is
// signalled when the thread procedure returns. Threads are never terminated
// from outside.
#include "platform/threads/wait.h"

struct SECURITY_ATTRIBUTES;

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD STILL_ACTIVE = 259;

// stackSize 0 takes the default stack.
HANDLE CreateThread(SECURITY_ATTRIBUTES* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId);

// Lowers the suspend count and returns the previous one; the thread starts
// when it reaches 0. (DWORD)-1 for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);

// STILL_ACTIVE while the thread runs, then the procedure's result.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

DWORD GetThreadId(HANDLE thread);

// Every thread gets an id on first use, also threads not made by CreateThread.
DWORD GetCurrentThreadId();
