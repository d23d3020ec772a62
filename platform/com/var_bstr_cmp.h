#pragma once
// VarBstrCmp: compares two BSTRs (a null one reads as empty). Without
// NORM_IGNORECASE the comparison is of code units; with it, of simple case
// folding. The locale is not consulted: texts never compare by the process locale.
#include "platform/com/bstr.h"

inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;
inline constexpr DWORD LOCALE_USER_DEFAULT = 0x400;
inline constexpr DWORD NORM_IGNORECASE = 0x1;

HRESULT VarBstrCmp(BSTR left, BSTR right, DWORD lcid, DWORD flags);
