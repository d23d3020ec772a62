#pragma once
// The registry calls the system makes, over the file-backed store of
// hive_store.h. Results are the Win32 error codes (ERROR_*).
#include <cstdint>

#include "platform/base/file_time.h"
#include "platform/base/hresult.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;

// The predefined roots.
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002u});

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Longest value name, in UTF-16 units.
inline constexpr DWORD kRegistryMaxValueName = 16383;

// A null or empty subKey opens hKey itself again. ERROR_FILE_NOT_FOUND when
// the key does not exist (also when the store cannot be read).
LSTATUS RegOpenKeyExW(HKEY hKey, const WCHAR* subKey, DWORD options, REGSAM sam, PHKEY result);
// Opens the key, creating it and any missing parent first; disposition may be
// null. ERROR_INVALID_PARAMETER, with nothing made, for a key whose path
// from the root holds a name of more than 255 units or more than 512 names.
LSTATUS RegCreateKeyExW(HKEY hKey, const WCHAR* subKey, DWORD reserved, WCHAR* keyClass, DWORD options, REGSAM sam,
                        void* security, PHKEY result, LPDWORD disposition);
// A null or empty name is the key's default value. With a null data buffer
// *cbData receives the size; a buffer too small gives ERROR_MORE_DATA and the size.
LSTATUS RegQueryValueExW(HKEY hKey, const WCHAR* valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD cbData);
LSTATUS RegSetValueExW(HKEY hKey, const WCHAR* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);
// Values in creation order, the default value (empty name) among them.
// *cchName holds the room in units including the terminating zero and
// receives the name's length; ERROR_MORE_DATA when the name or data does not fit.
LSTATUS RegEnumValueW(HKEY hKey, DWORD index, WCHAR* valueName, LPDWORD cchName, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD cbData);
LSTATUS RegDeleteValueW(HKEY hKey, const WCHAR* valueName);
// Subkeys in creation order. *cchName as for RegEnumValueW; the class is
// always empty and the write time is not kept (a given time reads as 0).
LSTATUS RegEnumKeyExW(HKEY hKey, DWORD index, WCHAR* name, LPDWORD cchName, LPDWORD reserved, WCHAR* keyClass,
                      LPDWORD cchClass, FILETIME* lastWriteTime);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some,
// ERROR_FILE_NOT_FOUND when it is missing). A null subKey is refused; an
// empty one names hKey itself, which may not be a root.
LSTATUS RegDeleteKeyW(HKEY hKey, const WCHAR* subKey);
// Deletes subKey with everything below it; with a null subKey, deletes the
// values and subkeys of hKey and keeps the key itself.
LSTATUS RegDeleteTreeW(HKEY hKey, const WCHAR* subKey);
LSTATUS RegCloseKey(HKEY hKey);
