// CRC-32C and CRC-32, tier 4 build (tier 5 runs it too). The processor's CRC
// instructions are not used: the feature test that would allow them never passes.
#define ZT_CHECKSUM_TIER 4
#define ZT_CHECKSUM_CRC32C
#define ZT_CHECKSUM_CRC32
#include "primitives/tiers/checksum/crc_kernels.inl"
