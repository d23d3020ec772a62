#pragma once
// GUIDs and their registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <cstring>

#include "platform/base/hresult.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Length of the registry form including braces, without the terminating zero.
inline constexpr int kGuidTextLength = 38;

// Writes the registry form and a terminating zero; returns the characters
// written including the zero (39), or 0 when cch is too small.
int StringFromGUID2(REFGUID guid, OLECHAR* text, int cch);

// The GUID whose registry form shows these 16 bytes in order (Data1, Data2
// and Data3 most significant byte first, then Data4).
GUID GuidFromTextBytes(const uint8_t bytes[16]);

// Parses exactly the registry form (braces required, either case of hex
// digits); CO_E_CLASSSTRING for anything else.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
inline HRESULT IIDFromString(LPCOLESTR text, IID* iid) { return CLSIDFromString(text, iid); }
