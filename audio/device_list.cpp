/*
 * Fills two device lists and resolves names in them. The DirectSound enumeration calls
 * AddDirectSoundDevice, which appends one property node per device, and FindAudioRendererGuid
 * builds such a list for a single lookup. Core Audio endpoints go through AddEndpoints, which asks
 * EndpointFriendlyName for a name, makes it unique against the map and stores the endpoint there.
 * The map holds its own reference to an endpoint, so the enumeration code releases what it was
 * given in any case. COM must be initialized on the calling thread for the Core Audio part.
 */
#include "audio/device_list.h"

#include <new>

#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "device_stand_ins/audio/audio_backend.h"
#include "device_stand_ins/audio/direct_sound_enum.h"
#include "platform/com/class_table.h"
#include "platform/com/propvariant.h"

namespace {

std::u16string Text(const OLECHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// Called by DirectSoundEnumerateW once per device; returning FALSE ends the enumeration. The
// primary driver comes with a null guid, so its node has no "guid" attribute and a later lookup of
// its name yields GUID_NULL.
BOOL AddDirectSoundDevice(GUID* guid, LPCWSTR description, LPCWSTR module, void* context) {
  auto* node = static_cast<XMLParse::XMLNodeImpl*>(context);
  XMLParse::XMLNodePtr child = XMLParse::AddChildNode(node, XMLParse::TokenOf(u"device"), nullptr, -1);
  if (!child) return FALSE;
  XMLParse::PropsSetString(child, u"name", description ? description : u"");
  XMLParse::PropsSetString(child, u"module", module ? module : u"");
  if (guid) XMLParse::PropsSetGuid(child, u"guid", *guid);
  return TRUE;
}

// The endpoint's name, numbered while the map has it; empty when no free
// number is found.
std::u16string UniqueName(const AudioDeviceMap& map, const std::u16string& name) {
  if (!map.Find(name.c_str())) return name;
  // A second "Speakers" becomes "Speakers (2)" and a third "Speakers (3)", because each candidate
  // is tested against what the map already holds.
  for (int32_t k = 2; k < 2 + kMaxNumberedNames; ++k) {
    std::u16string candidate = name + u" (";
    for (char c : std::to_string(k)) candidate.push_back(char16_t(c));
    candidate += u")";
    if (!map.Find(candidate.c_str())) return candidate;
  }
  return std::u16string();
}

HRESULT AddEndpoints(int32_t m, AudioDeviceMap& map) {
  IMMDeviceEnumerator* e = nullptr;
  HRESULT hr = CreateDeviceEnumerator(&e);
  if (FAILED(hr)) return hr;
  IMMDeviceCollection* list = nullptr;
  hr = e->EnumAudioEndpoints(m == 1 ? eCapture : eRender, DEVICE_STATE_ACTIVE | DEVICE_STATE_UNPLUGGED, &list);
  if (FAILED(hr)) {
    e->Release();
    return hr;
  }
  // The default goes in ahead of the named endpoints of this pass. Mode 16 adds nothing but this
  // entry, and capture (mode 1) has none. A missing default is no failure.
  if (m != 1) {
    IMMDevice* def = nullptr;
    if (SUCCEEDED(e->GetDefaultAudioEndpoint(eRender, eMultimedia, &def)) && def) {
      map.Add(m == 0 ? kDefaultAudioDeviceName : kDefaultLoopbackName, def);
      def->Release();
    }
  }
  e->Release();
  hr = S_OK;
  if (m != 16) {
    UINT n = 0;
    list->GetCount(&n);
    for (UINT i = 0; i < n && SUCCEEDED(hr); ++i) {
      IMMDevice* d = nullptr;
      if (FAILED(list->Item(i, &d)) || !d) continue;
      ScopedBstr name;
      hr = EndpointFriendlyName(name.Put(), m, d, nullptr);
      if (SUCCEEDED(hr) && SysStringLen(name.Get()) > 0) {
        // Caught here so that the releases of the device and the collection below still run.
        try {
          const std::u16string unique = UniqueName(map, Text(name.Get()));
          if (!unique.empty()) map.Add(unique, d);
        } catch (const std::bad_alloc&) {
          hr = E_OUTOFMEMORY;
        }
      }
      name.Reset();
      d->Release();
    }
  }
  list->Release();
  if (FAILED(hr)) return hr;
  return map.Count() ? S_OK : S_FALSE;
}

}  // namespace

bool AudioDeviceMap::Add(const std::u16string& name, IMMDevice* device) {
  if (!device || Find(name.c_str())) return false;
  // The entry is stored before the reference is taken: if the vector cannot grow, the exception
  // leaves no reference behind.
  m_entries.emplace_back(name, device);
  device->AddRef();
  return true;
}

IMMDevice* AudioDeviceMap::Find(const OLECHAR* name) const {
  const std::u16string n = Text(name);
  for (const auto& e : m_entries)
    if (e.first == n) return e.second;
  return nullptr;
}

void AudioDeviceMap::Clear() {
  for (auto& e : m_entries) e.second->Release();
  m_entries.clear();
}

HRESULT CreateDeviceEnumerator(IMMDeviceEnumerator** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  RegisterAudioEndpointClass();
  return CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                          reinterpret_cast<void**>(out));
}

HRESULT EnumDirectSoundDevices(XMLParse::XMLNodeImpl* node) {
  if (!node) return E_POINTER;
  const HRESULT hr = DirectSoundEnumerateW(AddDirectSoundDevice, node);
  if (FAILED(hr)) return hr;
  return XMLParse::NodeCountChildren(node) > 0 ? S_OK : S_FALSE;
}

HRESULT EnumAudioOutputDevices(int32_t m, AudioDeviceMap& map) {
  if (m != 0 && m != 1 && m != 2 && m != 16 && m != 3 && m != 17) return E_INVALIDARG;
  // The combined modes run two passes into the same map: 3 is capture (1) then loopback (2), 17 is
  // capture then the default loopback (16). If the second pass fails, the capture entries stay in
  // the map.
  if (m == 3 || m == 17) {
    const HRESULT hr = AddEndpoints(1, map);
    if (FAILED(hr)) return hr;
    m = m == 3 ? 2 : 16;
  }
  return AddEndpoints(m, map);
}

HRESULT GetDefaultEndpoint(bool capture, IMMDevice** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IMMDeviceEnumerator* e = nullptr;
  HRESULT hr = CreateDeviceEnumerator(&e);
  if (FAILED(hr)) return hr;
  hr = e->GetDefaultAudioEndpoint(capture ? eCapture : eRender, eMultimedia, out);
  e->Release();
  return hr;
}

HRESULT EndpointFriendlyName(BSTR* out, int32_t mode, IMMDevice* endpoint, BSTR* plain) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (plain) *plain = nullptr;
  IMMDevice* held = nullptr;
  if (!endpoint && SUCCEEDED(GetDefaultEndpoint(mode == 1, &held))) endpoint = held;
  std::u16string name;
  if (endpoint) {
    IPropertyStore* store = nullptr;
    if (SUCCEEDED(endpoint->OpenPropertyStore(STGM_READ, &store)) && store) {
      PROPVARIANT v;
      PropVariantInit(&v);
      if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &v))) {
        if (v.vt == VT_LPWSTR) name = Text(v.pwszVal);
        if (v.vt == VT_BSTR) name = Text(v.bstrVal);
      }
      PropVariantClear(&v);
      store->Release();
    }
  }
  if (held) held->Release();
  // The plain name is allocated before the suffix goes on. Only a failed allocation is an error
  // from here on, and then the caller gets neither string.
  if (plain && !(*plain = SysAllocStringLen(name.c_str(), UINT(name.size())))) return E_OUTOFMEMORY;
  if (mode == 2) name += kLoopbackSuffix;
  *out = SysAllocStringLen(name.c_str(), UINT(name.size()));
  if (!*out) {
    if (plain) {
      SysFreeString(*plain);
      *plain = nullptr;
    }
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

GUID FindAudioRendererGuid(const OLECHAR* name) {
  if (!name) return GUID_NULL;
  XMLParse::XMLNodePtr list;
  if (FAILED(XMLParse::CreatePropsNode(&list, u"audio", nullptr, nullptr)) || !list) return GUID_NULL;
  // S_FALSE, an empty list, ends here as well. D3DSoundOut takes the GUID_NULL result as the
  // default device.
  if (EnumDirectSoundDevices(list) != S_OK) return GUID_NULL;
  int32_t position = -1;
  XMLParse::XMLNodePtr device = XMLParse::FindChildByAttrValue(list, u"name", name, &position, false);
  GUID g = GUID_NULL;
  if (device) XMLParse::PropsReadValue(device, u"guid", [&](PropValue& v) { PropValueAsGuid(v, &g); });
  return g;
}
