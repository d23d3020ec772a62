// Adler-32, tier 3 build.
#define ZT_CHECKSUM_TIER 3
#include "primitives/tiers/checksum/adler32_kernel.inl"
