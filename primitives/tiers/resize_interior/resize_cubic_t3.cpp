// Weight-table cubic interior resize kernels, tier 3 (SSSE3), with the float kernels that serve tiers 3 to 5.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <tmmintrin.h>

#include "primitives/tiers/resize_interior/resize_interior_t3to5.h"

#define ZT_RSZ_TIER 3
#define ZT_RSZ_NS zt_resize_interior_t3
#define ZT_RSZ_WITH_CUBIC

namespace ZT_RSZ_NS {
#include "primitives/tiers/resize_interior/simd_t3to5.inl"
#include "primitives/tiers/resize_interior/cubic_ring_t3to5.inl"
#include "primitives/tiers/resize_interior/cubic_t3to5.inl"
}  // namespace ZT_RSZ_NS

#include "primitives/tiers/resize_interior/kernels_t3to5.inl"
