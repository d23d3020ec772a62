#pragma once
// File names of the running executable and of loaded modules.
#include "platform/base/types.h"

using HMODULE = void*;

// The module that holds the calling code (the executable, or the shared
// object this library is linked into).
HMODULE GetCurrentModuleHandle();

// Copies the full path of a module (null: the executable) and returns its
// length without the terminating zero. A buffer too small gets the
// truncated, terminated path, the result is size and the last error
// ERROR_INSUFFICIENT_BUFFER. 0 for an unknown module.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
