// CRC-32C and CRC-32, tier 1 build (tier 2 runs its CRC-32C).
#define ZT_CHECKSUM_TIER 1
#define ZT_CHECKSUM_CRC32C
#define ZT_CHECKSUM_CRC32
#include "primitives/tiers/checksum/crc_kernels.inl"
