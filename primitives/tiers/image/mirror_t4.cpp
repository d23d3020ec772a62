// Mirrors, the build of tiers 4 and 5 (MirrorImage24 only).
#define ZT_IMAGE_TIER 4
#include "primitives/tiers/image/mirror_kernels.inl"
