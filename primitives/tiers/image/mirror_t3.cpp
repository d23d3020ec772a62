// Mirrors, the build of tier 3 (the in-place mirrors serve tiers 3 to 5).
#define ZT_IMAGE_TIER 3
#include "primitives/tiers/image/mirror_kernels.inl"
