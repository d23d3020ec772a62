// The image filter of one vector tier (ZT_FILTER_TIER 1 to 4; tier 5 runs the
// tier-4 build). Everything but the _Tn entry points has internal linkage, so
// no two tiers share a copy of a helper.
#include <emmintrin.h>
#if ZT_FILTER_TIER >= 3
#include <tmmintrin.h>
#endif

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/dispatch/tier_names.h"
#include "primitives/tiers/filter/filter_kernel_constants.h"
#include "primitives/tiers/filter/filter_tiers.h"

#define ZT_FT(name) ZT_TIER_NAME(name, ZT_FILTER_TIER)

#include "primitives/tiers/filter/filter_normalize_row.inl"
#include "primitives/tiers/filter/filter_accumulate_row.inl"
#include "primitives/tiers/filter/filter_vector_driver.inl"
#include "primitives/tiers/filter/filter_scalar_path.inl"
#include "primitives/tiers/filter/filter_entries.inl"
