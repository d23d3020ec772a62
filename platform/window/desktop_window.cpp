#include "platform/window/window.h"

// Odd, so never one of the null back-end's handles (multiples of four), and
// away from the special handles (null, small Z-order values, negative parents).
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x10011)); }
