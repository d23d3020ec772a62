// Row copy and fill helpers, processor tier 2.
#define ZT_IMAGE_TIER 2
#include "primitives/tiers/image/row_block_helpers.inl"
