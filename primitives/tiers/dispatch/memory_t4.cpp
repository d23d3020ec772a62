// Tier-4 moves and zero fill; tier 5 runs this build.
#define ZT_MEMORY_TIER 4
#include "primitives/tiers/dispatch/memory_tier.inl"

// These forward their arguments untouched and hand back the tier-4 status as it is, so a null
// pointer or a zero or negative n gets the tier-4 answer without a check here.
void MoveBytesKernel_T5(const void* src, void* dst, int32_t n) { MoveBytesKernel_T4(src, dst, n); }
PrimitiveStatus MoveSamples32_T5(const void* src, void* dst, int32_t n) { return MoveSamples32_T4(src, dst, n); }
PrimitiveStatus MoveSamples16_T5(const void* src, void* dst, int32_t n) { return MoveSamples16_T4(src, dst, n); }
void ZeroBytesKernel_T5(void* dst, int32_t n) { ZeroBytesKernel_T4(dst, n); }
PrimitiveStatus ZeroBytes_T5(void* dst, int32_t n) { return ZeroBytes_T4(dst, n); }
