#pragma once
// Events: manual reset (stays signalled until reset) or auto reset (one
// satisfied wait resets it).
#include "platform/threads/wait.h"

struct SECURITY_ATTRIBUTES;

// Names are not supported: a named event fails with ERROR_NOT_SUPPORTED.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
