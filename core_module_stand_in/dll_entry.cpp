// The four entry points ZTCore.so exports; everything else stays inside.
#include "platform/com/object_base.h"
#include "core_module_stand_in/core_module.h"
#include "platform/process/module_file_name.h"

// Gives the entry points plain C names, which a COM loader looks up.
#define ZT_EXPORT extern "C" __attribute__((visibility("default")))

ZT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return CoreModuleGetClassObject(clsid, riid, ppv);
}

ZT_EXPORT HRESULT DllCanUnloadNow() { return ModuleCanUnloadNow(); }

ZT_EXPORT HRESULT DllRegisterServer() {
  OLECHAR path[4096];
  const DWORD n = GetModuleFileNameW(GetCurrentModuleHandle(), path, 4096);
  // A result equal to the buffer size means the path was cut off; a shortened path must not reach
  // the registry.
  if (n == 0 || n >= 4096) return E_UNEXPECTED;
  return CoreModuleRegister(path);
}

ZT_EXPORT HRESULT DllUnregisterServer() { return CoreModuleUnregister(); }
