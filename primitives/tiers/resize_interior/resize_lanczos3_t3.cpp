// Lanczos-3 interior resize kernels, with weight tables and by factor, tier 3 (SSSE3).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <tmmintrin.h>

#include "primitives/audio/signal_group.h"
#include "primitives/tiers/resize_interior/resize_interior_t3to5.h"

#define ZT_RSZ_TIER 3
#define ZT_RSZ_NS zt_resize_interior_t3
#define ZT_RSZ_WITH_LANCZOS3
#define ZT_RSZ_COPY32(from, to, count) static_cast<void>(CopySamples32_T3(from, to, count))

namespace ZT_RSZ_NS {
#include "primitives/tiers/resize_interior/simd_t3to5.inl"
#include "primitives/tiers/resize_interior/lanczos3_t3to5.inl"
}  // namespace ZT_RSZ_NS

#include "primitives/tiers/resize_interior/kernels_t3to5.inl"
