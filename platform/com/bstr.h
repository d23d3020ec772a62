#pragma once
// BSTR: UTF-16 text after a 32-bit byte-length prefix, always zero-terminated.
// A null BSTR and an empty one are distinct values; length queries treat
// null as empty.
#include "platform/base/types.h"

BSTR SysAllocString(const OLECHAR* text);
// Copies len code units from text (or leaves them zero when text is null).
BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
// Allocates len bytes (an odd byte count is allowed); text may be null.
BSTR SysAllocStringByteLen(const char* text, UINT len);
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);
// Replaces *s with a new copy of len units of text; FALSE on failure (then *s is unchanged).
BOOL SysReAllocStringLen(BSTR* s, const OLECHAR* text, UINT len);
BOOL SysReAllocString(BSTR* s, const OLECHAR* text);

// Owns one BSTR and frees it when it goes; moved, never copied. Detach
// hands the string over (to a caller's out-parameter, a container).
class ScopedBstr {
 public:
  ScopedBstr() = default;
  explicit ScopedBstr(BSTR s) : m_s(s) {}
  ~ScopedBstr() { SysFreeString(m_s); }
  ScopedBstr(ScopedBstr&& o) noexcept : m_s(o.Detach()) {}
  ScopedBstr& operator=(ScopedBstr&& o) noexcept {
    Reset(o.Detach());
    return *this;
  }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;

  BSTR Get() const { return m_s; }
  // For out-parameters: frees the current string first.
  BSTR* Put() {
    Reset();
    return &m_s;
  }
  BSTR Detach() {
    BSTR s = m_s;
    m_s = nullptr;
    return s;
  }
  void Reset(BSTR s = nullptr) {
    if (s == m_s) return;
    SysFreeString(m_s);
    m_s = s;
  }
  explicit operator bool() const { return m_s != nullptr; }

 private:
  BSTR m_s = nullptr;
};
