/*
 * Keeps each thread's entry count in a thread-local integer; the requested apartment type is
 * ignored and entering never fails.
 */
#include "platform/com/apartment.h"

namespace {
thread_local int t_depth = 0;
}

HRESULT CoInitializeEx(void*, DWORD) { return t_depth++ == 0 ? S_OK : S_FALSE; }

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_depth > 0) --t_depth;
}

int CoApartmentDepth() { return t_depth; }
