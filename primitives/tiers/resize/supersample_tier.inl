// One tier's build of super-sampling (ZT_SS_TIER 1 to 4): ZT_SS_T(name) is
// the name with the tier's suffix, ZT_SS_NS the namespace of its helpers.
#include "primitives/dispatch/tier_names.h"
#include "primitives/tiers/resize/supersample_tiers.h"

#define ZT_SS_T(name) ZT_TIER_NAME(name, ZT_SS_TIER)
#define ZT_SS_NS ZT_TIER_NAME(supersample, ZT_SS_TIER)

#include "primitives/tiers/resize/supersample_setup.inl"
#if ZT_SS_TIER <= 2
#include "primitives/tiers/resize/supersample_block.inl"
#else
#include "primitives/tiers/resize/supersample_rows.inl"
#include "primitives/tiers/resize/supersample_kernels.inl"
#endif
