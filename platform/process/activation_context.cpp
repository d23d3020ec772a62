/*
 * Gives every context the same token as its handle and numbers activations from a shared counter.
 * Nothing is stored per context, so release has nothing to free.
 */
#include "platform/process/activation_context.h"

#include <atomic>

#include "platform/base/hresult.h"
#include "platform/base/last_error.h"
#include "platform/process/file_attributes.h"
#include "platform/threads/wait.h"

namespace {
// The one token every context stands for.
char g_contextToken;
// Starts at 1 because DeactivateActCtx rejects a zero cookie.
std::atomic<uintptr_t> g_nextCookie{1};
}  // namespace

HANDLE CreateActCtxW(const ACTCTXW* context) {
  if (!context || !context->lpSource || context->cbSize < sizeof(ACTCTXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The last error is already set by GetFileAttributesW and is passed on unchanged.
  if (GetFileAttributesW(context->lpSource) == INVALID_FILE_ATTRIBUTES) return INVALID_HANDLE_VALUE;
  return &g_contextToken;
}

BOOL ActivateActCtx(HANDLE context, uintptr_t* cookie) {
  if (context != &g_contextToken || !cookie) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *cookie = g_nextCookie.fetch_add(1);
  return TRUE;
}

BOOL DeactivateActCtx(DWORD, uintptr_t cookie) {
  if (!cookie) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

void ReleaseActCtx(HANDLE) {}
