// One tier's moves and zero fill (ZT_MEMORY_TIER 1 to 4): the moves of tiers
// 1 and 2 use 8-byte vectors, those of tiers 3 and 4 16-byte ones.
#include "primitives/tiers/dispatch/memory_kernels.h"
#include "primitives/tiers/dispatch/memory_tiers.h"

#define ZT_MEMORY_VARIANTS_PASTE(tier, vectorBytes) ZT_MEMORY_TIER_VARIANTS(T##tier, vectorBytes)
#define ZT_MEMORY_VARIANTS_OF(tier, vectorBytes) ZT_MEMORY_VARIANTS_PASTE(tier, vectorBytes)

ZT_MEMORY_VARIANTS_OF(ZT_MEMORY_TIER, (ZT_MEMORY_TIER >= 3 ? 16 : 8))
