#pragma once
// ProgIDs: the names of classes under Software\Classes, HKCU first, then HKLM.
//   <ProgID>\CLSID          default value: the class's registry form
//   CLSID\{clsid}\ProgID    default value: the class's ProgID
// Classes linked into the program may name themselves beside the in-process
// class table; those names are answered before the registry's.
#include "platform/com/guid.h"

// The in-process ProgID first (compared without regard to case), then the
// registry's. CO_E_CLASSSTRING when no hive names the ProgID or its CLSID
// text does not parse; E_INVALIDARG for a null or empty ProgID or a null out
// pointer.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// A ProgID for a class of the in-process table; registering a name again
// replaces its class. E_INVALIDARG for a null or empty name.
HRESULT RegisterInProcessProgID(LPCOLESTR progId, REFCLSID clsid);
// S_OK when the name was registered in-process, else S_FALSE.
HRESULT RevokeInProcessProgID(LPCOLESTR progId);

// The ProgID of a class in memory from CoTaskMemAlloc (the caller frees it
// with CoTaskMemFree); REGDB_E_CLASSNOTREG when no hive gives one.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
