#pragma once
// Activation contexts only matter for side-by-side assemblies, which this
// platform does not have: a context made from an existing manifest file is
// a token that activates and deactivates without effect.
#include "platform/base/types.h"

struct ACTCTXW {
  ULONG cbSize;
  DWORD dwFlags;
  LPCWSTR lpSource;
};

// A context handle, or INVALID_HANDLE_VALUE with the last error set
// (ERROR_FILE_NOT_FOUND when the manifest is missing).
HANDLE CreateActCtxW(const ACTCTXW* context);
BOOL ActivateActCtx(HANDLE context, uintptr_t* cookie);
BOOL DeactivateActCtx(DWORD flags, uintptr_t cookie);
void ReleaseActCtx(HANDLE context);
