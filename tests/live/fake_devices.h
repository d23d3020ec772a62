/*
 * A test fills in a FakeDeviceClass and passes its address to FakeDeviceRegistrations::Add, which
 * registers a factory holding that pointer. Creating the class runs FakeDeviceFactory, whose
 * FakeDevice objects read their settings from the same struct and write their counters back to it.
 * Devices hold almost no state of their own, so all instances of a class share one record, and a
 * switch changed in mid-test acts on the next call.
 */
#pragma once
// Device classes registered in the in-process class table under the
// plug-in class identifiers, so the live source finds them by class when
// no module file answers: a list of names with busy values, optional
// IZTProps, failure switches and counters the tests read back.
#include <string>
#include <vector>

#include "live/device_interfaces.h"
#include "live/props_interfaces.h"
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"

// Held by raw pointer in the factory and in each device, so it must outlive both: even a device's
// destructor writes to it.
struct FakeDeviceClass {
  std::vector<std::pair<std::u16string, int32_t>> devices;  // name, busy
  bool answersProps = false;
  bool failCreate = false;
  HRESULT deviceSetResult = S_OK;
  HRESULT readerAddResult = S_OK;
  // Read back.
  int created = 0;
  // Falls as devices are destroyed while created only grows, so a nonzero value after the last
  // release means a reference is still held.
  int alive = 0;
  int readersAdded = 0;
  int readersRemoved = 0;
  int detached = 0;
  int deviceSets = 0;
  int deviceOpens = 0;
  std::u16string lastParam;
  // Tells a null parameter from an empty one, since lastParam is empty in both cases.
  bool lastParamNull = false;
  std::vector<std::pair<std::u16string, std::u16string>> propsSet;
};

class FakeDevice : public ComObjectRoot, public IZTDevice, public IKLiveDevice, public IZTProps {
 public:
  using Interfaces = InterfaceMap<IZTDevice, IKLiveDevice>;
  explicit FakeDevice(FakeDeviceClass* cls) : m_cls(cls) {
    ++cls->created;
    ++cls->alive;
  }
  ~FakeDevice() { --m_cls->alive; }

  HRESULT QueryExtraInterface(REFIID riid, void** ppv) {
    if (m_cls->answersProps && riid == IID_IZTProps) {
      *ppv = static_cast<IZTProps*>(this);
      // Several bases bring an AddRef, so the cast names one of them; the caller owns this
      // reference.
      static_cast<IZTDevice*>(this)->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT DeviceGetCount(eZTDeviceType t, int32_t* n) override {
    if (t != eZTDT_Video) return E_NOTIMPL;
    *n = static_cast<int32_t>(m_cls->devices.size());
    return S_OK;
  }
  HRESULT DeviceGetByIndex(eZTDeviceType, int32_t i, BSTR* name, int32_t* busy) override {
    // The sign is tested before the casts to size_t; with two devices, 0 and 1 pass, while -1 and
    // 2 are refused.
    if (i < 0 || i >= static_cast<int32_t>(m_cls->devices.size())) return E_INVALIDARG;
    if (name) *name = SysAllocString(m_cls->devices[static_cast<size_t>(i)].first.c_str());
    if (busy) *busy = m_cls->devices[static_cast<size_t>(i)].second;
    return S_OK;
  }
  HRESULT DeviceSet(eZTDeviceType, int32_t, BSTR p) override {
    // Recorded before the result is chosen, so a call made to fail through deviceSetResult still
    // leaves its trace.
    ++m_cls->deviceSets;
    m_cls->lastParamNull = p == nullptr;
    m_cls->lastParam = p ? p : u"";
    return m_cls->deviceSetResult;
  }
  HRESULT DeviceGet(eZTDeviceType, int32_t*, BSTR*) override { return E_NOTIMPL; }
  HRESULT DeviceShowProps(eZTDeviceType, BSTR, LONG) override { return S_FALSE; }
  HRESULT DeviceOpen(BSTR, BSTR) override {
    ++m_cls->deviceOpens;
    return S_OK;
  }
  HRESULT DeviceClose() override { return S_OK; }
  HRESULT DeviceGetInternal(eZTDeviceType, IUnknown**) override { return E_NOTIMPL; }

  HRESULT LiveDeviceReserved() override { return E_NOTIMPL; }
  HRESULT ReaderFrameGet(int64_t*, IUnknown**, int64_t, BSTR) override { return E_NOTIMPL; }
  // Ids come from the running count, which ReaderRemove never lowers: after two adds and one
  // remove the next id is 3. A failing readerAddResult leaves both id and count untouched.
  HRESULT ReaderAdd(int64_t* id) override {
    if (FAILED(m_cls->readerAddResult)) return m_cls->readerAddResult;
    *id = ++m_cls->readersAdded;
    return S_OK;
  }
  HRESULT ReaderRemove(int64_t) override {
    ++m_cls->readersRemoved;
    return S_OK;
  }
  HRESULT ProcessAttach(DWORD) override { return S_OK; }
  HRESULT ProcessDetach(DWORD) override {
    ++m_cls->detached;
    return S_OK;
  }

  HRESULT PropsSet(BSTR n, BSTR v) override {
    // Appended, not replaced: setting one name twice leaves two entries in call order.
    m_cls->propsSet.emplace_back(n ? n : u"", v ? v : u"");
    return S_OK;
  }
  // A fixed answer, independent of propsSet, so a test can recognise a value that came from the
  // device.
  HRESULT PropsGet(BSTR, BSTR* v) override {
    *v = SysAllocString(u"from-device");
    return S_OK;
  }
  HRESULT PropsGetCount(BSTR, int32_t* n) override {
    *n = 99;
    return S_OK;
  }
  HRESULT PropsGetByIndex(BSTR, int32_t, BSTR*, BSTR*, LONG*) override { return E_NOTIMPL; }
  HRESULT PropsRemove(BSTR) override { return S_OK; }
  HRESULT PropsInfoGet(BSTR, eKInfoType, BSTR*) override { return E_NOTIMPL; }
  HRESULT PropsOptionGetCount(BSTR, int32_t*) override { return E_NOTIMPL; }
  HRESULT PropsOptionGetByIndex(BSTR, int32_t, BSTR*, BSTR*) override { return E_NOTIMPL; }
  HRESULT PropsOptionSetByIndex(BSTR, int32_t) override { return E_NOTIMPL; }
  HRESULT PropsOptionGet(BSTR, int32_t*, BSTR*, BSTR*) override { return E_NOTIMPL; }

 private:
  FakeDeviceClass* m_cls;
};

class FakeDeviceFactory : public ComObjectRoot, public IClassFactory {
 public:
  using Interfaces = InterfaceMap<IClassFactory>;
  explicit FakeDeviceFactory(FakeDeviceClass* cls) : m_cls(cls) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Tested before anything is built, so a refused creation leaves created unchanged.
    if (m_cls->failCreate) return E_ACCESSDENIED;
    ComObject<FakeDevice>* p = nullptr;
    const HRESULT hr = ComObject<FakeDevice>::CreateInstance(&p, m_cls);
    if (FAILED(hr)) return hr;
    // This reference keeps the device alive through the query. If the query fails, the Release
    // below destroys it: created stays raised and alive drops back.
    p->AddRef();
    const HRESULT qi = p->QueryInterface(riid, ppv);
    p->Release();
    return qi;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  FakeDeviceClass* m_cls;
};

// Registers each class under its identifier for the life of the object.
class FakeDeviceRegistrations {
 public:
  void Add(const CLSID& clsid, FakeDeviceClass* cls) {
    ComObject<FakeDeviceFactory>* f = nullptr;
    ComObject<FakeDeviceFactory>::CreateInstance(&f, cls);
    f->AddRef();
    DWORD cookie = 0;
    CoRegisterClassObject(clsid, static_cast<IClassFactory*>(f), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    // The registration keeps its own reference, so the factory lives on until its cookie is
    // revoked.
    f->Release();
    m_cookies.push_back(cookie);
  }
  ~FakeDeviceRegistrations() {
    for (DWORD c : m_cookies) CoRevokeClassObject(c);
  }

 private:
  std::vector<DWORD> m_cookies;
};
