#pragma once
// The per-thread message queue: posted messages, the quit request, and waits
// that also end when input arrives. Windows of later subsystems dispatch
// through the same queue.
#include "platform/threads/wait.h"

struct HWND__;
using HWND = HWND__*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr DWORD QS_ALLINPUT = 0x04FF;

// Queues a message for a thread; ERROR_INVALID_THREAD_ID when the thread has
// no queue. A thread gets its queue when it is created by CreateThread or
// when it first calls one of these functions itself.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// The same for a message addressed to a window owned by that thread.
BOOL PostQueueMessage(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the calling thread's message loop to end: WM_QUIT with the exit code
// is retrieved once no other message is waiting.
void PostQuitMessage(int exitCode);

// Takes (PM_REMOVE) or copies the first message of the calling thread that
// passes the filters (hwnd null: any; min and max 0: any).
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message: 0 for WM_QUIT, -1 for a null msg, otherwise 1.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
// Hands a window message to its window's procedure; thread messages (null
// hwnd) have none and give 0.
LRESULT DispatchMessageW(const MSG* msg);

// The window layer installs the function that runs a window's procedure.
using WindowMessageDispatcher = LRESULT (*)(const MSG* msg);
void SetWindowMessageDispatcher(WindowMessageDispatcher dispatcher);

// WaitForMultipleObjects that also ends, with WAIT_OBJECT_0 + count, while
// the calling thread's queue holds input (any message or a quit request)
// and wakeMask is not 0. With waitAll the handles must all be signalled;
// input ends the wait either way.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask);
