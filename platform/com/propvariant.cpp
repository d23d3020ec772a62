/*
 * Zeroes a PROPVARIANT and frees the text it owns; zeroing after the free makes a second clear
 * harmless.
 */
#include "platform/com/propvariant.h"

#include <cstring>

#include "platform/com/task_memory.h"

void PropVariantInit(PROPVARIANT* v) {
  if (v) std::memset(v, 0, sizeof(*v));
}

HRESULT PropVariantClear(PROPVARIANT* v) {
  if (!v) return E_POINTER;
  if (v->vt == VT_LPWSTR) CoTaskMemFree(v->pwszVal);
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  std::memset(v, 0, sizeof(*v));
  return S_OK;
}
