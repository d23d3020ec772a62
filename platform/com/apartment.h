#pragma once
// COM apartments are per-thread entry counters: every thread may use every
// object, so entering only has to be balanced.
#include "platform/base/hresult.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// S_OK on the thread's first entry, S_FALSE on nested ones.
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
HRESULT CoInitialize(void* reserved);
// Leaves one entry; extra calls are ignored.
void CoUninitialize();

// How many entries the calling thread holds.
int CoApartmentDepth();
