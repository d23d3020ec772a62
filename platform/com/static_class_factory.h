#pragma once
// Class objects that live as long as the program: their count never reaches
// 0, so they are static and never freed.
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"

class StaticClassObject : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// Makes ComObject<T> objects, none aggregated.
template <class T>
class StaticClassFactory final : public StaticClassObject {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ComObject<T>* made = nullptr;
    HRESULT hr = ComObject<T>::CreateInstance(&made);
    if (FAILED(hr)) return hr;
    made->AddRef();
    hr = made->QueryInterface(riid, ppv);
    made->Release();
    return hr;
  }
};
