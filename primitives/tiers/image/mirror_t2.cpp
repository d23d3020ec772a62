// Mirrors, the build of tier 2 (MirrorImage32 serves tiers 2 to 5).
#define ZT_IMAGE_TIER 2
#include "primitives/tiers/image/mirror_kernels.inl"
