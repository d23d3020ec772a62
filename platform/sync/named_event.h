#pragma once
// Manual-reset events shared by the processes of one user. Each name is a
// shared-memory word (its state) with a futex wake; every open handle has a
// watcher thread that turns a change made by any process into a wake of the
// local waits, so named and local objects are waited on together.
#include <string>

#include "platform/threads/wait.h"

// Creates the event, or opens it when it exists (the last error is then
// ERROR_ALREADY_EXISTS and the initial state is ignored). Auto reset is
// refused with ERROR_NOT_SUPPORTED; an object of that name owned by another
// user with ERROR_ACCESS_DENIED.
HANDLE CreateNamedEventObject(bool manualReset, bool initialState, LPCWSTR name);

// With the object lock held: when the handle is a named event, sets its
// state and returns true.
bool SetNamedEventState(HANDLE handle, bool signalled);

// Removes the name: later creations make a new event; handles open now keep
// the old one.
BOOL RemoveNamedEvent(LPCWSTR name);

// The shared-memory object behind a name (for tests).
std::string NamedEventObjectName(LPCWSTR name);
