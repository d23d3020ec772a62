#include "live/live_source.h"

#include "audio/device_list.h"
#include "core/props/props_registry.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "core/text/string_list.h"
#include "core/media/core_module_client.h"
#include "live/device_sharing.h"
#include "live/plugin_loader.h"
#include "platform/com/class_table.h"
#include "platform/com/var_bstr_cmp.h"
#include <unistd.h>
#include "platform/registry/registry.h"
#include "platform/text/case_fold.h"
#include "platform/text/integer_parse.h"
#include "platform/text/wide_string.h"
#include "platform/threads/event.h"
#include "platform/threads/scoped_handle.h"
#include "platform/threads/waitable_timer.h"

using namespace XMLParse;

namespace {

constexpr HRESULT kInvalidIndex = HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
constexpr HRESULT kEmpty = HRESULT_FROM_WIN32(ERROR_EMPTY);

struct BuiltInPlugin {
  CLSID clsid;
  const OLECHAR* module;
};
constexpr BuiltInPlugin kBuiltInPlugins[] = {
    {{0x604BE365, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}}, u"ZTDevice_I.dll"},
    {{0x604BE376, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}}, u"ZTDevice_I.dll"},
    {{0x604BE36A, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}}, u"ZTDevice_I.dll"},
    {{0xC631082E, 0xDBE4, 0x48E0, {0xAA, 0x89, 0x67, 0x2C, 0x5B, 0x10, 0xCC, 0xDE}}, u"ZTDevice_SL2.dll"},
    {{0xE674F74E, 0x5F25, 0x4DA0, {0x8F, 0x72, 0xEB, 0x62, 0xC1, 0xB3, 0x9B, 0x2E}}, u"ZTDevice_DC2.dll"},
    {{0xFDB76080, 0xE089, 0x41D5, {0x9C, 0x04, 0x54, 0x5B, 0x9E, 0x07, 0x99, 0x2F}}, u"ZTDeviceBF.dll"},
    {{0xB8E10465, 0xDDD9, 0x42EC, {0x9F, 0x3A, 0x8B, 0x5D, 0x29, 0x54, 0xF4, 0x8F}}, u"ZTDeviceSCR.dll"},
};
constexpr CLSID kDirectShowClass = {0x03AC4D14, 0x7C4C, 0x410C, {0x84, 0x29, 0xFC, 0x58, 0xBD, 0xB5, 0x4F, 0xFE}};
constexpr const OLECHAR* kVendorWords[] = {u"Korrinet", u"Merrow444", u"Tessaly"};

bool ContainsNoCase(const std::u16string& text, const OLECHAR* word) {
  const std::u16string t = LowerCopy(text);
  const std::u16string w = LowerCopy(word);
  return t.find(w) != std::u16string::npos;
}

int64_t DirectShowSupported(XMLNodeImpl* root) {
  bool found = false;
  ScopedBstr text;
  PropsGetText(root, text.Put(), u"directshow.supported", nullptr, &found);
  return found && text ? ParseInt64(text.Get()) : 1;
}

// Passes every attribute of the node to the device: IKDeviceProps or IZTProps, else IKAttributes.
void ApplyPropsToDevice(CoXMLNode* node, IUnknown* device) {
  if (!node || !device) return;
  IZTProps* props = nullptr;
  if (FAILED(device->QueryInterface(IID_IKDeviceProps, reinterpret_cast<void**>(&props))) || !props) {
    props = nullptr;
    device->QueryInterface(IID_IZTProps, reinterpret_cast<void**>(&props));
  }
  IKAttributes* attributes = nullptr;
  device->QueryInterface(IID_IKAttributes, reinterpret_cast<void**>(&attributes));
  if (props || attributes) {
    LONG count = 0;
    node->AttributesGetCount(&count);
    for (LONG i = 0; i < count; ++i) {
      ScopedBstr name;
      ScopedBstr value;
      if (SUCCEEDED(node->AttributesGetByIndex(i, name.Put(), value.Put())) && name) {
        if (props) {
          props->PropsSet(name.Get(), value.Get());
        } else {
          attributes->AttributesSet(name.Get(), value.Get());
        }
      }
    }
  }
  if (props) props->Release();
  if (attributes) attributes->Release();
}

}  // namespace

CCoZTLive::CCoZTLive() {
  XMLNodePtr root = PropsRoot();
  if (!root) ThrowHr(E_OUTOFMEMORY);
  PropsSetInt(root, u"input.buffers", 0);
  PropsSetBool(root, u"device_sharing", true);
  PropsSetStringA(root, u"ext_audio.insert_to_channels", "");
  PropsSetBool(root, u"ext_audio.enabled", true);
  PropsSetBool(root, u"ext_audio.show_all_loopback", false);
  PropsSetBool(root, u"ltc.enabled", false);
  PropsSetBool(root, u"ltc.sync", false);
  PropsSetString(root, u"ltc.audio_device", u"");
  PropsSetString(root, u"scaling_quality", u"auto");
  PropsSetString(root, u"extra_devices.clsids", u"");
  PropsSetStringA(root, u"directshow.supported", "1");
  PropsSetBool(root, u"no_signal.send_for_audio_only", false);
  PropsSetBool(root, u"no_signal.enabled", true);
  PropsSetString(root, u"no_signal.picture", u"");
  PropsSetInt(root, u"no_signal.max_wait_msec", 160);
  PropsSetBool(root, u"direct_show.show_vendor_devices", false);
  ScopedHandle frameEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle waitTimer(CreateWaitableTimerW(nullptr, TRUE, nullptr));
  ScopedHandle failureEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!frameEvent || !waitTimer || !failureEvent) ThrowHr(E_OUTOFMEMORY);
  m_frameEvent = frameEvent.Detach();
  m_waitTimer = waitTimer.Detach();
  m_failureEvent = failureEvent.Detach();
}

CCoZTLive::~CCoZTLive() {
  StopInputThread();
  m_reading.Stop();
  CloseHandle(m_failureEvent);
  CloseHandle(m_waitTimer);
  CloseHandle(m_frameEvent);
  SysFreeString(m_hints);
  if (m_holder.device) m_holder.device->Release();
}

HRESULT CCoZTLive::FinalConstruct() {
  HRESULT hr = CoCreateFreeThreadedMarshaler(GetControllingUnknown(), &m_marshaler);
  if (FAILED(hr)) return hr;
  hr = KAudioInserter::Create(&m_inserter);
  if (FAILED(hr)) return hr;
  XMLNodePtr root = PropsRoot();
  m_events.SetEventsOwner(GetControllingUnknown(), root.get());
  LoadPropsFromRegistry(root, HKEY_CURRENT_USER, u"Software\\Vantrell\\Zentrim\\ZTLive", true, false);
  DiscoverDevicePlugins();
  return S_OK;
}

void CCoZTLive::FinalRelease() {
  DeviceClose();
  if (m_inserter) {
    m_inserter->Release();
    m_inserter = nullptr;
  }
  if (m_marshaler) {
    IUnknown* m = m_marshaler;
    m_marshaler = nullptr;
    m->Release();
  }
}

HRESULT CCoZTLive::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMarshal && m_marshaler) return m_marshaler->QueryInterface(riid, ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT CCoZTLive::QueryDeviceInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  RWLockGuard guard(&m_deviceLock, false);
  if (!m_holder.device) return E_NOINTERFACE;
  return m_holder.device->QueryInterface(riid, ppv);
}

// Discovery: the built-in plug-ins, the extra classes, then the DirectShow class.
void CCoZTLive::DiscoverDevicePlugins() {
  RWLockGuard guard(&m_deviceLock, true);
  m_devices.clear();
  for (const BuiltInPlugin& p : kBuiltInPlugins) AddPluginDevices(p.clsid, p.module);
  XMLNodePtr root = PropsRoot();
  ScopedBstr extra;
  PropsGetText(root, extra.Put(), u"extra_devices.clsids");
  if (extra && *extra.Get()) {
    BstrList tokens;
    if (SUCCEEDED(SplitTokenList(extra.Get(), tokens))) {
      for (size_t i = 0; i < tokens.Count(); ++i) {
        CLSID clsid{};
        if (tokens[i] && CLSIDFromString(tokens[i], &clsid) == S_OK) AddPluginDevices(clsid, nullptr);
      }
    }
  }
  extra.Reset();
  if (DirectShowSupported(root) > 0) AddPluginDevices(kDirectShowClass, u"ZTDevice_I.dll");
}

HRESULT CCoZTLive::AddPluginDevices(const CLSID& clsid, const OLECHAR* module) {
  IZTDevice* device = nullptr;
  std::u16string path;
  HRESULT hr = E_FAIL;
  if (module) hr = LoadPluginObject(0, module, clsid, IID_IZTDevice, reinterpret_cast<void**>(&device), &path);
  const bool fromModule = SUCCEEDED(hr) && device;
  if (!fromModule) {
    device = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IZTDevice, reinterpret_cast<void**>(&device));
  }
  if (SUCCEEDED(hr) && device) {
    AppendPluginDevices(device, clsid, fromModule ? &path : nullptr);
    device->Release();
  }
  return hr;
}

void CCoZTLive::AppendPluginDevices(IZTDevice* device, const CLSID& clsid, const std::u16string* path) {
  int32_t n = 0;
  if (FAILED(device->DeviceGetCount(eZTDT_Video, &n))) n = 0;
  const bool filterVendors = clsid == kDirectShowClass && DirectShowSupported(PropsRoot()) < 2;
  for (int32_t i = 0; i < n; ++i) {
    ScopedBstr name;
    int32_t busy = 0;
    device->DeviceGetByIndex(eZTDT_Video, i, name.Put(), &busy);
    const std::u16string key = name ? std::u16string(name.Get()) : std::u16string();
    name.Reset();
    if (filterVendors) {
      bool vendor = false;
      for (const OLECHAR* w : kVendorWords) vendor = vendor || ContainsNoCase(key, w);
      if (vendor) continue;
    }
    if (FindDevice(key) >= 0) continue;  // the first device of a name wins
    DeviceRecord record;
    record.hasModule = path != nullptr;
    if (path) record.modulePath = *path;
    record.clsid = clsid;
    record.indexInPlugin = i;
    record.busy = busy > 0 ? 1 : 0;
    m_devices.emplace_back(key, record);
  }
}

int32_t CCoZTLive::FindDevice(const std::u16string& name) const {
  const ScopedBstr wanted(SysAllocStringLen(name.data(), static_cast<UINT>(name.size())));
  if (!wanted) ThrowHr(E_OUTOFMEMORY);
  int32_t found = -1;
  for (size_t i = 0; i < m_devices.size() && found < 0; ++i) {
    const ScopedBstr listed(SysAllocStringLen(m_devices[i].first.data(), static_cast<UINT>(m_devices[i].first.size())));
    if (!listed) ThrowHr(E_OUTOFMEMORY);
    if (VarBstrCmp(wanted.Get(), listed.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ) found = static_cast<int32_t>(i);
  }
  return found;
}

HRESULT CCoZTLive::ForwardDevice(IZTDevice** device) {
  *device = nullptr;
  RWLockGuard guard(&m_deviceLock, false);
  if (!m_holder.device) return E_NOINTERFACE;
  return m_holder.device->QueryInterface(IID_IZTDevice, reinterpret_cast<void**>(device));
}

void CCoZTLive::RefreshExtAudioDevices() {
  if (!m_inserter) return;
  XMLNodePtr root = PropsRoot();
  const int32_t mode = PropsGetBool(root, u"ext_audio.show_all_loopback", false) ? 3 : 17;
  CriticalSectionLock lock(m_inserter->DeviceLock());
  m_inserter->m_devices.Clear();
  EnumAudioOutputDevices(mode, m_inserter->m_devices);
}

HRESULT CCoZTLive::DeviceGetCount(eZTDeviceType _eDevType, int32_t* _pnCount) {
  if (!_pnCount) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    if (_eDevType == eZTDT_Video) {
      RWLockGuard guard(&m_deviceLock, false);
      *_pnCount = static_cast<int32_t>(m_devices.size());
      return S_OK;
    }
    if (_eDevType == eZTDT_ExtAudio) {
      RWLockGuard guard(&m_deviceLock, false);
      RefreshExtAudioDevices();
      CriticalSectionLock lock(m_inserter->DeviceLock());
      *_pnCount = static_cast<int32_t>(m_inserter->m_devices.Count()) + 1;
      return S_OK;
    }
    IZTDevice* d = nullptr;
    HRESULT hr = ForwardDevice(&d);
    if (FAILED(hr) || !d) return E_NOINTERFACE;
    hr = d->DeviceGetCount(_eDevType, _pnCount);
    d->Release();
    return hr;
  });
}

HRESULT CCoZTLive::DeviceGetByIndex(eZTDeviceType _eDevType, int32_t _nIndex, BSTR* _pbsName, int32_t* _pbBusy) {
  return HResultBarrier([&]() -> HRESULT {
    if (_eDevType == eZTDT_Video) {
      RWLockGuard guard(&m_deviceLock, false);
      if (_nIndex < 0 || _nIndex >= static_cast<int32_t>(m_devices.size())) return kInvalidIndex;
      const auto& entry = m_devices[static_cast<size_t>(_nIndex)];
      if (_pbsName) {
        *_pbsName = SysAllocString(entry.first.c_str());
        if (!*_pbsName) return E_OUTOFMEMORY;
      }
      if (_pbBusy) *_pbBusy = entry.second.busy;
      return S_OK;
    }
    if (_eDevType == eZTDT_ExtAudio) {
      std::u16string name = u"<No External Audio>";
      if (_nIndex > 0) {
        RWLockGuard guard(&m_deviceLock, false);
        // An empty map is filled in the same list mode as the count, so indexes agree.
        bool empty;
        {
          CriticalSectionLock lock(m_inserter->DeviceLock());
          empty = m_inserter->m_devices.Count() == 0;
        }
        if (empty) RefreshExtAudioDevices();
        CriticalSectionLock lock(m_inserter->DeviceLock());
        if (static_cast<size_t>(_nIndex - 1) >= m_inserter->m_devices.Count()) return kInvalidIndex;
        name = m_inserter->m_devices.NameAt(static_cast<size_t>(_nIndex - 1));
      }
      if (_pbsName) {
        *_pbsName = SysAllocString(name.c_str());
        if (!*_pbsName) return E_OUTOFMEMORY;
      }
      return S_OK;
    }
    IZTDevice* d = nullptr;
    HRESULT hr = ForwardDevice(&d);
    if (FAILED(hr) || !d) return E_NOINTERFACE;
    hr = d->DeviceGetByIndex(_eDevType, _nIndex, _pbsName, _pbBusy);
    d->Release();
    return hr;
  });
}

HRESULT CCoZTLive::OpenSharedDevice(const CLSID& clsid, const OLECHAR* name, bool sharing, bool* running,
                                    const DeviceRecord* record) {
  if (!running) return E_POINTER;
  *running = false;
  if (clsid == CLSID{}) return E_INVALIDARG;
  HostManifestActivation manifest;
  CloseDeviceObject();
  if (name) {
    const std::u16string item = DeviceItemName(name);
    IUnknown* found = nullptr;
    if (SUCCEEDED(FindRunningObject(item.c_str(), &found)) && found) {
      if (FAILED(found->QueryInterface(IID_IKLiveDevice, reinterpret_cast<void**>(&m_holder.device))))
        m_holder.device = nullptr;
      found->Release();
      // Already running only when the found object is the one used: a fresh
      // device must still get the host's property string.
      if (m_holder.device) {
        m_holder.device->ProcessAttach(GetCurrentProcessId());
        *running = true;
      }
    }
    if (!m_holder.device) {
      const bool module = record && record->hasModule && !record->modulePath.empty();
      HRESULT hr;
      if (sharing) {
        hr = LaunchDeviceServer(clsid, &m_holder.device, nullptr, item.c_str(),
                                module ? record->modulePath.c_str() : nullptr);
      } else if (module) {
        hr = LoadPluginObject(1, record->modulePath.c_str(), clsid, IID_IKLiveDevice,
                              reinterpret_cast<void**>(&m_holder.device), nullptr);
      } else {
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IKLiveDevice, reinterpret_cast<void**>(&m_holder.device));
      }
      if (FAILED(hr)) {
        if (m_holder.device) m_holder.device->Release();
        m_holder.device = nullptr;
        return hr;
      }
    }
  }
  if (!m_holder.device) {
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IKLiveDevice, reinterpret_cast<void**>(&m_holder.device));
    if (FAILED(hr)) {
      m_holder.device = nullptr;
      return hr;
    }
  }
  m_holder.clsid = clsid;
  m_holder.name = name ? name : u"";
  return S_OK;
}

void CCoZTLive::CloseDeviceObject() {
  RWLockGuard guard(&m_deviceLock, true);
  m_reading.Stop();
  if (IKLiveDevice* d = m_holder.device) {
    if (m_holder.readerId != 0) d->ReaderRemove(m_holder.readerId);
    d->ProcessDetach(GetCurrentProcessId());
    m_holder.device = nullptr;
    d->Release();
  }
  m_holder.clsid = CLSID{};
  m_holder.readerId = 0;
  m_holder.index = -1;
  m_holder.name.clear();
}

HRESULT CCoZTLive::DeviceSet(eZTDeviceType _eDevType, int32_t _nIndex, BSTR _bsParam) {
  return HResultBarrier([&]() -> HRESULT {
    RWLockGuard guard(&m_deviceLock, true);
    if (_eDevType == eZTDT_ExtAudio) {
      if (_nIndex <= 0) {
        m_inserter->Stop(true);
        return S_OK;
      }
      std::u16string name;
      {
        CriticalSectionLock lock(m_inserter->DeviceLock());
        if (static_cast<size_t>(_nIndex - 1) >= m_inserter->m_devices.Count()) return kInvalidIndex;
        name = m_inserter->m_devices.NameAt(static_cast<size_t>(_nIndex - 1));
      }
      XMLNodePtr root = PropsRoot();
      const HRESULT hr = m_inserter->Start(name.c_str(), nullptr, root);
      return FAILED(hr) ? hr : S_OK;
    }
    if (_eDevType == eZTDT_Video) {
      if (_nIndex == m_holder.index) {
        XMLNodePtr props;
        HRESULT hr = CreatePropsNode(&props, u"props", nullptr, nullptr);
        if (FAILED(hr)) return hr;
        if (_bsParam && *_bsParam) {
          ParsePropsString(props, _bsParam, nullptr, false, 1, false);
          ApplyPropsToDevice(props, m_holder.device);
        }
        return S_FALSE;
      }
      if (_nIndex < 0 || _nIndex >= static_cast<int32_t>(m_devices.size())) return kInvalidIndex;
      const std::u16string name = m_devices[static_cast<size_t>(_nIndex)].first;
      const DeviceRecord record = m_devices[static_cast<size_t>(_nIndex)].second;
      const bool sharing = PropsGetBool(PropsRoot(), u"device_sharing", false);
      bool running = false;
      HRESULT hr = OpenSharedDevice(record.clsid, name.c_str(), sharing, &running, &record);
      if (FAILED(hr)) return hr;
      m_holder.readerPending = false;
      IZTDevice* d = nullptr;
      if (SUCCEEDED(m_holder.device->QueryInterface(IID_IZTDevice, reinterpret_cast<void**>(&d))) && d) {
        hr = d->DeviceSet(eZTDT_Video, record.indexInPlugin, running ? nullptr : _bsParam);
        d->Release();
        if (FAILED(hr)) {
          // No half-open device: the new object goes again.
          CloseDeviceObject();
          return hr;
        }
      }
      int64_t id = 0;
      hr = m_holder.device->ReaderAdd(&id);
      if (hr == kEmpty) {
        m_holder.readerPending = true;
      } else if (SUCCEEDED(hr)) {
        m_holder.readerId = id;
      }
      m_holder.index = _nIndex;
      return S_OK;
    }
    if (!m_holder.device) return E_NOINTERFACE;
    IZTDevice* d = nullptr;
    if (FAILED(m_holder.device->QueryInterface(IID_IZTDevice, reinterpret_cast<void**>(&d))) || !d)
      return E_NOINTERFACE;
    HRESULT hr = d->DeviceSet(_eDevType, _nIndex, _bsParam);
    d->Release();
    if (FAILED(hr)) return hr;
    if (m_holder.readerPending && _eDevType == eZTDT_Audio) {
      int64_t id = 0;
      const HRESULT added = m_holder.device->ReaderAdd(&id);
      if (SUCCEEDED(added)) {
        m_holder.readerId = id;
        m_holder.readerPending = false;
      }
      return added;
    }
    return hr;
  });
}

HRESULT CCoZTLive::DeviceGet(eZTDeviceType _eDevType, int32_t* _pnIndex, BSTR* _pbsName) {
  return HResultBarrier([&]() -> HRESULT {
    if (_eDevType == eZTDT_Video) {
      RWLockGuard guard(&m_deviceLock, false);
      if (m_holder.index < 0) return kEmpty;
      if (_pnIndex) *_pnIndex = m_holder.index;
      if (_pbsName) {
        *_pbsName = SysAllocString(m_holder.name.c_str());
        if (!*_pbsName) return E_OUTOFMEMORY;
      }
      return S_OK;
    }
    if (_eDevType == eZTDT_ExtAudio) {
      RWLockGuard guard(&m_deviceLock, false);
      CriticalSectionLock lock(m_inserter->DeviceLock());
      const OLECHAR* open = m_inserter->DeviceName();
      int32_t index = 0;
      if (open) {
        for (size_t i = 0; i < m_inserter->m_devices.Count(); ++i) {
          if (m_inserter->m_devices.NameAt(i) == open) {
            index = static_cast<int32_t>(i) + 1;
            break;
          }
        }
      }
      if (_pnIndex) *_pnIndex = index;
      if (_pbsName && open) *_pbsName = SysAllocString(open);
      return S_OK;
    }
    IZTDevice* d = nullptr;
    HRESULT hr = ForwardDevice(&d);
    if (FAILED(hr) || !d) return E_NOINTERFACE;
    hr = d->DeviceGet(_eDevType, _pnIndex, _pbsName);
    d->Release();
    return hr;
  });
}

HRESULT CCoZTLive::DeviceShowProps(eZTDeviceType _eDevType, BSTR _bsPropsType, LONG _lWndHandle) {
  {
    RWLockGuard guard(&m_deviceLock, false);
    if (!m_holder.device) return kEmpty;
  }
  IZTDevice* d = nullptr;
  HRESULT hr = ForwardDevice(&d);
  if (FAILED(hr) || !d) return E_NOINTERFACE;
  hr = d->DeviceShowProps(_eDevType, _bsPropsType, _lWndHandle);
  d->Release();
  return hr;
}

HRESULT CCoZTLive::DeviceGetInternal(eZTDeviceType _eDevType, IUnknown** _ppObject) {
  {
    RWLockGuard guard(&m_deviceLock, false);
    if (!m_holder.device) return kEmpty;
  }
  IZTDevice* d = nullptr;
  HRESULT hr = ForwardDevice(&d);
  if (FAILED(hr) || !d) return E_NOINTERFACE;
  hr = d->DeviceGetInternal(_eDevType, _ppObject);
  d->Release();
  return hr;
}

HRESULT CCoZTLive::DeviceOpen(BSTR _bsDeviceConfig, BSTR _bsPropsList) {
  return HResultBarrier([&]() -> HRESULT {
    RWLockGuard guard(&m_deviceLock, true);
    XMLNodePtr config;
    HRESULT hr = CreatePropsNode(&config, u"config", nullptr, nullptr);
    if (FAILED(hr)) return hr;
    if (_bsDeviceConfig && *_bsDeviceConfig) {
      ParsePropsString(config, _bsDeviceConfig, nullptr, false, 1, true);
      bool found = false;
      ScopedBstr wanted;
      PropsGetText(config, wanted.Put(), u"video::name", nullptr, &found);
      const std::u16string name = wanted ? std::u16string(wanted.Get()) : std::u16string();
      wanted.Reset();
      if (name != m_holder.name) {
        const int32_t index = FindDevice(name);
        if (index < 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        hr = DeviceSet(eZTDT_Video, index, _bsPropsList);
        if (FAILED(hr)) return hr;
      }
      bool hasAudio = false;
      ScopedBstr audio;
      PropsGetText(config, audio.Put(), u"ext_audio::name", nullptr, &hasAudio);
      XMLNodePtr root = PropsRoot();
      m_inserter->Start(audio.Get(), nullptr, root);
    }
    if (!m_holder.device) return kEmpty;
    IZTDevice* d = nullptr;
    if (FAILED(m_holder.device->QueryInterface(IID_IZTDevice, reinterpret_cast<void**>(&d))) || !d)
      return E_NOINTERFACE;
    hr = d->DeviceOpen(_bsDeviceConfig, _bsPropsList);
    d->Release();
    return FAILED(hr) ? hr : S_OK;
  });
}

HRESULT CCoZTLive::DeviceClose() {
  m_inputThread.m_bRun.store(0);
  SetEvent(m_frameEvent);
  CloseDeviceObject();
  StopInputThread();
  SetEvent(m_frameEvent);
  if (m_inserter) m_inserter->Stop(false);
  m_ltc.Close();
  CriticalSectionLock lock(m_queueLock);
  m_inputQueue.FrameQueueTidy();
  return S_OK;
}

HRESULT CreateZTLive(IUnknown* outer, REFIID riid, void** ppv) {
  return CreateComInstance<CCoZTLive>(outer, riid, ppv);
}
