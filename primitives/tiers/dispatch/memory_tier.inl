// One tier's moves and zero fill (ZT_MEMORY_TIER 1 to 5): the moves of tiers
// 1 and 2 use 8-byte vectors, those of tiers 3 to 5 16-byte ones.
#include "primitives/dispatch/tier_names.h"
#include "primitives/tiers/dispatch/memory_kernels.h"
#include "primitives/tiers/dispatch/memory_tiers.h"

// The suffix is expanded (T1 .. T5) before the variants paste it.
#define ZT_MEMORY_VARIANTS_OF(suffix, vectorBytes) ZT_MEMORY_TIER_VARIANTS(suffix, vectorBytes)

ZT_MEMORY_VARIANTS_OF(ZT_TIER_BARE_NAME(, ZT_MEMORY_TIER), (ZT_MEMORY_TIER >= 3 ? 16 : 8))
