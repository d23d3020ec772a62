// Lanczos-3 border strips for one tier (ZT_RWS_TIER) in single precision.
// Packed pixels: row sums in order B (taps 5, 4, 3, 2, 1, 0), tap row 1 of
// the left, right and bottom strips in order A (1, 2, 3, 5, 4, 0), the sum
// down the rows in order A. One plane: row sums from tap 0 up, the sum down
// the rows in order A except in the innermost left band (from tap 0 up).
#include "primitives/tiers/resize/border_strips.inl"

namespace {

constexpr int kOrderA[6] = {1, 2, 3, 5, 4, 0};
constexpr int kOrderB[6] = {5, 4, 3, 2, 1, 0};
constexpr int kAscending[6] = {0, 1, 2, 3, 4, 5};

constexpr FamilyOrders kPackedOrders = {
    {{kOrderB, kOrderB, kOrderA}, {kOrderB, kOrderB, kOrderA}, {kOrderB, kOrderB, kOrderA}},
    {kOrderB, kOrderA, kOrderA},
    {{kOrderB, kOrderA, kOrderA}, {kOrderB, kOrderA, kOrderA}, {kOrderB, kOrderA, kOrderA}},
    {kOrderB, kOrderA, kOrderA},
};

constexpr FamilyOrders kPlaneOrders = {
    {{kAscending, kAscending, kOrderA}, {kAscending, kAscending, kOrderA}, {kAscending, kAscending, kOrderA}},
    {kAscending, kAscending, kOrderA},
    {{kAscending, kAscending, kOrderA}, {kAscending, kAscending, kOrderA}, {kAscending, kAscending, kAscending}},
    {kAscending, kAscending, kOrderA},
};

template <typename T>
void BorderLanczos3(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH,
                    int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                    const float* columnWeights, const float* rowWeights, const int32_t* counts, int32_t pixelStride,
                    int32_t channels, bool plane) {
  // counts: outer, mid and full, each as top, bottom, left, right.
  const int32_t top[3] = {counts[0], counts[4], counts[8]};
  const int32_t bottom[3] = {counts[1], counts[5], counts[9]};
  const int32_t left[3] = {counts[2], counts[6], counts[10]};
  const int32_t right[3] = {counts[3], counts[7], counts[11]};
  RunStrips<T, 6>(static_cast<const T*>(src), static_cast<T*>(dst), srcStep, dstStep, srcW, srcH, width, height,
                  rowOffsets, columnOffsets, rowWeights, columnWeights, top, bottom, left, right, pixelStride, channels,
                  plane, plane ? kPlaneOrders : kPackedOrders);
}

}  // namespace

// A tier source may name the float members apart (one build serving two
// tiers); the default is the tier's own name.
#ifndef ZT_RWS_F32_BORDER_NAME
#define ZT_RWS_F32_BORDER_NAME ZT_RWS_T
#endif

#define ZT_RWS_BORDER_LANCZOS3_MEMBERS(suffix, type, NAME)                                                 \
  ZT_DECLARE_BORDER_LANCZOS3_PACKED(NAME(ResizeBorderLanczos3Packed##suffix)) {                            \
    const int32_t counts[12] = {                                                                           \
        topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topMidRows, bottomMidRows,           \
        leftMidCols,  rightMidCols,    topRows,       bottomRows,     leftCols,   rightCols};              \
    BorderLanczos3<type>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets, \
                         columnWeights, rowWeights, counts, pixelStride, channels, false);                 \
  }                                                                                                        \
  ZT_DECLARE_BORDER_LANCZOS3_PLANE(NAME(ResizeBorderLanczos3Plane##suffix)) {                              \
    const int32_t counts[12] = {                                                                           \
        topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topMidRows, bottomMidRows,           \
        leftMidCols,  rightMidCols,    topRows,       bottomRows,     leftCols,   rightCols};              \
    BorderLanczos3<type>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets, \
                         columnWeights, rowWeights, counts, 1, 1, true);                                   \
  }

ZT_RWS_BORDER_LANCZOS3_MEMBERS(U8, uint8_t, ZT_RWS_T)
ZT_RWS_BORDER_LANCZOS3_MEMBERS(U16, uint16_t, ZT_RWS_T)
ZT_RWS_BORDER_LANCZOS3_MEMBERS(S16, int16_t, ZT_RWS_T)
ZT_RWS_BORDER_LANCZOS3_MEMBERS(F32, float, ZT_RWS_F32_BORDER_NAME)
