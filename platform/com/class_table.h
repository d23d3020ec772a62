#pragma once
// The in-process class table behind CoCreateInstance: class factories
// registered for a CLSID, looked up before any class the registry names.
#include "platform/com/unknown.h"

inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};
template <>
struct InterfaceId<IClassFactory> {
  static constexpr const IID& value = IID_IClassFactory;
};

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Registers a class object (kept with one reference until revoked) and
// returns a cookie. A CLSID registered twice resolves to the latest entry.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD clsContext, DWORD flags, DWORD* cookie);
// Removes the entry of the cookie and releases its class object.
HRESULT CoRevokeClassObject(DWORD cookie);

// The class object of a CLSID queried for riid: the class table first, then
// the resolver of registered classes when one is installed;
// REGDB_E_CLASSNOTREG when neither knows the class.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, void* serverInfo, REFIID riid, void** ppv);

// Creates an object through its class factory.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid, void** ppv);

// The function that finds classes the table does not hold: by default the
// registry's in-process servers (registry_classes.h); null installs none.
using ClassObjectResolver = HRESULT (*)(REFCLSID clsid, DWORD clsContext, REFIID riid, void** ppv);
void SetClassObjectResolver(ClassObjectResolver resolver);
