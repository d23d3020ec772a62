#pragma once
// ProgIDs: the names of classes under Software\Classes, HKCU first, then HKLM.
//   <ProgID>\CLSID          default value: the class's registry form
//   CLSID\{clsid}\ProgID    default value: the class's ProgID
#include "platform/com/guid.h"

// CO_E_CLASSSTRING when no hive names the ProgID or its CLSID text does not
// parse; E_INVALIDARG for a null or empty ProgID or a null out pointer.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// The ProgID of a class in memory from CoTaskMemAlloc (the caller frees it
// with CoTaskMemFree); REGDB_E_CLASSNOTREG when no hive gives one.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
