#pragma once
// Events: manual reset (stays signalled until reset) or auto reset (one
// satisfied wait resets it).
#include "platform/threads/wait.h"

struct SECURITY_ATTRIBUTES;

// A name makes a manual-reset event shared with the processes of this user
// (platform/sync/named_event.h); named auto-reset events are not supported.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
