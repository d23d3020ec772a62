// Adler-32, tier 1 build.
#define ZT_CHECKSUM_TIER 1
#include "primitives/tiers/checksum/adler32_kernel.inl"
