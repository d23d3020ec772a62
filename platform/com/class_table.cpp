/*
 * Keeps a process-wide list of class objects under cookies and creates objects through them.
 * CoCreateInstance asks CoGetClassObject for a class factory, which searches the list and turns to
 * the resolver only when no entry matches. The mutex guards the entries and the cookie counter;
 * the resolver pointer is atomic and needs no lock. Calls into class objects that may run
 * arbitrary code, QueryInterface and the final Release, are made after the mutex is let go.
 */
#include "platform/com/class_table.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/com/registry_classes.h"

namespace {

struct Entry {
  CLSID clsid;
  IUnknown* classObject;
  DWORD clsContext;
  DWORD cookie;
};

struct Table {
  std::mutex lock;
  std::vector<Entry> entries;
  DWORD nextCookie = 1;
};

// Allocated once and never destroyed, so calls made while other statics are being torn down still
// find a usable table.
Table& Classes() {
  static Table* table = new Table;
  return *table;
}

// Registered classes are found in the registry unless a test installs another resolver.
std::atomic<ClassObjectResolver> g_resolver{&RegistryClassObjectResolver};

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD clsContext, DWORD, DWORD* cookie) {
  if (!classObject || !cookie) return E_INVALIDARG;
  Table& table = Classes();
  classObject->AddRef();
  std::lock_guard<std::mutex> guard(table.lock);
  *cookie = table.nextCookie++;
  table.entries.push_back(Entry{clsid, classObject, clsContext, *cookie});
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  Table& table = Classes();
  IUnknown* classObject = nullptr;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    for (auto it = table.entries.begin(); it != table.entries.end(); ++it) {
      if (it->cookie == cookie) {
        classObject = it->classObject;
        table.entries.erase(it);
        break;
      }
    }
  }
  if (!classObject) return E_INVALIDARG;
  // Released outside the lock: the class object's teardown may use the table.
  classObject->Release();
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IUnknown* classObject = nullptr;
  {
    Table& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    // Newest first: with cookies 1 and 2 on the same CLSID and context, 2 answers, and once 2 is
    // revoked 1 answers again.
    for (auto it = table.entries.rbegin(); it != table.entries.rend(); ++it) {
      // One shared context bit is enough: an entry registered with 0x4 is passed over for
      // CLSCTX_INPROC (0x3) but matches CLSCTX_ALL (0x17).
      if (it->clsid == clsid && (it->clsContext & clsContext)) {
        classObject = it->classObject;
        // Taken under the lock, so a concurrent revoke cannot drop the last reference before
        // QueryInterface below has run.
        classObject->AddRef();
        break;
      }
    }
  }
  if (classObject) {
    const HRESULT hr = classObject->QueryInterface(riid, ppv);
    classObject->Release();
    return hr;
  }
  // Loaded once, so the null test and the call use the same pointer even if another thread swaps
  // the resolver.
  if (ClassObjectResolver resolver = g_resolver.load()) return resolver(clsid, clsContext, riid, ppv);
  return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  // Covers a class object or resolver that reports success yet leaves the pointer null.
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

void SetClassObjectResolver(ClassObjectResolver resolver) { g_resolver.store(resolver); }
