#pragma once
// IDispatch: members reached by name. A caller looks a name up once
// (GetIDsOfNames) and then calls or puts through its identifier (Invoke).
#include "platform/com/variant.h"

// IDispatch itself, DISPPARAMS and the common codes are in variant.h; these
// are what by-name callers use beside them.
using VARIANTARG = VARIANT;

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHr(0x8002000Fu);
