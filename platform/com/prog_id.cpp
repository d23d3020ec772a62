/*
 * Translates ProgIDs to CLSIDs and back, from an in-memory table and from keys under
 * Software\Classes. CLSIDFromProgID asks the table first and turns to the registry only when the
 * name is not there. ProgIDFromCLSID reads the registry alone, so a name registered in-process is
 * not found in that direction. The table is shared by the whole process under one mutex, which is
 * released before the registry is read.
 */
#include "platform/com/prog_id.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/hr_exception.h"
#include "platform/com/task_memory.h"
#include "platform/registry/registry.h"
#include "platform/text/case_fold.h"

namespace {

struct InProcessProgId {
  std::u16string name;
  CLSID clsid;
};

struct InProcessProgIds {
  std::mutex lock;
  std::vector<InProcessProgId> entries;
};

// Built on first use and not deleted, so code that runs during static destruction still finds a
// live mutex and vector.
InProcessProgIds& ProgIds() {
  static InProcessProgIds* table = new InProcessProgIds;
  return *table;
}

// Copies the class out while the lock is held, since an entry may move or vanish once it is
// released. *clsid is left alone when nothing matches.
bool FindInProcessProgID(std::u16string_view name, CLSID* clsid) {
  InProcessProgIds& table = ProgIds();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const InProcessProgId& e : table.entries)
    if (EqualNoCase(std::u16string_view(e.name), name)) {
      *clsid = e.clsid;
      return true;
    }
  return false;
}

// The default text value of Software\Classes\<path>, HKCU's before HKLM's; false when neither has one.
bool ReadClassesText(const std::u16string& path, std::u16string* text) {
  const std::u16string keyName = u"Software\\Classes\\" + path;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) continue;
    DWORD type = 0;
    DWORD cb = 0;
    bool found = false;
    // The first query fetches only the type and the size in bytes; a value that is not text counts
    // as absent.
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &cb) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      // One character more than reported: 10 bytes give a buffer of 6 characters and a room of 12
      // bytes.
      std::u16string value(cb / sizeof(OLECHAR) + 1, u'\0');
      DWORD room = static_cast<DWORD>(value.size() * sizeof(OLECHAR));
      if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &room) ==
          ERROR_SUCCESS) {
        // The second query has set room to the bytes it delivered, so the spare tail is dropped
        // here.
        value.resize(room / sizeof(OLECHAR));
        // Stored text ends at its first zero, if it has one.
        const size_t end = value.find(u'\0');
        if (end != std::u16string::npos) value.resize(end);
        *text = std::move(value);
        // Empty text counts as not found, so an empty value in HKCU still lets HKLM answer.
        found = !text->empty();
      }
    }
    RegCloseKey(key);
    if (found) return true;
  }
  return false;
}

}  // namespace

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = GUID_NULL;
  if (!progId || !progId[0]) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    const std::u16string name(progId);
    CLSID linked;
    // This comes before the separator check, so an in-process name may contain a backslash.
    if (FindInProcessProgID(name, &linked)) {
      *clsid = linked;
      return S_OK;
    }
    // A ProgID is one key name: a separator would reach another key.
    if (name.find(u'\\') != std::u16string::npos) return CO_E_CLASSSTRING;
    std::u16string text;
    // For the name App.Doc this reads the default value of Software\Classes\App.Doc\CLSID.
    if (!ReadClassesText(name + u"\\CLSID", &text)) return CO_E_CLASSSTRING;
    // Parsed into a local, so text that does not parse leaves GUID_NULL in *clsid.
    CLSID found;
    if (FAILED(CLSIDFromString(text.c_str(), &found))) return CO_E_CLASSSTRING;
    *clsid = found;
    return S_OK;
  });
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  return HResultBarrier([&]() -> HRESULT {
    OLECHAR guid[kGuidTextLength + 1];
    StringFromGUID2(clsid, guid, kGuidTextLength + 1);
    std::u16string text;
    if (!ReadClassesText(std::u16string(u"CLSID\\") + guid + u"\\ProgID", &text)) return REGDB_E_CLASSNOTREG;
    // The extra character is the terminator, which the copy below takes from c_str().
    auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    *progId = out;
    return S_OK;
  });
}

HRESULT RegisterInProcessProgID(LPCOLESTR progId, REFCLSID clsid) {
  if (!progId || !progId[0]) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    InProcessProgIds& table = ProgIds();
    std::lock_guard<std::mutex> guard(table.lock);
    // Searching before appending keeps one entry per name regardless of case, which is why
    // revoking can stop at its first match.
    for (InProcessProgId& e : table.entries)
      if (EqualNoCase(std::u16string_view(e.name), std::u16string_view(progId))) {
        e.clsid = clsid;
        return S_OK;
      }
    table.entries.push_back(InProcessProgId{std::u16string(progId), clsid});
    return S_OK;
  });
}

HRESULT RevokeInProcessProgID(LPCOLESTR progId) {
  if (!progId || !progId[0]) return S_FALSE;
  InProcessProgIds& table = ProgIds();
  std::lock_guard<std::mutex> guard(table.lock);
  for (auto it = table.entries.begin(); it != table.entries.end(); ++it)
    if (EqualNoCase(std::u16string_view(it->name), std::u16string_view(progId))) {
      table.entries.erase(it);
      return S_OK;
    }
  return S_FALSE;
}
