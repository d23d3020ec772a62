#pragma once
// The module object: its class table, the cached class objects that
// DllGetClassObject hands out, and the registration of its classes and type
// library under HKCU's Software\Classes.
#include "platform/com/class_table.h"

// Creates an instance of a class, alone or aggregated (the class factory has
// refused an outer unknown asking for anything but IUnknown already).
using ModuleCreateFunc = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

struct ModuleClassEntry {
  const CLSID* clsid;
  const OLECHAR* progId;                    // "Zentrim.ZTLive.1"
  const OLECHAR* versionIndependentProgId;  // "Zentrim.ZTLive"
  ModuleCreateFunc create;                  // null: not built; neither handed out nor registered
};

// The two entries, ZTPreview then ZTLive.
inline constexpr int kModuleClassCount = 2;
const ModuleClassEntry* ModuleClassTable();

// DllGetClassObject: the class object of an available class queried for riid;
// CLASS_E_CLASSNOTAVAILABLE for any other class. One class object per class,
// made on first use and kept; a reference held outside the module holds the
// module lock, so the module never unloads under a host's class object.
HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

// DllRegisterServer/DllUnregisterServer: per available class the ProgID key
// (CLSID), the version-independent one (CLSID, CurVer) and CLSID\{clsid}
// (ProgID, VersionIndependentProgID, InprocServer32 = serverPath with
// ThreadingModel "Free", TypeLib), and the type library's key (version 1.2,
// win64 = serverPath). Registering what is registered changes nothing;
// unregistering removes only these keys, and succeeds when they are gone.
HRESULT ModuleRegister(const OLECHAR* serverPath);
HRESULT ModuleUnregister();
