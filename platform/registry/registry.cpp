/*
 * Serves the registry calls from handles that hold a root, a path of names and an access mask,
 * never a pointer into a tree. A call copies these out of its handle, then hands RegistryRead or
 * RegistryWrite a callback that walks the path anew in the current tree, so a handle outlives the
 * removal of its key and later calls see what other processes wrote. The set of open handles is
 * the state shared here; its mutex is released before the store is entered, so the two locks never
 * nest. Callbacks must not call the store again, whose mutex is not recursive.
 */
#include "platform/registry/registry.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/registry/hive_store.h"

// An open key: which root, the path below it, and the access it was opened with.
struct HKEY__ {
  RegistryRoot root;
  // Names from the root downwards; empty when the handle stands for the root itself.
  std::vector<std::u16string> path;
  REGSAM sam;
};

namespace {

std::mutex g_handlesMutex;
std::set<HKEY> g_handles;  // open keys; anything else is an invalid handle

// Copies the handle's fields out under the lock, so another thread may close and delete the handle
// while the caller goes on working with its copies.
bool Resolve(HKEY h, RegistryRoot* root, std::vector<std::u16string>* path, REGSAM* sam) {
  // The predefined roots are plain numbers, not addresses of an HKEY__: they are answered before
  // the lookup and must never be dereferenced.
  if (h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE) {
    *root = h == HKEY_CURRENT_USER ? RegistryRoot::CurrentUser : RegistryRoot::LocalMachine;
    path->clear();
    *sam = KEY_ALL_ACCESS;
    return true;
  }
  std::lock_guard<std::mutex> guard(g_handlesMutex);
  // The pointer is only compared until the set is known to hold it; a value not in the set is
  // refused without being followed.
  if (!g_handles.count(h)) return false;
  *root = h->root;
  *path = h->path;
  *sam = h->sam;
  return true;
}

// An empty path gives the root itself, a missing name null. The result points into the tree passed
// in, so it is used only inside the callback that received that tree.
const RegistryKey* Walk(const RegistryKey& root, const std::vector<std::u16string>& path) {
  const RegistryKey* key = &root;
  for (const std::u16string& part : path) {
    key = key->FindSubkey(part);
    if (!key) return nullptr;
  }
  return key;
}

// The root and full path of subKey below hKey; false for an invalid handle.
bool ResolveSubkey(HKEY hKey, const WCHAR* subKey, RegistryRoot* root, std::vector<std::u16string>* path) {
  REGSAM parentSam;
  if (!Resolve(hKey, root, path, &parentSam)) return false;
  // Appends to the handle's own path: a handle at A, B with a subKey of the one name C gives A, B,
  // C.
  for (auto& part : SplitRegistryPath(subKey)) path->push_back(std::move(part));
  return true;
}

// ERROR_SUCCESS when the key exists, ERROR_FILE_NOT_FOUND when not, or why
// the store could not be read.
LSTATUS KeyExists(RegistryRoot root, const std::vector<std::u16string>& path) {
  bool exists = false;
  const DWORD r = RegistryRead(root, [&](const RegistryKey& tree) { exists = Walk(tree, path) != nullptr; });
  if (r != ERROR_SUCCESS) return static_cast<LSTATUS>(r);
  return exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Takes ownership of the path and writes *result only once the handle is registered, so a failure
// leaves the caller's null in place.
LSTATUS NewHandle(RegistryRoot root, std::vector<std::u16string> path, REGSAM sam, PHKEY result) {
  HKEY h = new (std::nothrow) HKEY__{root, std::move(path), sam};
  if (!h) return ERROR_OUTOFMEMORY;
  try {
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    g_handles.insert(h);
  } catch (const std::bad_alloc&) {
    // An unregistered handle could never be closed, as RegCloseKey accepts only those in the set.
    delete h;
    return ERROR_OUTOFMEMORY;
  }
  *result = h;
  return ERROR_SUCCESS;
}

std::u16string ValueName(const WCHAR* name) { return name ? std::u16string(name) : std::u16string(); }

// Copies size bytes to data with the usual size protocol.
LSTATUS CopyData(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD cbData) {
  // Without a size pointer there is nothing to report, which is fine unless a buffer of unknown
  // length came with it.
  if (!cbData) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const DWORD need = static_cast<DWORD>(bytes.size());
  if (!data) {
    *cbData = need;
    return ERROR_SUCCESS;
  }
  // With 8 bytes stored and room for 4, *cbData becomes 8 and the buffer is left untouched.
  if (*cbData < need) {
    *cbData = need;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for no
  // bytes.
  if (need) std::memcpy(data, bytes.data(), need);
  *cbData = need;
  return ERROR_SUCCESS;
}

// Turns a failed allocation into an error code, so that it does not leave the API as an exception.
// Unwinding out of a store callback releases the store's mutex and lock file through their
// destructors.
template <class F>
LSTATUS Guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, const WCHAR* subKey, DWORD, REGSAM sam, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return Guarded([&]() -> LSTATUS {
    RegistryRoot root;
    std::vector<std::u16string> path;
    if (!ResolveSubkey(hKey, subKey, &root, &path)) return ERROR_INVALID_HANDLE;
    const LSTATUS exists = KeyExists(root, path);
    if (exists != ERROR_SUCCESS) return exists;
    // The mask is kept as asked for and tested by the later calls that read, set, enumerate or
    // delete values and list subkeys.
    return NewHandle(root, std::move(path), sam, result);
  });
}

LSTATUS RegCreateKeyExW(HKEY hKey, const WCHAR* subKey, DWORD, WCHAR*, DWORD, REGSAM sam, void*, PHKEY result,
                        LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return Guarded([&]() -> LSTATUS {
    RegistryRoot root;
    std::vector<std::u16string> path;
    if (!ResolveSubkey(hKey, subKey, &root, &path)) return ERROR_INVALID_HANDLE;
    // Keys beyond the registry's bounds are never made: a store holding one
    // could not be read back.
    if (!RegistryKeyPathFits(path)) return ERROR_INVALID_PARAMETER;
    bool created = false;
    // Looking first spares an existing key the exclusive lock and the copy of the tree. A store
    // that cannot be read looks empty here, and the write below then reports the refusal.
    const LSTATUS exists = KeyExists(root, path);
    if (exists != ERROR_SUCCESS && exists != ERROR_FILE_NOT_FOUND) return exists;
    if (exists == ERROR_FILE_NOT_FOUND) {
      // Another process may make the key between the look and this write, so the disposition
      // follows what is found under the exclusive lock.
      const LSTATUS r = RegistryWrite(root, [&](RegistryKey& tree, bool* changed) -> DWORD {
        tree.MakeSubkeyPath(path, &created);
        *changed = created;
        return ERROR_SUCCESS;
      });
      if (r != ERROR_SUCCESS) return static_cast<LSTATUS>(r);
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return NewHandle(root, std::move(path), sam, result);
  });
}

LSTATUS RegQueryValueExW(HKEY hKey, const WCHAR* valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD cbData) {
  if (data && !cbData) return ERROR_INVALID_PARAMETER;
  return Guarded([&]() -> LSTATUS {
    RegistryRoot root;
    std::vector<std::u16string> path;
    REGSAM sam;
    if (!Resolve(hKey, &root, &path, &sam)) return ERROR_INVALID_HANDLE;
    if (!(sam & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const std::u16string name = ValueName(valueName);
    // Stands for a missing key and a missing value alike.
    LSTATUS r = ERROR_FILE_NOT_FOUND;
    const DWORD read = RegistryRead(root, [&](const RegistryKey& tree) {
      const RegistryKey* key = Walk(tree, path);
      const RegistryValue* v = key ? key->FindValue(name) : nullptr;
      if (!v) return;
      // Set before the data is copied, so the caller learns the type even with ERROR_MORE_DATA.
      if (type) *type = v->type;
      r = CopyData(v->data, data, cbData);
    });
    // When the read fails the callback has not run and r still holds its initial value, so the
    // store's error goes first.
    return read != ERROR_SUCCESS ? static_cast<LSTATUS>(read) : r;
  });
}

LSTATUS RegSetValueExW(HKEY hKey, const WCHAR* valueName, DWORD, DWORD type, const BYTE* data, DWORD cbData) {
  if (!data && cbData) return ERROR_INVALID_PARAMETER;
  return Guarded([&]() -> LSTATUS {
    RegistryRoot root;
    std::vector<std::u16string> path;
    REGSAM sam;
    if (!Resolve(hKey, &root, &path, &sam)) return ERROR_INVALID_HANDLE;
    if (!(sam & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    const std::u16string name = ValueName(valueName);
    if (name.size() > kRegistryMaxValueName) return ERROR_INVALID_PARAMETER;
    return static_cast<LSTATUS>(RegistryWrite(root, [&](RegistryKey& tree, bool* changed) -> DWORD {
      // A key removed from the store meanwhile is made again.
      RegistryKey* key = tree.MakeSubkeyPath(path);
      // Storing what is stored already leaves the file alone.
      *changed = key->SetValue(name, type, data, cbData);
      return ERROR_SUCCESS;
    }));
  });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD index, WCHAR* valueName, LPDWORD cchName, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD cbData) {
  if (!valueName || !cchName || (data && !cbData)) return ERROR_INVALID_PARAMETER;
  return Guarded([&]() -> LSTATUS {
    RegistryRoot root;
    std::vector<std::u16string> path;
    REGSAM sam;
    if (!Resolve(hKey, &root, &path, &sam)) return ERROR_INVALID_HANDLE;
    if (!(sam & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    LSTATUS r = ERROR_NO_MORE_ITEMS;
    const DWORD read = RegistryRead(root, [&](const RegistryKey& tree) {
      const RegistryKey* key = Walk(tree, path);
      // The index counts into the values as they are at this call; a change between two calls can
      // shift what it names.
      if (!key || index >= key->values.size()) return;
      const RegistryValue& v = key->values[index];
      // The equal case fails too, as the zero needs a unit: a name of 5 units needs room for 6.
      // *cchName is left as it was.
      if (v.name.size() >= *cchName) {
        r = ERROR_MORE_DATA;
        return;
      }
      std::memcpy(valueName, v.name.data(), v.name.size() * sizeof(WCHAR));
      valueName[v.name.size()] = 0;
      *cchName = static_cast<DWORD>(v.name.size());
      if (type) *type = v.type;
      // The name and its length are already written if the data does not fit, so a retry must
      // first set *cchName to the full room again.
      r = CopyData(v.data, data, cbData);
    });
    return read != ERROR_SUCCESS ? static_cast<LSTATUS>(read) : r;
  });
}

LSTATUS RegDeleteValueW(HKEY hKey, const WCHAR* valueName) {
  return Guarded([&]() -> LSTATUS {
    RegistryRoot root;
    std::vector<std::u16string> path;
    REGSAM sam;
    if (!Resolve(hKey, &root, &path, &sam)) return ERROR_INVALID_HANDLE;
    if (!(sam & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    const std::u16string name = ValueName(valueName);
    return static_cast<LSTATUS>(RegistryWrite(root, [&](RegistryKey& tree, bool* changed) -> DWORD {
      // Casting const away is allowed because tree itself is the writable copy; Walk, unlike
      // MakeSubkeyPath, does not create what is missing.
      RegistryKey* key = const_cast<RegistryKey*>(Walk(tree, path));
      if (!key || !key->DeleteValue(name)) return ERROR_FILE_NOT_FOUND;
      *changed = true;
      return ERROR_SUCCESS;
    }));
  });
}

LSTATUS RegCloseKey(HKEY hKey) {
  if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    // Erasing under the lock decides who deletes: of two threads closing one handle at once, the
    // second finds nothing and gets ERROR_INVALID_HANDLE.
    if (!g_handles.erase(hKey)) return ERROR_INVALID_HANDLE;
  }
  delete hKey;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD index, WCHAR* name, LPDWORD cchName, LPDWORD, WCHAR* keyClass, LPDWORD cchClass,
                      FILETIME* lastWriteTime) {
  if (!name || !cchName || (keyClass && !cchClass)) return ERROR_INVALID_PARAMETER;
  return Guarded([&]() -> LSTATUS {
    RegistryRoot root;
    std::vector<std::u16string> path;
    REGSAM sam;
    if (!Resolve(hKey, &root, &path, &sam)) return ERROR_INVALID_HANDLE;
    if (!(sam & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    LSTATUS r = ERROR_NO_MORE_ITEMS;
    const DWORD read = RegistryRead(root, [&](const RegistryKey& tree) {
      const RegistryKey* key = Walk(tree, path);
      if (!key || index >= key->subkeys.size()) return;
      const std::u16string& n = key->subkeys[index]->name;
      if (n.size() >= *cchName) {
        r = ERROR_MORE_DATA;
        return;
      }
      std::memcpy(name, n.data(), n.size() * sizeof(WCHAR));
      name[n.size()] = 0;
      *cchName = static_cast<DWORD>(n.size());
      // The empty class still needs room for its zero, so a buffer of 0 units is not written to.
      if (keyClass && *cchClass) keyClass[0] = 0;
      if (cchClass) *cchClass = 0;
      if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
      r = ERROR_SUCCESS;
    });
    return read != ERROR_SUCCESS ? static_cast<LSTATUS>(read) : r;
  });
}

namespace {

// Removes the key at path (not the root) from the tree, or only its contents.
DWORD DeleteKeyAt(RegistryKey& tree, const std::vector<std::u16string>& path, bool wholeTree, bool contentsOnly,
                  bool* changed) {
  // Handled before the test for an empty path, so that a root can be emptied though it cannot be
  // removed.
  if (contentsOnly) {
    RegistryKey* key = const_cast<RegistryKey*>(Walk(tree, path));
    if (!key) return ERROR_FILE_NOT_FOUND;
    *changed = !key->values.empty() || !key->subkeys.empty();
    key->ClearValues();
    key->ClearSubkeys();
    return ERROR_SUCCESS;
  }
  if (path.empty()) return ERROR_ACCESS_DENIED;
  // Removal goes through the parent, which owns the list the key stands in.
  std::vector<std::u16string> parentPath(path.begin(), path.end() - 1);
  RegistryKey* parent = const_cast<RegistryKey*>(Walk(tree, parentPath));
  if (!parent) return ERROR_FILE_NOT_FOUND;
  for (size_t i = 0; i < parent->subkeys.size(); ++i) {
    const RegistryKey& sub = *parent->subkeys[i];
    if (!RegistryNamesEqual(sub.name, path.back())) continue;
    // With B below A, deleting A alone is refused; with wholeTree, A goes and takes B along.
    if (!wholeTree && !sub.subkeys.empty()) return ERROR_ACCESS_DENIED;
    // This ends the life of what sub refers to and shifts the list, so the loop is left at once.
    parent->RemoveSubkeyAt(i);
    *changed = true;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS DeleteKey(HKEY hKey, const WCHAR* subKey, bool wholeTree, bool contentsOnly) {
  return Guarded([&]() -> LSTATUS {
    RegistryRoot root;
    std::vector<std::u16string> path;
    if (!ResolveSubkey(hKey, subKey, &root, &path)) return ERROR_INVALID_HANDLE;
    // A missing key is reported without RegistryWrite creating the store's directory or lock file.
    // DeleteKeyAt searches again, since the key may vanish before the exclusive lock is held.
    const LSTATUS exists = KeyExists(root, path);
    if (exists != ERROR_SUCCESS) return exists;
    return static_cast<LSTATUS>(RegistryWrite(root, [&](RegistryKey& tree, bool* changed) -> DWORD {
      return DeleteKeyAt(tree, path, wholeTree, contentsOnly, changed);
    }));
  });
}

}  // namespace

LSTATUS RegDeleteKeyW(HKEY hKey, const WCHAR* subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return DeleteKey(hKey, subKey, false, false);
}

// Guarded here as well as in DeleteKey, because splitting subKey for the last argument allocates
// before DeleteKey is entered.
LSTATUS RegDeleteTreeW(HKEY hKey, const WCHAR* subKey) {
  // A subKey naming no key below hKey (null, empty) clears hKey and keeps it.
  return Guarded([&]() -> LSTATUS { return DeleteKey(hKey, subKey, true, SplitRegistryPath(subKey).empty()); });
}
