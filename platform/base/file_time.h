#pragma once
// The system time as a FILETIME: 100-ns units since 1601-01-01 UTC, read
// from the real-time clock. Tests may put a clock of their own in its place.
#include "platform/base/types.h"

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

void GetSystemTimeAsFileTime(FILETIME* fileTime);

// The 64-bit value of a FILETIME.
inline int64_t FileTimeValue(const FILETIME& ft) {
  return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Replaces the system clock for the whole process (null puts it back); the
// source returns 100-ns units since 1601.
using SystemTimeSource = int64_t (*)();
void SetSystemTimeSourceForTesting(SystemTimeSource source);
