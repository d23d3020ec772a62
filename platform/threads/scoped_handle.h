#pragma once
// Owns one handle and closes it when it goes; moved, never copied. Detach
// hands the handle over to whoever keeps it from then on.
#include "platform/threads/wait.h"

class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : m_h(handle) {}
  ~ScopedHandle() { Reset(); }
  ScopedHandle(ScopedHandle&& o) noexcept : m_h(o.Detach()) {}
  ScopedHandle& operator=(ScopedHandle&& o) noexcept {
    if (this != &o) Reset(o.Detach());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  HANDLE Get() const { return m_h; }
  bool IsValid() const { return m_h != nullptr && m_h != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return IsValid(); }
  HANDLE Detach() {
    HANDLE h = m_h;
    m_h = nullptr;
    return h;
  }
  // Closes the held handle (null and INVALID_HANDLE_VALUE are not closed)
  // and takes the new one.
  void Reset(HANDLE handle = nullptr) {
    HANDLE old = m_h;
    m_h = handle;
    if (old != handle && old != nullptr && old != INVALID_HANDLE_VALUE) CloseHandle(old);
  }

 private:
  HANDLE m_h = nullptr;
};
