#pragma once
// The live source's class identifier, published in the module's type
// library: never change it.
#include "platform/com/guid.h"

// {C08A797F-5CCF-4251-B22F-27AAA7ECABF3}
inline constexpr CLSID CLSID_ZTLive = {0xC08A797F, 0x5CCF, 0x4251, {0xB2, 0x2F, 0x27, 0xAA, 0xA7, 0xEC, 0xAB, 0xF3}};
