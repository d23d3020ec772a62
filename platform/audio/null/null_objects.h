#pragma once
// The COM shape of the null back-end's objects: one interface each, a
// reference count, and QueryInterface for that interface and IUnknown.
#include <atomic>

#include "platform/com/unknown.h"

namespace null_audio {

template <class I>
class NullObject : public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != InterfaceId<I>::value) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<I*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  virtual ~NullObject() = default;

 private:
  std::atomic<ULONG> m_refs{1};
};

}  // namespace null_audio
