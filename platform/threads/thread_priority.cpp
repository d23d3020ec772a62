#include "platform/threads/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
thread_local int t_priority = THREAD_PRIORITY_NORMAL;

bool NiceOf(int priority, int* nice) {
  switch (priority) {
    case THREAD_PRIORITY_LOWEST:
      *nice = 10;
      return true;
    case THREAD_PRIORITY_BELOW_NORMAL:
      *nice = 5;
      return true;
    case THREAD_PRIORITY_NORMAL:
      *nice = 0;
      return true;
    case THREAD_PRIORITY_ABOVE_NORMAL:
      *nice = -2;
      return true;
    case THREAD_PRIORITY_HIGHEST:
      *nice = -5;
      return true;
    case THREAD_PRIORITY_TIME_CRITICAL:
      *nice = -10;
      return true;
    default:
      return false;
  }
}

}  // namespace

HANDLE GetCurrentThread() { return kCurrentThread; }

BOOL SetThreadPriority(HANDLE thread, int priority) {
  int nice = 0;
  if (thread != kCurrentThread || !NiceOf(priority, &nice)) return FALSE;
  t_priority = priority;
  // On Linux the nice value is per thread (by its kernel id); a refusal
  // (no privilege to raise) leaves the thread as it was.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
  return TRUE;
}

int GetThreadPriority(HANDLE thread) { return thread == kCurrentThread ? t_priority : THREAD_PRIORITY_NORMAL; }
