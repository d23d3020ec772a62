#pragma once
// Low-level helpers throw a failed HRESULT; every interface boundary turns
// whatever was thrown back into an HRESULT.
#include <exception>
#include <new>

#include "platform/base/hresult.h"

class HResultException : public std::exception {
 public:
  explicit HResultException(HRESULT hr) noexcept : m_hr(hr) {}
  HRESULT Result() const noexcept { return m_hr; }
  const char* what() const noexcept override { return "HRESULT failure"; }

 private:
  HRESULT m_hr;
};

[[noreturn]] inline void ThrowHr(HRESULT hr) { throw HResultException(hr); }

// Throws E_OUTOFMEMORY when an allocation gave null.
template <class T>
inline T* ThrowIfNull(T* p) {
  if (!p) ThrowHr(E_OUTOFMEMORY);
  return p;
}

// The HRESULT of the exception being handled; call only inside a catch block.
inline HRESULT HResultFromCurrentException() noexcept {
  try {
    throw;
  } catch (const HResultException& e) {
    return e.Result();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// Runs f (returning HRESULT) and turns any exception into its HRESULT.
template <class F>
inline HRESULT HResultBarrier(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return HResultFromCurrentException();
  }
}
