/*
 * Answers property calls by offering each one to a device and using the object's own store only
 * when no device interface is found. Forward makes that choice; once a device has been called, its
 * result is final, errors included, and the store is not consulted. Calls on values and nodes ask
 * for IKDeviceProps before IZTProps, while calls on infos and options ask for IZTProps alone. Both
 * the device and the set hook are reached through T, bound at compile time.
 */
#pragma once
// IKPropsImpl<T>: IZTProps (and IKDeviceProps, the same table) over an
// object's property store. T may define
//   HRESULT PropsSetHook(const OLECHAR* name, BSTR value)  (runs under the write lock)
//   HRESULT QueryDeviceInterface(REFIID riid, void** ppv)  (the live source's device)
// The live source's calls go first to the device's IKDeviceProps or IZTProps.
#include "live/props_object.h"
#include "platform/com/object_base.h"

// T has to derive from IKPropsImpl<T>, since the hooks are reached by static_cast. A method of T
// with a hook's name and arguments hides the default below without being virtual. The IUnknown
// methods are not implemented here.
template <class T>
class IKPropsImpl : public IKDeviceProps {
 public:
  // When a device takes the call, neither the store nor the set hook sees the new value. The hook
  // runs only on the local road.
  HRESULT PropsSet(BSTR _bsPropName, BSTR _bsPropValue) override {
    HRESULT hr;
    if (Forward(true, &hr, [&](IZTProps* d) { return d->PropsSet(_bsPropName, _bsPropValue); })) return hr;
    return HResultBarrier([&] {
      return m_props.Set(_bsPropName, _bsPropValue,
                         [this](const OLECHAR* n, BSTR v) { return static_cast<T*>(this)->PropsSetHook(n, v); });
    });
  }
  HRESULT PropsGet(BSTR _bsPropName, BSTR* _pbsPropValue) override {
    HRESULT hr;
    if (Forward(true, &hr, [&](IZTProps* d) { return d->PropsGet(_bsPropName, _pbsPropValue); })) return hr;
    return m_props.Get(_bsPropName, _pbsPropValue);
  }
  HRESULT PropsGetCount(BSTR _bsNodeName, int32_t* _pnCount) override {
    // Tested before the device is asked, so a device is never called with a null count.
    if (!_pnCount) return E_POINTER;
    HRESULT hr;
    if (Forward(true, &hr, [&](IZTProps* d) { return d->PropsGetCount(_bsNodeName, _pnCount); })) return hr;
    return m_props.GetCount(_bsNodeName, _pnCount);
  }
  HRESULT PropsGetByIndex(BSTR _bsNodeName, int32_t _nIndex, BSTR* _pbsPropName, BSTR* _pbsPropValue,
                          LONG* _pbNode) override {
    HRESULT hr;
    if (Forward(true, &hr, [&](IZTProps* d) {
          return d->PropsGetByIndex(_bsNodeName, _nIndex, _pbsPropName, _pbsPropValue, _pbNode);
        }))
      return hr;
    return m_props.GetByIndex(_bsNodeName, _nIndex, _pbsPropName, _pbsPropValue, _pbNode);
  }
  HRESULT PropsRemove(BSTR _bsPropName) override {
    // Unlike PropsSet and PropsGet, where an empty name stands for the whole tree, removal needs a
    // name, and the device is not asked without one.
    if (!_bsPropName || !*_bsPropName) return E_INVALIDARG;
    HRESULT hr;
    if (Forward(true, &hr, [&](IZTProps* d) { return d->PropsRemove(_bsPropName); })) return hr;
    return m_props.Remove(_bsPropName);
  }
  HRESULT PropsInfoGet(BSTR _bsPropName, eKInfoType _eType, BSTR* _pbsInfo) override {
    if (!_bsPropName || !*_bsPropName) return E_INVALIDARG;
    HRESULT hr;
    if (Forward(false, &hr, [&](IZTProps* d) { return d->PropsInfoGet(_bsPropName, _eType, _pbsInfo); })) return hr;
    return m_props.InfoGet(_bsPropName, _eType, _pbsInfo);
  }
  HRESULT PropsOptionGetCount(BSTR _bsPropName, int32_t* _pnOptionCount) override {
    if (!_pnOptionCount) return E_POINTER;
    HRESULT hr;
    if (Forward(false, &hr, [&](IZTProps* d) { return d->PropsOptionGetCount(_bsPropName, _pnOptionCount); }))
      return hr;
    return m_props.OptionGetCount(_bsPropName, _pnOptionCount);
  }
  HRESULT PropsOptionGetByIndex(BSTR _bsPropName, int32_t _nOptionIdx, BSTR* _pbsOptionValue, BSTR* _pbsHelp) override {
    HRESULT hr;
    if (Forward(false, &hr, [&](IZTProps* d) {
          return d->PropsOptionGetByIndex(_bsPropName, _nOptionIdx, _pbsOptionValue, _pbsHelp);
        }))
      return hr;
    return m_props.OptionGetByIndex(_bsPropName, _nOptionIdx, _pbsOptionValue, _pbsHelp);
  }
  HRESULT PropsOptionSetByIndex(BSTR _bsPropName, int32_t _nOptionInx) override {
    HRESULT hr;
    if (Forward(false, &hr, [&](IZTProps* d) { return d->PropsOptionSetByIndex(_bsPropName, _nOptionInx); })) return hr;
    ScopedBstr option;
    hr = m_props.OptionAt(_bsPropName, _nOptionInx, option.Put());
    if (FAILED(hr)) return hr;
    // Going through PropsSet gives the chosen option the same treatment as a value set by name:
    // the device offer, then the store with its hook. With the options "a|b|c", index 1 sets "b";
    // an index outside the list has already returned and changes nothing.
    return PropsSet(_bsPropName, option.Get());
  }
  HRESULT PropsOptionGet(BSTR _bsPropName, int32_t* _pnOptionIdx, BSTR* _pbsOptionValue, BSTR* _pbsHelp) override {
    // Preset before any road is taken, so that an early failure reads as "no option" and not as
    // index 0.
    if (_pnOptionIdx) *_pnOptionIdx = -1;
    HRESULT hr;
    if (Forward(false, &hr,
                [&](IZTProps* d) { return d->PropsOptionGet(_bsPropName, _pnOptionIdx, _pbsOptionValue, _pbsHelp); }))
      return hr;
    return m_props.OptionGet(_bsPropName, _pnOptionIdx, _pbsHelp);
  }

  // Default hooks: no set hook, no device.
  HRESULT PropsSetHook(const OLECHAR*, BSTR) { return S_OK; }
  // Clearing *ppv matters because callers such as Forward test the pointer as well as the result.
  HRESULT QueryDeviceInterface(REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }

  // Direct access to the local store; no device is asked on this road.
  PropsObjectStore& Props() { return m_props; }
  XMLParse::XMLNodePtr PropsRoot() { return m_props.Root(); }

 protected:
  IKPropsImpl() = default;
  // Protected and not virtual: an object cannot be deleted through this base and ends by its own
  // reference count.
  ~IKPropsImpl() = default;

 private:
  // Offers the call to the device (IKDeviceProps first when asked, then IZTProps).
  template <class F>
  bool Forward(bool deviceProps, HRESULT* hr, F&& call) {
    // False means that no device was found and *hr was not written, so the caller must go on with
    // its store. True means that *hr holds the device's answer.
    T* self = static_cast<T*>(this);
    IZTProps* device = nullptr;
    if (!(deviceProps && SUCCEEDED(self->QueryDeviceInterface(IID_IKDeviceProps, reinterpret_cast<void**>(&device))) &&
          device)) {
      // Reset so that nothing left by the first query can pass for the result of the second.
      device = nullptr;
      if (FAILED(self->QueryDeviceInterface(IID_IZTProps, reinterpret_cast<void**>(&device))) || !device) return false;
    }
    *hr = HResultBarrier([&] { return call(device); });
    // Returns the reference gained by the query; it is held until the call is over.
    device->Release();
    return true;
  }

  PropsObjectStore m_props;
};
