#pragma once
// What the system asks of the machine: the processors this process may run on.
#include "platform/base/types.h"

struct SYSTEM_INFO {
  DWORD dwNumberOfProcessors;
};

// The count honours the process's CPU affinity (and so container limits); at least 1.
void GetSystemInfo(SYSTEM_INFO* info);
