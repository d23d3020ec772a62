// Linear border strips of float samples, tier 4, and tier 5's names for them.
#define ZT_RWS_TIER 4
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/border_linear.inl"

ZT_RWS_T5_FORWARD(ZT_DECLARE_BORDER_LINEAR_PACKED, ResizeBorderLinearPackedF32, src, dst, srcStep, dstStep, srcW,
                  srcH, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, topRows, bottomRows,
                  leftCols, rightCols, pixelStride, channels)
ZT_RWS_T5_FORWARD(ZT_DECLARE_BORDER_LINEAR_PLANE, ResizeBorderLinearPlaneF32, src, dst, srcStep, dstStep, srcW,
                  srcH, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, topRows, bottomRows,
                  leftCols, rightCols)
