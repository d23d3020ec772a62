#pragma once
// Classes registered in the registry: CLSID -> in-process server file under
// Software\Classes\CLSID\{clsid}\InprocServer32 (HKCU first, then HKLM).
// The resolver loads the server through the loader, asks its
// DllGetClassObject and keeps it loaded for the life of the process. It is
// the class table's resolver unless another one is installed.
#include <string>

#include "platform/com/unknown.h"
#include "platform/registry/registry.h"

inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHr(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHr(0x800401F9u);

// The signature of a server's class-object entry.
using DllGetClassObjectFunc = HRESULT (*)(REFCLSID clsid, REFIID riid, void** ppv);

// REGDB_E_CLASSNOTREG when no hive names the class (or the context asks for
// no in-process server), CO_E_DLLNOTFOUND when the named file does not load,
// CO_E_ERRORINDLL when it has no DllGetClassObject; else that entry's result.
HRESULT RegistryClassObjectResolver(REFCLSID clsid, DWORD clsContext, REFIID riid, void** ppv);

// The server file the registry names for a class (HKCU, then HKLM), or empty.
std::u16string RegisteredInprocServer(REFCLSID clsid);

// Writes HKCU's registration of an in-process server (the default value of
// InprocServer32, then its ThreadingModel: "Both" unless the class says
// otherwise), or removes its values again. Win32 error codes.
LSTATUS RegisterInprocServer(REFCLSID clsid, const OLECHAR* serverPath, const OLECHAR* threadingModel = u"Both");
LSTATUS UnregisterInprocServer(REFCLSID clsid);
