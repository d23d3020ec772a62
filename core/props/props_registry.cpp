#include "core/props/props_registry.h"

#include <string>
#include <vector>

#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "core/props/registry_value_text.h"
#include "core/text/replace_in_string.h"
#include "platform/text/wide_string.h"

namespace XMLParse {

namespace {

// Room the loader gives a value name; a longer name ends the loading.
constexpr DWORD kNameRoom = 520;

// Closes the key when it goes.
class KeyHolder {
 public:
  KeyHolder() = default;
  ~KeyHolder() {
    if (m_key) RegCloseKey(m_key);
  }
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;
  HKEY* Put() { return &m_key; }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

void StoreText(HKEY key, const OLECHAR* name, const OLECHAR* text) {
  const RegistryValueData v = RegistryValueFromText(text);
  RegSetValueExW(key, name, 0, v.type, v.bytes.data(), static_cast<DWORD>(v.bytes.size()));
}

std::u16string Prefixed(const OLECHAR* prefix, const OLECHAR* name) {
  std::u16string full = prefix ? prefix : u"";
  if (!full.empty()) full += u'.';
  if (name) full += name;
  return full;
}

// The text of the node's first text child, or null (a BSTR the caller frees).
BSTR NodeTextCopy(XMLNodeImpl* node) {
  BSTR text = nullptr;
  NodeGetText(node, &text, 0);
  return text;
}

// Reads value number index: false when enumeration ends there.
bool ReadValue(HKEY key, DWORD index, std::u16string* name, DWORD* type, std::vector<BYTE>* data) {
  // The data may grow between the size query and the read; a few tries settle it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    WCHAR buffer[kNameRoom];
    DWORD cch = kNameRoom, size = 0;
    if (RegEnumValueW(key, index, buffer, &cch, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
    data->resize(size);
    cch = kNameRoom;
    const LSTATUS r = RegEnumValueW(key, index, buffer, &cch, nullptr, type, data->data(), &size);
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) return false;
    data->resize(size);
    name->assign(buffer, cch);
    return true;
  }
  return false;
}

}  // namespace

HRESULT LoadPropsFromRegistry(XMLNodeImpl* node, HKEY root, const OLECHAR* keyPath, bool saveBack, bool dotted) {
  if (!node) return S_OK;
  {
    KeyHolder key;
    if (RegOpenKeyExW(root, keyPath, 0, KEY_READ, key.Put()) == ERROR_SUCCESS) {
      std::u16string name;
      DWORD type = 0;
      std::vector<BYTE> data;
      for (DWORD index = 0; ReadValue(key.Get(), index, &name, &type, &data); ++index) {
        if (name.empty()) continue;  // the default value is never read back
        std::u16string text;
        if (!RegistryValueToText(type, data.data(), data.size(), &text)) continue;
        if (dotted) {
          if (name.find(u'.') == std::u16string::npos) {
            // A bare name in the dotted form is the text of an existing child.
            PropsSetNodeText(node, name.c_str(), text.c_str(), false);
            continue;
          }
          // Every "." may widen to "::".
          std::u16string path(name.size() * 2 + 1, u'\0');
          path.replace(0, name.size(), name);
          ReplaceInString(path.data(), u".", u"::", -1);
          path.resize(WideLength(path.c_str()));
          name = path;
        }
        PropsSetValueByPath(node, name.c_str(), text.c_str(), true, false, -1);
      }
    }
  }
  if (saveBack) SavePropsToRegistry(node, root, keyPath, dotted ? u"" : nullptr);
  return S_OK;
}

HRESULT SavePropsToRegistry(XMLNodeImpl* node, HKEY parent, const OLECHAR* subkey, const OLECHAR* prefix) {
  if (!node) return E_POINTER;
  KeyHolder key;
  const LSTATUS r = RegCreateKeyExW(parent, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                                    key.Put(), nullptr);
  if (r != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(r));
  // A child flattened into the key keeps its text under its own name; the
  // default value stays the text of the node the save started from.
  const ScopedBstr text((prefix && *prefix) ? nullptr : NodeTextCopy(node));
  if (text && *text.Get()) {
    RegSetValueExW(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.Get()),
                   (SysStringLen(text.Get()) + 1) * sizeof(OLECHAR));
  }
  const int32_t count = NodeAttrGetNames(node, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    ScopedBstr name;
    ScopedBstr value;
    NodeAttrNameAt(node, i, name.Put());
    NodeAttrValueAt(node, i, value.Put());
    if (name || value) StoreText(key.Get(), Prefixed(prefix, name.Get()).c_str(), value.Get());
  }
  if (prefix) {
    const int32_t children = NodeGetChildCount(node);
    for (int32_t i = 0; i < children; ++i) {
      XMLNodePtr child = NodeGetChildAt(node, i);
      if (!child || child->m_bText) continue;
      ScopedBstr childName;
      NodeGetName(child, childName.Put());
      const std::u16string full = Prefixed(prefix, childName.Get());
      childName.Reset();
      if (const ScopedBstr text{NodeTextCopy(child)}) {
        if (*text.Get()) StoreText(key.Get(), full.c_str(), text.Get());
      }
      SavePropsToRegistry(child, parent, subkey, full.c_str());
    }
  }
  return S_OK;
}

}  // namespace XMLParse
