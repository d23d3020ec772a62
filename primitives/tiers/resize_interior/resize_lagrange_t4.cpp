// Lagrange cubic interior resize kernels of resize by factor, the build that tiers 4 and 5 share (SSE4.1).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <smmintrin.h>

#include "primitives/tiers/resize_interior/resize_interior_t3to5.h"

#define ZT_RSZ_TIER 4
#define ZT_RSZ_NS zt_resize_interior_t4
#define ZT_RSZ_WITH_LAGRANGE

namespace ZT_RSZ_NS {
#include "primitives/tiers/resize_interior/simd_t3to5.inl"
#include "primitives/tiers/resize_interior/cubic_ring_t3to5.inl"
#include "primitives/tiers/resize_interior/lagrange_by_factor_t3to5.inl"
}  // namespace ZT_RSZ_NS

#include "primitives/tiers/resize_interior/kernels_t3to5.inl"
