// Lanczos-3 border strips, tier 4: the tier-3 body built again (the two
// compute identically); the float members serve tier 5 too, and tier 5's
// names of the integer members pass on to tier 4's.
#define ZT_RWS_TIER 4
#define ZT_RWS_F32_BORDER_NAME ZT_RWS_T4TO5_NAME
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/border_lanczos3.inl"

#define ZT_RWS_T5_LANCZOS3(suffix)                                                                                \
    ZT_RWS_T5_FORWARD(ZT_DECLARE_BORDER_LANCZOS3_PACKED, ResizeBorderLanczos3Packed##suffix, src, dst, srcStep,   \
                      dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets, columnWeights, rowWeights,   \
                      topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topMidRows, bottomMidRows,    \
                      leftMidCols, rightMidCols, topRows, bottomRows, leftCols, rightCols, pixelStride, channels) \
    ZT_RWS_T5_FORWARD(ZT_DECLARE_BORDER_LANCZOS3_PLANE, ResizeBorderLanczos3Plane##suffix, src, dst, srcStep,     \
                      dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets, columnWeights, rowWeights,   \
                      topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topMidRows, bottomMidRows,    \
                      leftMidCols, rightMidCols, topRows, bottomRows, leftCols, rightCols)

ZT_RWS_T5_LANCZOS3(U8)
ZT_RWS_T5_LANCZOS3(U16)
ZT_RWS_T5_LANCZOS3(S16)
