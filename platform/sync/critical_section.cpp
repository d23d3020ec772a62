#include "platform/sync/critical_section.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/sync/sleep.h"

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&cs->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  cs->initialized = true;
}

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD) {
  InitializeCriticalSection(cs);
  return TRUE;
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  if (!cs->initialized) return;
  pthread_mutex_destroy(&cs->mutex);
  cs->initialized = false;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_lock(&cs->mutex); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return pthread_mutex_trylock(&cs->mutex) == 0 ? TRUE : FALSE; }

void LeaveCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_unlock(&cs->mutex); }

BOOL EnterCriticalSectionWithin(CRITICAL_SECTION* cs, DWORD timeoutMs) {
  if (timeoutMs == INFINITE) {
    EnterCriticalSection(cs);
    return TRUE;
  }
  if (pthread_mutex_trylock(&cs->mutex) == 0) return TRUE;
  using namespace std::chrono;
  const steady_clock::time_point deadline = steady_clock::now() + milliseconds(timeoutMs);
  for (;;) {
    const steady_clock::time_point now = steady_clock::now();
    if (now >= deadline) return FALSE;
    // The mutex waits by the wall clock: short slices measured on the
    // steady clock keep a change of the system time from stretching the wait.
    const nanoseconds slice = std::min<nanoseconds>(deadline - now, milliseconds(100));
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    const int64_t ns = static_cast<int64_t>(until.tv_nsec) + slice.count();
    until.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    until.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    const int rc = pthread_mutex_timedlock(&cs->mutex, &until);
    if (rc == 0) return TRUE;
    if (rc != ETIMEDOUT) return FALSE;
  }
}
