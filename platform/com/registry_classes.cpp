/*
 * Finds the server file registered for a class, loads it and hands the request to its
 * DllGetClassObject. The resolver reads the path from the registry on every call for an in-process
 * context, but loads a given path once and keeps its entry point in a process-wide cache. The
 * register and unregister functions change only HKCU's values and leave that cache alone, so a
 * server already loaded stays loaded after its class is unregistered.
 */
#include "platform/com/registry_classes.h"

#include <map>
#include <mutex>

#include "platform/base/hr_exception.h"
#include "platform/com/class_table.h"
#include "platform/loader/loader.h"
#include "platform/text/case_fold.h"

namespace {

// Lookup, registration and removal all build the key name here, so they agree on where a class
// lives.
std::u16string ServerKeyName(REFCLSID clsid) {
  OLECHAR text[kGuidTextLength + 1];
  StringFromGUID2(clsid, text, kGuidTextLength + 1);
  return std::u16string(u"Software\\Classes\\CLSID\\") + text + u"\\InprocServer32";
}

// The key's default text; *status (when given) receives why the key could
// not be opened.
std::u16string ReadDefaultText(HKEY root, const std::u16string& keyName, LSTATUS* status = nullptr) {
  HKEY key = nullptr;
  const LSTATUS opened = RegOpenKeyExW(root, keyName.c_str(), 0, KEY_QUERY_VALUE, &key);
  // Only the result of opening is reported: a key that opens but holds no usable text gives an
  // empty string with ERROR_SUCCESS.
  if (status) *status = opened;
  if (opened != ERROR_SUCCESS) return {};
  std::u16string value;
  DWORD type = 0;
  DWORD cb = 0;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &cb) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && cb >= sizeof(OLECHAR)) {
    value.resize(cb / sizeof(OLECHAR));
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &cb) != ERROR_SUCCESS)
      value.clear();
    // cb now holds the bytes delivered. For "abcd" stored with its terminator that is 10 bytes, so
    // 5 characters, and the loop below trims them to 4. After a failed read the value is already
    // empty and stays so.
    value.resize(std::min<size_t>(value.size(), cb / sizeof(OLECHAR)));
    while (!value.empty() && value.back() == 0) value.pop_back();
  }
  RegCloseKey(key);
  return value;
}

// Servers once loaded stay loaded: objects they made may live anywhere.
struct ServerCache {
  // Guards entries and is held while a server loads.
  std::mutex lock;
  std::map<std::u16string, DllGetClassObjectFunc> entries;
};

ServerCache& Servers() {
  static ServerCache* cache = new ServerCache;
  return *cache;
}

}  // namespace

namespace {

// The server's path; with none, *failure is the store's reason when it could
// not be read for want of descriptors or memory (else S_OK).
std::u16string FindInprocServer(REFCLSID clsid, HRESULT* failure) {
  *failure = S_OK;
  const std::u16string keyName = ServerKeyName(clsid);
  // Both start as success, so a hive that is not consulted adds no failure.
  LSTATUS user = ERROR_SUCCESS, machine = ERROR_SUCCESS;
  std::u16string path = ReadDefaultText(HKEY_CURRENT_USER, keyName, &user);
  // HKLM is tried whenever HKCU gave no text, also when its key exists with an empty value.
  if (path.empty()) path = ReadDefaultText(HKEY_LOCAL_MACHINE, keyName, &machine);
  if (path.empty()) {
    // Running out of descriptors outranks running out of memory in either order: the first branch
    // overwrites, the second writes only over S_OK. Other errors, such as a missing key, leave
    // *failure at S_OK.
    for (const LSTATUS r : {user, machine}) {
      if (r == ERROR_TOO_MANY_OPEN_FILES)
        *failure = HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
      else if (r == ERROR_OUTOFMEMORY && *failure == S_OK)
        *failure = E_OUTOFMEMORY;
    }
  }
  return path;
}

}  // namespace

std::u16string RegisteredInprocServer(REFCLSID clsid) {
  HRESULT failure;
  return FindInprocServer(clsid, &failure);
}

HRESULT RegistryClassObjectResolver(REFCLSID clsid, DWORD clsContext, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(clsContext & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;
  return HResultBarrier([&]() -> HRESULT {
    HRESULT failure = S_OK;
    const std::u16string path = FindInprocServer(clsid, &failure);
    // A shortage is passed on as itself, so the caller does not take it for a class that is not
    // registered.
    if (path.empty()) return FAILED(failure) ? failure : REGDB_E_CLASSNOTREG;
    DllGetClassObjectFunc entry = nullptr;
    {
      ServerCache& cache = Servers();
      // Held across the load, so two threads asking for the same new path cannot both load it and
      // add it.
      std::lock_guard<std::mutex> guard(cache.lock);
      auto it = cache.entries.find(path);
      if (it != cache.entries.end()) {
        entry = it->second;
      } else {
        HMODULE module = LoadLibraryW(path.c_str());
        if (!module) return CO_E_DLLNOTFOUND;
        FARPROC proc = GetProcAddress(module, "DllGetClassObject");
        if (!proc) {
          // Undoes the load. Failures are not cached, so the next request tries the file again.
          FreeLibrary(module);
          return CO_E_ERRORINDLL;
        }
        entry = reinterpret_cast<DllGetClassObjectFunc>(proc);
        cache.entries.emplace(path, entry);
      }
    }
    // Called after the lock is released, so a server may resolve further classes from inside its
    // entry point.
    return entry(clsid, riid, ppv);
  });
}

LSTATUS RegisterInprocServer(REFCLSID clsid, const OLECHAR* serverPath, const OLECHAR* threadingModel) {
  if (!serverPath || !threadingModel) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LSTATUS r = RegCreateKeyExW(HKEY_CURRENT_USER, ServerKeyName(clsid).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE, nullptr, &key, nullptr);
  if (r != ERROR_SUCCESS) return r;
  const std::u16string path(serverPath);
  // The size is in bytes and counts the terminator, as REG_SZ data does.
  r = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     static_cast<DWORD>((path.size() + 1) * sizeof(OLECHAR)));
  const std::u16string model(threadingModel);
  // The model is written only once the path is stored, and r keeps the first error.
  if (r == ERROR_SUCCESS)
    r = RegSetValueExW(key, u"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model.c_str()),
                       static_cast<DWORD>((model.size() + 1) * sizeof(OLECHAR)));
  RegCloseKey(key);
  return r;
}

LSTATUS UnregisterInprocServer(REFCLSID clsid) {
  HKEY key = nullptr;
  LSTATUS r = RegOpenKeyExW(HKEY_CURRENT_USER, ServerKeyName(clsid).c_str(), 0, KEY_SET_VALUE, &key);
  // No key means nothing is registered, so removing a class twice succeeds both times.
  if (r == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (r != ERROR_SUCCESS) return r;
  r = RegDeleteValueW(key, nullptr);
  if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
  // Tried even when deleting the path failed; the first real error is the one returned. The key
  // itself remains, without these two values.
  const LSTATUS t = RegDeleteValueW(key, u"ThreadingModel");
  if (r == ERROR_SUCCESS && t != ERROR_SUCCESS && t != ERROR_FILE_NOT_FOUND) r = t;
  RegCloseKey(key);
  return r;
}
