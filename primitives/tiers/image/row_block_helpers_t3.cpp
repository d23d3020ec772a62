// Row copy and fill helpers, processor tier 3.
#define ZT_IMAGE_TIER 3
#include "primitives/tiers/image/row_block_helpers.inl"
