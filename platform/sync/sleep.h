#pragma once
#include "platform/base/types.h"

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Sleeps ms milliseconds; 0 yields the rest of the time slice.
void Sleep(DWORD ms);
