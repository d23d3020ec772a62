#pragma once
// BSTR: UTF-16 text after a 32-bit byte-length prefix, always zero-terminated.
// A null BSTR and an empty one are distinct values; length queries treat
// null as empty.
#include "platform/base/types.h"

BSTR SysAllocString(const OLECHAR* text);
// Copies len code units from text (or leaves them zero when text is null).
BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
// Allocates len bytes (an odd byte count is allowed); text may be null.
BSTR SysAllocStringByteLen(const char* text, UINT len);
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);
// Replaces *s with a new copy of len units of text; FALSE on failure (then *s is unchanged).
BOOL SysReAllocStringLen(BSTR* s, const OLECHAR* text, UINT len);
BOOL SysReAllocString(BSTR* s, const OLECHAR* text);
