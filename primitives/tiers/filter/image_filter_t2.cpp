// The image filter, processor tier 2.
#define ZT_FILTER_TIER 2
#include "primitives/tiers/filter/image_filter_tier.inl"
