#pragma once
// The class object of every class of the tree: IClassFactory over the
// class's creation function. Its life comes from the object template it is
// made with: ComStaticObject (lives as long as the program), ComObject (counted,
// freed at 0) or ComCachedObject (kept by a module's class cache).
#include <functional>
#include <utility>

#include "platform/base/hr_exception.h"
#include "platform/com/aggregation.h"
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"

class ClassFactory : public ComObjectRoot, public IClassFactory {
 public:
  using Interfaces = InterfaceMap<IClassFactory>;
  // Called with ppv checked and cleared, and with an outer unknown only for a
  // class that aggregates and a request for IUnknown.
  using CreateFunc = std::function<HRESULT(IUnknown* outer, REFIID riid, void** ppv)>;
  enum class Aggregation { Refused, Allowed };
  // Whether LockServer counts in the module lock or only answers S_OK.
  enum class ServerLock { Ignored, Counted };

  explicit ClassFactory(CreateFunc create, Aggregation aggregation = Aggregation::Refused,
                        ServerLock serverLock = ServerLock::Ignored)
      : m_create(std::move(create)), m_aggregation(aggregation), m_serverLock(serverLock) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The outer unknown needs the inner IUnknown to control the object's life.
    if (outer && (m_aggregation == Aggregation::Refused || riid != IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return HResultBarrier([&] { return m_create(outer, riid, ppv); });
  }
  HRESULT LockServer(BOOL lock) override {
    if (m_serverLock == ServerLock::Counted) {
      if (lock)
        ModuleLock();
      else
        ModuleUnlock();
    }
    return S_OK;
  }

 private:
  CreateFunc m_create;
  Aggregation m_aggregation;
  ServerLock m_serverLock;
};

// A class factory whose objects hold no module lock of their own.
class UnlockedClassFactory : public ClassFactory {
 public:
  static constexpr bool kHoldsModuleLock = false;
  using ClassFactory::ClassFactory;
};

// The creation function of a class that is never aggregated: a ComObject<T>.
template <class T>
HRESULT CreatePlainComInstance(IUnknown*, REFIID riid, void** ppv) {
  ComObject<T>* made = nullptr;
  HRESULT hr = ComObject<T>::CreateInstance(&made);
  if (FAILED(hr)) return hr;
  made->AddRef();
  hr = made->QueryInterface(riid, ppv);
  made->Release();
  return hr;
}

// A class object that lives as long as the program; makes ComObject<T>
// objects, none aggregated.
template <class T>
class StaticClassFactory final : public ComStaticObject<ClassFactory> {
 public:
  StaticClassFactory() : ComStaticObject<ClassFactory>(&CreatePlainComInstance<T>) {}
};
