// Super-sampling of tier 3: the road-choosing drivers and their kernels.
#define ZT_SS_TIER 3
#include "primitives/tiers/resize/supersample_tier.inl"

ZT_SS_SIZE(GetSuperSampleBufferSize_T3) {
  return supersample_T3::SuperSampleBufferSize(srcWidth, srcHeight, dstWidth, dstHeight, channels, size);
}
ZT_RWS_SIZE(GetResizeWithShiftBufferSize_T3) {
  return supersample_T3::ResizeWithShiftBufferSize(srcRoi, dstRect, channels, interpolation, size);
}
