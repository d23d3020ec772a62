/*
 * Closes or replaces the one handle a holder owns, so that it is closed once.
 */
#include "core/threads/handle_holder.h"

#include "platform/base/last_error.h"

HandleHolder::~HandleHolder() { CloseHandleHolder(this); }

HRESULT CloseHandleHolder(HandleHolder* holder) {
  if (!holder) return E_INVALIDARG;
  HRESULT hr = S_OK;
  if (holder->IsValid() && !CloseHandle(holder->m_hHandle)) {
    const DWORD error = GetLastError();
    // A failed close with error code 0 would otherwise turn into S_OK.
    hr = error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  // Cleared even after a failed close, so the destructor does not try again.
  holder->m_hHandle = nullptr;
  return hr;
}

HRESULT HandleHolderAssign(HandleHolder* holder, HANDLE handle) {
  if (!holder) return E_INVALIDARG;
  const bool oldValid = holder->IsValid();
  const bool newValid = IsValidHandle(handle);
  // With two invalid values the stored one stays.
  if (oldValid == newValid && (!oldValid || holder->m_hHandle == handle)) return oldValid ? E_INVALIDARG : S_OK;
  if (oldValid) CloseHandle(holder->m_hHandle);
  holder->m_hHandle = handle;
  return S_OK;
}
