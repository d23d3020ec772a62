// Adler-32, tier 2 build.
#define ZT_CHECKSUM_TIER 2
#include "primitives/tiers/checksum/adler32_kernel.inl"
