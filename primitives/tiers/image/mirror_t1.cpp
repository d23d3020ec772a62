// Mirrors, the build of tier 1 (MirrorImage32InPlace serves every tier).
#define ZT_IMAGE_TIER 1
#include "primitives/tiers/image/mirror_kernels.inl"
