#pragma once
// Aggregation: an object created inside an outer object delegates the
// IUnknown of its interfaces to the outer unknown and keeps its own count
// on a separate, non-delegating inner unknown that only the outer holds.
//
//   ComAggObject<CFoo>* inner;  ComAggObject<CFoo>::CreateInstance(outer, &inner);
//   // outer keeps inner (an IUnknown) and passes unknown identifiers to it
//
// CreateComInstance<T> is the class factory's body for a class that may
// be aggregated: plain without an outer unknown, aggregated with one.
#include <new>

#include "platform/com/object_base.h"

// T with the IUnknown of every interface delegating to the outer unknown.
template <class T>
class ComContainedObject final : public T {
 public:
  template <class... Args>
  explicit ComContainedObject(IUnknown* outer, Args&&... args) : T(static_cast<Args&&>(args)...) {
    this->m_controllingUnknown = outer;
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return this->m_controllingUnknown->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return this->m_controllingUnknown->AddRef(); }
  ULONG Release() override { return this->m_controllingUnknown->Release(); }
};

// The inner (non-delegating) unknown of an aggregated T; it holds a module lock for its life.
template <class T>
class ComAggObject final : public IUnknown {
 public:
  template <class... Args>
  explicit ComAggObject(IUnknown* outer, Args&&... args) : m_contained(outer, static_cast<Args&&>(args)...) {
    ModuleLock();
  }
  ~ComAggObject() {
    m_contained.FinalRelease();
    ModuleUnlock();
  }
  ComAggObject(const ComAggObject&) = delete;
  ComAggObject& operator=(const ComAggObject&) = delete;

  // A new inner object with a count of 0: the outer takes the first reference.
  template <class... Args>
  static HRESULT CreateInstance(IUnknown* outer, ComAggObject** out, Args&&... args) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!outer) return E_INVALIDARG;
    ComAggObject* p = nullptr;
    try {
      p = new (std::nothrow) ComAggObject(outer, static_cast<Args&&>(args)...);
    } catch (...) {
      return HResultFromCurrentException();
    }
    if (!p) return E_OUTOFMEMORY;
    // The count raised around FinalConstruct is the inner one: references the
    // object takes on itself during construction go to the outer.
    p->AddRef();
    HRESULT hr = HResultBarrier([p] { return p->m_contained.FinalConstruct(); });
    InterlockedDecrement(&p->m_refCount);
    if (FAILED(hr)) {
      delete p;
      return hr;
    }
    *out = p;
    return S_OK;
  }

  // IUnknown answers the inner unknown itself; every other identifier goes to
  // T's interface map, whose pointers delegate to the outer.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    void* found = T::Interfaces::Find(static_cast<T*>(&m_contained), riid);
    *ppv = found;
    if (!found) {
      if constexpr (requires(T * t) { t->QueryExtraInterface(riid, ppv); }) {
        return static_cast<T*>(&m_contained)->QueryExtraInterface(riid, ppv);
      }
      return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(found)->AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }
  ULONG Release() override {
    const LONG n = InterlockedDecrement(&m_refCount);
    if (n == 0) {
      InterlockedWrite(&m_refCount, static_cast<LONG>(0xC0000001u));
      delete this;
    }
    return static_cast<ULONG>(n);
  }

  T* Contained() { return &m_contained; }

 private:
  volatile LONG m_refCount = 0;
  ComContainedObject<T> m_contained;
};

// Creates T for a class factory: plain without an outer unknown, aggregated
// with one. An outer unknown may ask only for IUnknown: any other pointer
// would leave it without the inner unknown it needs to release the object.
template <class T, class... Args>
HRESULT CreateComInstance(IUnknown* outer, REFIID riid, void** ppv, Args&&... args) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) {
    if (riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    ComAggObject<T>* inner = nullptr;
    const HRESULT hr = ComAggObject<T>::CreateInstance(outer, &inner, static_cast<Args&&>(args)...);
    if (FAILED(hr)) return hr;
    inner->AddRef();
    *ppv = static_cast<IUnknown*>(inner);
    return S_OK;
  }
  ComObject<T>* p = nullptr;
  const HRESULT hr = ComObject<T>::CreateInstance(&p, static_cast<Args&&>(args)...);
  if (FAILED(hr)) return hr;
  p->AddRef();
  const HRESULT qi = p->QueryInterface(riid, ppv);
  p->Release();
  return qi;
}
