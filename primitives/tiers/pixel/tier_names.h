#pragma once
// Inside a pixel tier source, ZT_PIXEL_T(name) is the build of the tier being
// compiled (ZT_PIXEL_TIER 1 to 4): the entries' suffix and the namespace of
// the build's own helpers.
#define ZT_PIXEL_PASTE2(name, tier) name##_T##tier
#define ZT_PIXEL_PASTE(name, tier) ZT_PIXEL_PASTE2(name, tier)
#define ZT_PIXEL_T(name) ZT_PIXEL_PASTE(name, ZT_PIXEL_TIER)
