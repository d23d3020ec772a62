#pragma once
// PROPVARIANT: the value a property store hands out. Only the text forms
// are used (a task-allocated wide string or a BSTR).
#include "platform/com/variant.h"

inline constexpr VARTYPE VT_LPWSTR = 31;

struct PROPVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    ULONG ulVal;
    BSTR bstrVal;
    LPWSTR pwszVal;
    BYTE payload[16];
  };
};
static_assert(sizeof(PROPVARIANT) == 24);

void PropVariantInit(PROPVARIANT* v);
// Frees the text (CoTaskMemFree or SysFreeString by its type) and makes the
// value VT_EMPTY; S_OK, E_POINTER for null.
HRESULT PropVariantClear(PROPVARIANT* v);
