// Row copy and fill helpers, processor tier 1.
#define ZT_IMAGE_TIER 1
#include "primitives/tiers/image/row_block_helpers.inl"
