// CRC-32, tier 2 build.
#define ZT_CHECKSUM_TIER 2
#define ZT_CHECKSUM_CRC32
#include "primitives/tiers/checksum/crc_kernels.inl"
