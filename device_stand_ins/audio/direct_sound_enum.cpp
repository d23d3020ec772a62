/*
 * Derives a GUID from an endpoint's identifier text and reports the active render endpoints to a
 * callback under those GUIDs. The GUID is computed from the text alone and stored nowhere, so
 * whoever gets one back has to hash the identifiers again to find its endpoint.
 */
#include "device_stand_ins/audio/direct_sound_enum.h"

#include "device_stand_ins/audio/audio_backend.h"
#include "platform/com/class_table.h"
#include "platform/com/propvariant.h"
#include "platform/com/task_memory.h"

GUID DirectSoundGuidFromEndpointId(LPCWSTR id) {
  // Two FNV-1a hashes with different seeds over the UTF-16 units, marked
  // as a name-based GUID (version 5, RFC 4122 variant).
  uint64_t a = 0xCBF29CE484222325ull, b = 0x84222325CBF29CE4ull;
  for (const WCHAR* p = id; p && *p; ++p) {
    a = (a ^ *p) * 0x100000001B3ull;
    b = (b ^ (*p + 0x9E37u)) * 0x100000001B3ull;
  }
  GUID g;
  g.Data1 = uint32_t(a >> 32);
  g.Data2 = uint16_t(a >> 16);
  // The low 12 bits of the hash are kept and the top four replaced by the version: 0xABC becomes
  // 0x5ABC.
  g.Data3 = uint16_t((a & 0x0FFF) | 0x5000);
  for (int i = 0; i < 8; ++i) g.Data4[i] = uint8_t(b >> (56 - 8 * i));
  g.Data4[0] = uint8_t((g.Data4[0] & 0x3F) | 0x80);
  return g;
}

HRESULT DirectSoundEnumerateW(LPDSENUMCALLBACKW callback, void* context) {
  if (!callback) return E_INVALIDARG;
  RegisterAudioEndpointClass();
  IMMDeviceEnumerator* e = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(&e));
  if (FAILED(hr)) return hr;
  IMMDeviceCollection* list = nullptr;
  hr = e->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &list);
  e->Release();
  if (FAILED(hr)) return hr;
  UINT n = 0;
  list->GetCount(&n);
  // The primary driver exists only when some output device does.
  if (n == 0 || !callback(nullptr, u"Primary Sound Driver", u"", context)) {
    list->Release();
    return S_OK;
  }
  for (UINT i = 0; i < n; ++i) {
    IMMDevice* d = nullptr;
    if (FAILED(list->Item(i, &d))) continue;
    LPWSTR id = nullptr;
    PROPVARIANT name;
    PropVariantInit(&name);
    IPropertyStore* store = nullptr;
    // A name that cannot be read does not hide the device: the callback then gets an empty
    // description.
    if (SUCCEEDED(d->OpenPropertyStore(STGM_READ, &store))) {
      store->GetValue(PKEY_Device_FriendlyName, &name);
      store->Release();
    }
    bool more = true;
    // Without an identifier there is no GUID to report, so the endpoint is passed over.
    if (SUCCEEDED(d->GetId(&id))) {
      GUID g = DirectSoundGuidFromEndpointId(id);
      const WCHAR* text = name.vt == VT_LPWSTR ? name.pwszVal : name.vt == VT_BSTR ? name.bstrVal : nullptr;
      more = callback(&g, text ? text : u"", u"", context) != FALSE;
    }
    CoTaskMemFree(id);
    // Cleared only after the callback, since the description passed to it points into this value.
    PropVariantClear(&name);
    d->Release();
    if (!more) break;
  }
  list->Release();
  return S_OK;
}
