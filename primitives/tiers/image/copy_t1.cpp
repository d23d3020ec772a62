// Image copies, the build of tiers 1 and 2.
#define ZT_IMAGE_TIER 1
#include "primitives/tiers/image/copy_kernels.inl"
