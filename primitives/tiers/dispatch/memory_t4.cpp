// Tier-4 moves and zero fill; tier 5 runs this build.
#include "primitives/tiers/dispatch/memory_kernels.h"
#include "primitives/tiers/dispatch/memory_tiers.h"

ZT_MEMORY_TIER_VARIANTS(T4, 16)

void MoveBytesKernel_T5(const void* src, void* dst, int32_t n) { MoveBytesKernel_T4(src, dst, n); }
PrimitiveStatus MoveSamples32_T5(const void* src, void* dst, int32_t n) { return MoveSamples32_T4(src, dst, n); }
PrimitiveStatus MoveSamples16_T5(const void* src, void* dst, int32_t n) { return MoveSamples16_T4(src, dst, n); }
void ZeroBytesKernel_T5(void* dst, int32_t n) { ZeroBytesKernel_T4(dst, n); }
PrimitiveStatus ZeroBytes_T5(void* dst, int32_t n) { return ZeroBytes_T4(dst, n); }
