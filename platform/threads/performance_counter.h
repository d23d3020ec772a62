#pragma once
// The performance counter runs at 10 MHz from the monotonic clock, so one
// tick is one 100-ns unit; the tick count is in milliseconds.
#include "platform/base/types.h"

struct LARGE_INTEGER {
  LONGLONG QuadPart;
};

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Milliseconds since an arbitrary start; wraps after about 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// The system timer resolution needs no raising here; both report success.
inline constexpr UINT TIMERR_NOERROR = 0;
UINT timeBeginPeriod(UINT periodMs);
UINT timeEndPeriod(UINT periodMs);
