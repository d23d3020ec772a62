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
//   ComObject<CFoo>* q = ComObject<CFoo>::New();             // count 1, or null
//
// Every object of the tree is one of these forms of the one template:
// ComObject (allocated, counted, freed at 0), ComAggObject/ComContainedObject
// (aggregated, aggregation.h), ComStaticObject (lives as long as the
// program), ComCachedObject (a module's cached class object), ComMemberObject
// (a member counting on its owner) and ComHeapObject (an object that is its
// own allocation, deleted through its virtual destructor).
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
// Runs hook on the thread whose ModuleUnlock brings the count to zero, each
// time it does, so that the module can give back what it keeps only for its
// objects. One hook a module; null removes it. The hook takes no lock an
// object may hold while it releases another.
void SetModuleIdleHook(void (*hook)());

// Entries of an interface map besides a plain interface (which answers its
// own identifier):
//   InterfaceAs<I, IID_X>     answers IID_X with the object's I
//   InterfaceIf<E, &T::Pred>  entry E, only while the object's Pred() is true
//   IdentityOnly<I>           the object's I stands for IUnknown; I's own
//                             identifier is not answered
template <class I, const IID& Id>
struct InterfaceAs {
  using Interface = I;
  template <class T>
  static void* Find(T* object, REFIID riid) {
    return riid == Id ? static_cast<void*>(static_cast<I*>(object)) : nullptr;
  }
};
namespace com_detail {
template <class E>
concept MapEntry = requires {
  typename E::Interface;
};
// A plain interface answers its own identifier.
template <class E>
struct EntryOf {
  using Interface = E;
  template <class T>
  static void* Find(T* object, REFIID riid) {
    return riid == InterfaceId<E>::value ? static_cast<void*>(static_cast<E*>(object)) : nullptr;
  }
};
template <MapEntry E>
struct EntryOf<E> : E {};
}  // namespace com_detail

template <class Entry, auto Pred>
struct InterfaceIf {
  using Interface = typename com_detail::EntryOf<Entry>::Interface;
  template <class T>
  static void* Find(T* object, REFIID riid) {
    return (object->*Pred)() ? com_detail::EntryOf<Entry>::template Find<T>(object, riid) : nullptr;
  }
};
template <class I>
struct IdentityOnly {
  using Interface = I;
  template <class T>
  static void* Find(T*, REFIID) {
    return nullptr;
  }
};

// The interfaces an object answers, in order; the first one also stands for
// IUnknown (the object's identity).
template <class... I>
struct InterfaceMap;

template <class First, class... Rest>
struct InterfaceMap<First, Rest...> {
  template <class T>
  static void* Find(T* object, REFIID riid) {
    if (void* found = com_detail::EntryOf<First>::template Find<T>(object, riid)) return found;
    if constexpr (sizeof...(Rest) > 0) {
      return InterfaceMap<Rest...>::Find(object, riid);
    } else {
      return nullptr;
    }
  }
  template <class T>
  static IUnknown* Identity(T* object) {
    return static_cast<typename com_detail::EntryOf<First>::Interface*>(object);
  }
};

// Reference count and object critical section of an object (no virtual
// functions, so the object's first interface keeps the primary table).
class ComObjectRoot {
 public:
  ComObjectRoot() = default;
  ComObjectRoot(const ComObjectRoot&) = delete;
  ComObjectRoot& operator=(const ComObjectRoot&) = delete;

  // Whether a live object holds a module lock. Objects that only the
  // system's own code makes and holds (streams, monikers, frames of a
  // device, stand-in objects) say false.
  static constexpr bool kHoldsModuleLock = true;

  // Hooks of the object's creation; a failure deletes the object again.
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}

  // A class may also declare
  //   static void DestroyObject(T* object, void (*destroy)(T*));
  // to decide when its last Release runs destroy(object) (for example to
  // unwind nested teardowns iteratively); without it the object is deleted at once.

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
  // A new reference unless the count is 0 or the object is being torn down.
  bool InternalTryAddRef() {
    LONG n = InterlockedRead(&m_refCount);
    while (n > 0) {
      const LONG seen = InterlockedCompareExchange(&m_refCount, n + 1, n);
      if (seen == n) return true;
      n = seen;
    }
    return false;
  }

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
  template <class T>
  friend class ComStaticObject;
  template <class T>
  friend class ComMemberObject;
  template <class T>
  friend class ComCachedObject;
};

// The allocated object: adds IUnknown to T (which derives from ComObjectRoot
// and names its interfaces as T::Interfaces) and holds a module lock for its
// life (unless T says kHoldsModuleLock = false).
template <class T>
class ComObject final : public T {
 public:
  template <class... Args>
  explicit ComObject(Args&&... args) : T(static_cast<Args&&>(args)...) {
    this->m_controllingUnknown = T::Interfaces::Identity(static_cast<T*>(this));
    if constexpr (T::kHoldsModuleLock) ModuleLock();
  }
  ~ComObject() {
    this->FinalRelease();
    if constexpr (T::kHoldsModuleLock) ModuleUnlock();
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

  // A new object holding one reference for the caller, or null when it
  // cannot be made (memory, a throwing constructor, a failed FinalConstruct).
  template <class... Args>
  static ComObject* New(Args&&... args) {
    ComObject* p = nullptr;
    if (FAILED(CreateInstance(&p, static_cast<Args&&>(args)...)) || !p) return nullptr;
    p->InternalAddRef();
    return p;
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    void* found = riid == IID_IUnknown ? T::Interfaces::Identity(static_cast<T*>(this))
                                       : T::Interfaces::Find(static_cast<T*>(this), riid);
    *ppv = found;
    if (!found) {
      // An object may answer more through what it aggregates (its QueryExtraInterface).
      if constexpr (requires(T * t) { t->QueryExtraInterface(riid, ppv); }) {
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
      // Atomic like every access to the count: a weak holder may be in TryAddRef now.
      InterlockedWrite(&this->m_refCount, ComObjectRoot::kDestroyingCount);
      if constexpr (requires(T * t, void (*d)(T*)) { T::DestroyObject(t, d); }) {
        T::DestroyObject(static_cast<T*>(this), &Destroy);
      } else {
        delete this;
      }
    }
    return n;
  }
  bool TryAddRef() { return this->InternalTryAddRef(); }

  IUnknown* GetUnknown() { return T::Interfaces::Identity(static_cast<T*>(this)); }

 private:
  static void Destroy(T* object) { delete static_cast<ComObject*>(object); }
};

// An object that lives as long as the program (a class object, a
// process-wide table): its count never reaches 0, AddRef answers 2 and
// Release 1, and it holds no module lock. Make it a static of ComStaticObject<T>.
template <class T>
class ComStaticObject : public T {
 public:
  template <class... Args>
  explicit ComStaticObject(Args&&... args) : T(static_cast<Args&&>(args)...) {
    this->m_controllingUnknown = T::Interfaces::Identity(static_cast<T*>(this));
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    void* found = riid == IID_IUnknown ? T::Interfaces::Identity(static_cast<T*>(this))
                                       : T::Interfaces::Find(static_cast<T*>(this), riid);
    *ppv = found;
    return found ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  IUnknown* GetUnknown() { return T::Interfaces::Identity(static_cast<T*>(this)); }
};

// An object a module's class cache holds: the cache's own reference does not
// lock the module; the first reference beyond it does, until it goes again.
// The count never drops below the cache's: one Release too many answers 1.
template <class T>
class ComCachedObject final : public T {
 public:
  template <class... Args>
  explicit ComCachedObject(Args&&... args) : T(static_cast<Args&&>(args)...) {
    this->m_controllingUnknown = T::Interfaces::Identity(static_cast<T*>(this));
    InterlockedWrite(&this->m_refCount, 1);  // the cache's
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    void* found = riid == IID_IUnknown ? T::Interfaces::Identity(static_cast<T*>(this))
                                       : T::Interfaces::Find(static_cast<T*>(this), riid);
    *ppv = found;
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override {
    const LONG n = InterlockedIncrement(&this->m_refCount);
    if (n == 2) ModuleLock();
    return static_cast<ULONG>(n);
  }
  ULONG Release() override {
    const LONG n = InterlockedDecrement(&this->m_refCount);
    if (n == 1) ModuleUnlock();
    if (n < 1) InterlockedIncrement(&this->m_refCount);
    return static_cast<ULONG>(n < 1 ? 1 : n);
  }
  IUnknown* GetUnknown() { return T::Interfaces::Identity(static_cast<T*>(this)); }
};

// An object embedded in another one (a member): it answers its own
// interfaces, but its count is its owner's, set with SetCountOwner; without
// an owner AddRef and Release answer 1. It holds no module lock of its own.
template <class T>
class ComMemberObject : public T {
 public:
  template <class... Args>
  explicit ComMemberObject(Args&&... args) : T(static_cast<Args&&>(args)...) {
    this->m_controllingUnknown = T::Interfaces::Identity(static_cast<T*>(this));
  }
  void SetCountOwner(IUnknown* owner) { m_owner = owner; }
  IUnknown* CountOwner() const { return m_owner; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    void* found = riid == IID_IUnknown ? T::Interfaces::Identity(static_cast<T*>(this))
                                       : T::Interfaces::Find(static_cast<T*>(this), riid);
    *ppv = found;
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_owner ? m_owner->AddRef() : 1; }
  ULONG Release() override { return m_owner ? m_owner->Release() : 1; }
  IUnknown* GetUnknown() { return T::Interfaces::Identity(static_cast<T*>(this)); }

 private:
  IUnknown* m_owner = nullptr;
};

// The same object template for objects that are their own allocation: a
// class derives from ComHeapObject<itself, I> (I its interface), is made with
// new and deleted through its virtual destructor, which follows the IUnknown
// slots in the table. QueryInterface answers the class's Interfaces when it
// names them, else Map. The count starts at InitialCount (1: the creator's
// reference; 0: the creator takes the first one); with ClearOnMiss false an
// unanswered QueryInterface leaves *ppv untouched. No module lock: such
// objects are the system's own.
template <class Derived, class I, class Map = InterfaceMap<I>, LONG InitialCount = 1, bool ClearOnMiss = true>
class ComHeapObject : public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    using Table = typename MapOf<Derived>::Type;
    Derived* self = static_cast<Derived*>(this);
    void* found = riid == IID_IUnknown ? Table::Identity(self) : Table::Find(self, riid);
    if (!found) {
      if constexpr (ClearOnMiss) *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *ppv = found;
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }
  ULONG Release() override {
    const LONG n = InterlockedDecrement(&m_refCount);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  virtual ~ComHeapObject() = default;

  LONG RefCount() const { return InterlockedRead(&m_refCount); }

 protected:
  ComHeapObject() = default;

 private:
  template <class D>
  struct MapOf {
    using Type = Map;
  };
  template <class D>
  requires requires { typename D::Interfaces; }
  struct MapOf<D> {
    using Type = typename D::Interfaces;
  };

  volatile LONG m_refCount = InitialCount;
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
