// Super-sampling of tier 2: the tier-1 body built with the tier-2 flags.
#define ZT_SS_TIER 2
#include "primitives/tiers/resize/supersample_tier.inl"

ZT_RWS_SIZE(GetResizeWithShiftBufferSize_T2) {
  return supersample_T2::ResizeWithShiftBufferSize(srcRoi, dstRect, channels, interpolation, size);
}
