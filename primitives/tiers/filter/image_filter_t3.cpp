// The image filter, processor tier 3.
#define ZT_FILTER_TIER 3
#include "primitives/tiers/filter/image_filter_tier.inl"
