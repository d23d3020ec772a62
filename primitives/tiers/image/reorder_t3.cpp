// Channel reorder, the byte-shuffle build of tiers 3 to 5.
#define ZT_IMAGE_TIER 3
#include "primitives/tiers/image/reorder_kernels.inl"
