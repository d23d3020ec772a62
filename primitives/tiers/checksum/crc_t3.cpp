// CRC-32C and CRC-32, tier 3 build.
#define ZT_CHECKSUM_TIER 3
#define ZT_CHECKSUM_CRC32C
#define ZT_CHECKSUM_CRC32
#include "primitives/tiers/checksum/crc_kernels.inl"
