#pragma once
// Inside a pixel tier source, ZT_PIXEL_T(name) is the build of the tier being
// compiled (ZT_PIXEL_TIER 1 to 4): the entries' suffix and the namespace of
// the build's own helpers.
#include "primitives/dispatch/tier_names.h"

#define ZT_PIXEL_T(name) ZT_TIER_NAME(name, ZT_PIXEL_TIER)
