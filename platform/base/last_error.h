#pragma once
// The per-thread last error of the Win32 calls the system makes.
#include "platform/base/types.h"

DWORD GetLastError();
void SetLastError(DWORD error);
