/*
 * Reports the CPUs in the affinity mask, falling back to the online processors and at last to 1.
 */
#include "platform/threads/system_info.h"

#include <sched.h>
#include <unistd.h>

void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  long count = 0;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) count = CPU_COUNT(&set);
  if (count < 1) count = sysconf(_SC_NPROCESSORS_ONLN);
  info->dwNumberOfProcessors = count < 1 ? 1 : static_cast<DWORD>(count);
}
