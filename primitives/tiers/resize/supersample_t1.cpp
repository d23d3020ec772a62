// Super-sampling of tiers 1 and 2 (the tier-1 build) and the size queries.
#define ZT_SS_TIER 1
#include "primitives/tiers/resize/supersample_tier.inl"

ZT_SS_SIZE(GetSuperSampleBufferSize_T1to2) {
  return supersample_T1::SuperSampleBufferSize(srcWidth, srcHeight, dstWidth, dstHeight, channels, size);
}
ZT_RWS_SIZE(GetResizeWithShiftBufferSize_T1) {
  return supersample_T1::ResizeWithShiftBufferSize(srcRoi, dstRect, channels, interpolation, size);
}
