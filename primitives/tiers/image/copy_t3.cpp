// Image copies, the build of tiers 3 to 5.
#define ZT_IMAGE_TIER 3
#include "primitives/tiers/image/copy_kernels.inl"
