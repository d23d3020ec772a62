// Row copy and fill helpers, processor tier 4 (also tier 5).
#define ZT_IMAGE_TIER 4
#include "primitives/tiers/image/row_block_helpers.inl"
