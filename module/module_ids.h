#pragma once
// The identifiers of the module's type library ZENTRIMLib (version 1.2) and
// of its creatable classes. They are published: never change them.
#include "platform/com/guid.h"

// {2C14FA7B-094F-457B-9287-EA6077C255ED}
inline constexpr GUID LIBID_ZENTRIMLib = {0x2C14FA7B, 0x094F, 0x457B, {0x92, 0x87, 0xEA, 0x60, 0x77, 0xC2, 0x55, 0xED}};
inline constexpr WORD kZentrimLibMajor = 1;
inline constexpr WORD kZentrimLibMinor = 2;

// {F74E5945-B73D-403A-A35C-0F0B25D81A6B}
inline constexpr CLSID CLSID_ZTPreview = {0xF74E5945, 0xB73D, 0x403A, {0xA3, 0x5C, 0x0F, 0x0B, 0x25, 0xD8, 0x1A, 0x6B}};
// ZTLive's CLSID is in live/live_ids.h.
