#pragma once
// One object's property store behind IZTProps: what the ten methods do with
// the object's own tree. IKPropsImpl (props_impl.h) adds each object's set
// hook and the live source's forwarding to its device.
#include "core/props/props_store.h"
#include "live/props_interfaces.h"

class PropsObjectStore {
 public:
  PropsObjectStore() = default;
  PropsObjectStore(const PropsObjectStore&) = delete;
  PropsObjectStore& operator=(const PropsObjectStore&) = delete;

  PropsStore& Store() { return m_store; }
  XMLParse::XMLNodePtr Root() { return PropsNodeGet(&m_store); }

  // PropsSet without its hook; the store's write lock stays held while hook runs.
  template <class Hook>
  HRESULT Set(const OLECHAR* name, BSTR value, Hook&& hook) {
    RWLockGuard guard(&m_store.m_lock, true);
    const HRESULT hr = SetLocked(name, value);
    if (FAILED(hr)) return hr;
    return hook(name, value);
  }
  HRESULT Get(const OLECHAR* name, BSTR* value);
  HRESULT GetCount(const OLECHAR* node, int32_t* count);
  HRESULT GetByIndex(const OLECHAR* node, int32_t index, BSTR* name, BSTR* value, LONG* isNode);
  HRESULT Remove(const OLECHAR* name);
  HRESULT InfoGet(const OLECHAR* name, eKInfoType type, BSTR* info);
  HRESULT OptionGetCount(const OLECHAR* name, int32_t* count);
  HRESULT OptionGetByIndex(const OLECHAR* name, int32_t index, BSTR* option, BSTR* help);
  // The option's text for the nested PropsSet of PropsOptionSetByIndex.
  HRESULT OptionAt(const OLECHAR* name, int32_t index, BSTR* option);
  HRESULT OptionGet(const OLECHAR* name, int32_t* index, BSTR* help);

 private:
  HRESULT SetLocked(const OLECHAR* name, BSTR value);
  // The node the declared-name list was last built for (identity only).
  const void* m_namesNode = nullptr;
  PropsStore m_store;
};

// The module information answered by PropsGet before the store: true when
// the name is one of "dll-version", "dll-file-version", "dll-path" and
// "dll-date" (any case), with *value a new text.
bool ModuleInfoText(const OLECHAR* name, BSTR* value);
// "Mmm dd yyyy hh:mm:ss" of the module's build.
const char* ModuleBuildDateText();
