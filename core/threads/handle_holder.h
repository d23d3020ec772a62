#pragma once
// One owned handle, closed when the holder goes.
#include "platform/base/hresult.h"
#include "platform/threads/wait.h"

// Neither null nor INVALID_HANDLE_VALUE.
inline bool IsValidHandle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

class HandleHolder {
 public:
  HandleHolder() = default;
  explicit HandleHolder(HANDLE handle) : m_hHandle(handle) {}
  ~HandleHolder();
  HandleHolder(const HandleHolder&) = delete;
  HandleHolder& operator=(const HandleHolder&) = delete;

  HANDLE Get() const { return m_hHandle; }
  bool IsValid() const { return IsValidHandle(m_hHandle); }

 private:
  friend HRESULT CloseHandleHolder(HandleHolder* holder);
  friend HRESULT HandleHolderAssign(HandleHolder* holder, HANDLE handle);
  HANDLE m_hHandle = nullptr;
};

// Closes a valid handle (the result of the close) and leaves the holder null.
HRESULT CloseHandleHolder(HandleHolder* holder);

// Takes a new handle, closing the old one. The holder's own valid handle
// again is E_INVALIDARG (it would be closed while still held); two invalid
// values count as the same and give S_OK.
HRESULT HandleHolderAssign(HandleHolder* holder, HANDLE handle);
