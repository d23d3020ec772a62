// Super-sampling of tiers 4 and 5: the tier-3 body built again with the
// tier-4 flags; tier 5 runs this build.
#define ZT_SS_TIER 4
#include "primitives/tiers/resize/supersample_tier.inl"

ZT_SS_SIZE(GetSuperSampleBufferSize_T4to5) {
  return supersample_T4::SuperSampleBufferSize(srcWidth, srcHeight, dstWidth, dstHeight, channels, size);
}
ZT_RWS_SIZE(GetResizeWithShiftBufferSize_T4) {
  return supersample_T4::ResizeWithShiftBufferSize(srcRoi, dstRect, channels, interpolation, size);
}
