// Cubic border strips for one tier (ZT_RWS_TIER), packed and one plane, in
// single precision. Row sums add their columns from tap 3 down, except in
// the left and right strips and for tap row 1 of the bottom strip (taps 1,
// 2, 3, 0); the sum down the tap rows takes taps 1, 2, 3, 0.
#include "primitives/tiers/resize/border_strips.inl"

namespace {

constexpr int kCubicA[4] = {1, 2, 3, 0};
constexpr int kCubicB[4] = {3, 2, 1, 0};

constexpr FamilyOrders kCubicOrders = {
    {{kCubicB, kCubicB, kCubicA}, {kCubicB, kCubicB, kCubicA}, {kCubicB, kCubicB, kCubicA}},
    {kCubicB, kCubicA, kCubicA},
    {{kCubicA, kCubicA, kCubicA}, {kCubicA, kCubicA, kCubicA}, {kCubicA, kCubicA, kCubicA}},
    {kCubicA, kCubicA, kCubicA},
};

template <typename T>
void BorderCubic(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH,
                 int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                 const float* rowWeights, const float* columnWeights, int32_t topOuterRows, int32_t bottomOuterRows,
                 int32_t leftOuterCols, int32_t rightOuterCols, int32_t topRows, int32_t bottomRows, int32_t leftCols,
                 int32_t rightCols, int32_t pixelStride, int32_t channels, bool plane) {
  const int32_t top[2] = {topOuterRows, topRows};
  const int32_t bottom[2] = {bottomOuterRows, bottomRows};
  const int32_t left[2] = {leftOuterCols, leftCols};
  const int32_t right[2] = {rightOuterCols, rightCols};
  RunStrips<T, 4>(static_cast<const T*>(src), static_cast<T*>(dst), srcStep, dstStep, srcW, srcH, width, height,
                  rowOffsets, columnOffsets, rowWeights, columnWeights, top, bottom, left, right, pixelStride, channels,
                  plane, kCubicOrders);
}

}  // namespace

// A tier source may name the float members apart (one build serving two
// tiers); the default is the tier's own name.
#ifndef ZT_RWS_F32_BORDER_NAME
#define ZT_RWS_F32_BORDER_NAME ZT_RWS_T
#endif

#define ZT_RWS_BORDER_CUBIC_MEMBERS(suffix, type, NAME)                                                             \
  ZT_DECLARE_BORDER_CUBIC_PACKED(NAME(ResizeBorderCubicPacked##suffix)) {                                           \
    BorderCubic<type>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets, rowWeights, \
                      columnWeights, topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topRows,         \
                      bottomRows, leftCols, rightCols, pixelStride, channels, false);                               \
  }                                                                                                                 \
  ZT_DECLARE_BORDER_CUBIC_PLANE(NAME(ResizeBorderCubicPlane##suffix)) {                                             \
    BorderCubic<type>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets, rowWeights, \
                      columnWeights, topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topRows,         \
                      bottomRows, leftCols, rightCols, 1, 1, true);                                                 \
  }

ZT_RWS_BORDER_CUBIC_MEMBERS(U8, uint8_t, ZT_RWS_T)
ZT_RWS_BORDER_CUBIC_MEMBERS(U16, uint16_t, ZT_RWS_T)
ZT_RWS_BORDER_CUBIC_MEMBERS(S16, int16_t, ZT_RWS_T)
ZT_RWS_BORDER_CUBIC_MEMBERS(F32, float, ZT_RWS_F32_BORDER_NAME)
