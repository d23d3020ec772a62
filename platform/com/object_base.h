#pragma once
// The base of the module's COM objects: an interlocked reference count, an
// object critical section, QueryInterface over a compile-time interface map,
// and the module lock count that decides whether the module may unload.
//
//   class CFoo : public ComObjectRoot, public IFoo, public IBar {
//    public:
//     using Interfaces = InterfaceMap<IFoo, IBar>;  // IUnknown is the first one
//     ...
//   };
//   ComObject<CFoo>* p;  ComObject<CFoo>::CreateInstance(&p);  // count 0
#include <new>

#include "platform/base/hr_exception.h"
#include "platform/base/hresult.h"
#include "platform/com/unknown.h"
#include "platform/sync/critical_section.h"
#include "platform/sync/interlocked.h"

// The module's server lock count: every live object and every LockServer(TRUE)
// holds one. The module may unload exactly when it is zero.
LONG ModuleLock();
LONG ModuleUnlock();
LONG ModuleLockCount();
// S_OK when the lock count is zero, else S_FALSE.
HRESULT ModuleCanUnloadNow();

// The interfaces an object answers, in order; the first one also stands for
// IUnknown (the object's identity).
template <class... I>
struct InterfaceMap;

template <class First, class... Rest>
struct InterfaceMap<First, Rest...> {
  template <class T>
  static void* Find(T* object, REFIID riid) {
    if (riid == InterfaceId<First>::value) return static_cast<First*>(object);
    if constexpr (sizeof...(Rest) > 0) {
      return InterfaceMap<Rest...>::Find(object, riid);
    } else {
      return nullptr;
    }
  }
  template <class T>
  static IUnknown* Identity(T* object) {
    return static_cast<First*>(object);
  }
};

// Reference count and object critical section of an object (no virtual
// functions, so the object's first interface keeps the primary table).
class ComObjectRoot {
 public:
  ComObjectRoot() = default;
  ComObjectRoot(const ComObjectRoot&) = delete;
  ComObjectRoot& operator=(const ComObjectRoot&) = delete;

  // Hooks of the object's creation; a failure deletes the object again.
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}

  void ObjectLock() { m_objectLock.Enter(); }
  void ObjectUnlock() { m_objectLock.Leave(); }
  CriticalSection& ObjectCriticalSection() { return m_objectLock; }

  LONG RefCount() const { return InterlockedRead(&m_refCount); }

  // The unknown that owns the object's identity: the outer unknown of an
  // aggregate, else the object's own. Set before FinalConstruct runs.
  IUnknown* GetControllingUnknown() const { return m_controllingUnknown; }

 protected:
  ~ComObjectRoot() = default;
  ULONG InternalAddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }
  ULONG InternalRelease() { return static_cast<ULONG>(InterlockedDecrement(&m_refCount)); }

  // A large negative count while the object is torn down, so that a
  // re-entrant AddRef/Release pair never reaches zero again.
  static constexpr LONG kDestroyingCount = static_cast<LONG>(0xC0000001u);
  volatile LONG m_refCount = 0;
  IUnknown* m_controllingUnknown = nullptr;

 private:
  CriticalSection m_objectLock;

  template <class T>
  friend class ComObject;
  template <class T>
  friend class ComAggObject;
};

// The allocated object: adds IUnknown to T (which derives from ComObjectRoot
// and names its interfaces as T::Interfaces) and holds a module lock for its life.
template <class T>
class ComObject final : public T {
 public:
  template <class... Args>
  explicit ComObject(Args&&... args) : T(static_cast<Args&&>(args)...) {
    this->m_controllingUnknown = T::Interfaces::Identity(static_cast<T*>(this));
    ModuleLock();
  }
  ~ComObject() {
    this->FinalRelease();
    ModuleUnlock();
  }

  // A new object with a reference count of 0: the caller takes the first reference.
  template <class... Args>
  static HRESULT CreateInstance(ComObject** out, Args&&... args) {
    if (!out) return E_POINTER;
    *out = nullptr;
    ComObject* p = nullptr;
    try {
      p = new (std::nothrow) ComObject(static_cast<Args&&>(args)...);
    } catch (...) {
      return HResultFromCurrentException();
    }
    if (!p) return E_OUTOFMEMORY;
    // A temporary reference keeps the object alive while it finishes its construction.
    p->InternalAddRef();
    HRESULT hr = HResultBarrier([p] { return p->FinalConstruct(); });
    p->InternalRelease();
    if (FAILED(hr)) {
      delete p;
      return hr;
    }
    *out = p;
    return S_OK;
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    void* found = riid == IID_IUnknown ? T::Interfaces::Identity(static_cast<T*>(this))
                                       : T::Interfaces::Find(static_cast<T*>(this), riid);
    *ppv = found;
    if (!found) {
      // An object may answer more through what it aggregates (its QueryExtraInterface).
      if constexpr (requires(T* t) { t->QueryExtraInterface(riid, ppv); }) {
        return static_cast<T*>(this)->QueryExtraInterface(riid, ppv);
      }
      return E_NOINTERFACE;
    }
    this->InternalAddRef();
    return S_OK;
  }
  ULONG AddRef() override { return this->InternalAddRef(); }
  ULONG Release() override {
    const ULONG n = this->InternalRelease();
    if (n == 0) {
      this->m_refCount = ComObjectRoot::kDestroyingCount;
      delete this;
    }
    return n;
  }

  IUnknown* GetUnknown() { return T::Interfaces::Identity(static_cast<T*>(this)); }
};

// Holds one reference to an interface and releases it when it goes.
template <class I>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(I* p) : m_p(p) {  // NOLINT: implicit from a raw pointer, taking a new reference
    if (m_p) m_p->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.m_p) {}
  ComPtr(ComPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr o) noexcept {
    I* t = m_p;
    m_p = o.m_p;
    o.m_p = t;
    return *this;
  }
  // Takes over a reference the caller already owns.
  static ComPtr Attach(I* p) {
    ComPtr r;
    r.m_p = p;
    return r;
  }
  I* Detach() {
    I* p = m_p;
    m_p = nullptr;
    return p;
  }
  void Reset() {
    if (m_p) {
      I* p = m_p;
      m_p = nullptr;
      p->Release();
    }
  }
  // For out parameters: releases the current pointer first.
  I** Put() {
    Reset();
    return &m_p;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  I* Get() const { return m_p; }
  I* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  I* m_p = nullptr;
};
