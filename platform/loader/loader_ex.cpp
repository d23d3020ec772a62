/*
 * Puts a flag check in front of LoadLibraryW and keeps a per-thread error mode that loading does
 * not read.
 */
#include "platform/loader/loader_ex.h"

#include "platform/base/hresult.h"
#include "platform/base/last_error.h"

namespace {
thread_local UINT t_errorMode = 0;
}

HMODULE LoadLibraryExW(const OLECHAR* fileName, HANDLE fileHandle, DWORD flags) {
  // One bit outside the two search flags refuses the call before the name is looked at.
  if (fileHandle || (flags & ~(LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryW(fileName);
}

UINT SetErrorMode(UINT mode) {
  const UINT old = t_errorMode;
  t_errorMode = mode;
  return old;
}
