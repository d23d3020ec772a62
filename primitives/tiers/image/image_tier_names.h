#pragma once
// Inside an image tier source, ZT_IMAGE_T(name) is the build of the tier being
// compiled (ZT_IMAGE_TIER 1 to 4): the suffix of its entries and kernels and
// the namespace of the build's own helpers.
#include <cstddef>
#include <cstdint>

#include "primitives/dispatch/tier_names.h"

#define ZT_IMAGE_T(name) ZT_TIER_NAME(name, ZT_IMAGE_TIER)
