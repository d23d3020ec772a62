// Tier-3 moves and zero fill.
#include "primitives/tiers/dispatch/memory_kernels.h"
#include "primitives/tiers/dispatch/memory_tiers.h"

ZT_MEMORY_TIER_VARIANTS(T3, 16)
