#pragma once
// The COM shape of the null back-end's objects: one interface each, a
// reference count, and QueryInterface for that interface and IUnknown.
// The ALSA back-end shares them.
#include <atomic>
#include <cstring>
#include <string>

#include "device_stand_ins/audio/core_audio.h"
#include "platform/com/object_base.h"
#include "platform/com/task_memory.h"
#include "platform/com/unknown.h"

namespace null_audio {

template <class I>
class NullObject : public ComHeapObject<NullObject<I>, I> {};

// An endpoint's property store: its friendly name, nothing else.
class PropertyStore : public NullObject<IPropertyStore> {
 public:
  explicit PropertyStore(std::u16string name) : m_name(std::move(name)) {}
  HRESULT GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
    if (!value) return E_POINTER;
    PropVariantInit(value);
    if (!(key == PKEY_Device_FriendlyName)) return S_OK;
    auto* text = static_cast<LPWSTR>(CoTaskMemAlloc((m_name.size() + 1) * sizeof(WCHAR)));
    if (!text) return E_OUTOFMEMORY;
    std::memcpy(text, m_name.c_str(), (m_name.size() + 1) * sizeof(WCHAR));
    value->vt = VT_LPWSTR;
    value->pwszVal = text;
    return S_OK;
  }

 private:
  std::u16string m_name;
};

}  // namespace null_audio
