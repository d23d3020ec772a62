// The image filter, processor tier 1.
#define ZT_FILTER_TIER 1
#include "primitives/tiers/filter/image_filter_tier.inl"
