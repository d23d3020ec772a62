/*
 * Derives every time value from the one monotonic clock, so setting the wall clock does not make
 * them jump.
 */
#include "platform/threads/performance_counter.h"

#include <time.h>

#include "platform/base/hresult.h"
#include "platform/base/last_error.h"

namespace {

timespec Monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (!counter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const timespec ts = Monotonic();
  // Example: 2 s and 345 ns give 20,000,000 + 3 = 20,000,003 ticks; the remainder below 100 ns is
  // dropped.
  counter->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = 10'000'000;
  return TRUE;
}

ULONGLONG GetTickCount64() {
  const timespec ts = Monotonic();
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1'000'000;
}

// Keeps the low 32 bits: 4,294,967,301 ms becomes 5. Compare two counts by their unsigned
// difference.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

UINT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
UINT timeEndPeriod(UINT) { return TIMERR_NOERROR; }
