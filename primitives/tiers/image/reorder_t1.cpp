// Channel reorder, the scalar build of tiers 1 and 2.
#define ZT_IMAGE_TIER 1
#include "primitives/tiers/image/reorder_kernels.inl"
