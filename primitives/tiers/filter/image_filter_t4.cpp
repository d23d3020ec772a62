// The image filter, processor tier 4 (also tier 5).
#define ZT_FILTER_TIER 4
#include "primitives/tiers/filter/image_filter_tier.inl"
