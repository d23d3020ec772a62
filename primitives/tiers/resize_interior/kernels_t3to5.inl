// The exported kernels of one tier build (ZT_RSZ_TIER 3 or 4) of the families
// that the including source names (ZT_RSZ_WITH_<family>), bound to the bodies
// of the build's namespace ZT_RSZ_NS. Tier 3's carry _T3; tier 4's serve
// tier 5 too and carry _T4to5. The one-build kernels (_T3to5) are defined by
// the tier-3 build.
#include "primitives/dispatch/tier_names.h"

#if ZT_RSZ_TIER == 3
#define ZT_RSZ_NAME(name) ZT_TIER_NAME(name, 3)
#else
#define ZT_RSZ_NAME(name) ZT_TIER_RUN_NAME(name, 4, 5)
#endif

#ifdef ZT_RSZ_WITH_NEAREST
#define ZT_RSZ_NEAREST_CH4(Type, T)                                                            \
  ZT_DECLARE_NEAREST(ZT_RSZ_NAME(ResizeNearestRows##Type##Ch4)) {                              \
    ZT_RSZ_NS::NearestRowsCh4<T>(src, dst, dstStep, width, height, rowOffsets, columnOffsets); \
  }
ZT_RSZ_NEAREST_CH4(U8, uint8_t)
ZT_RSZ_NEAREST_CH4(U16, uint16_t)
ZT_RSZ_NEAREST_CH4(F32, uint32_t)
#undef ZT_RSZ_NEAREST_CH4
#endif

#ifdef ZT_RSZ_WITH_LINEAR
#define ZT_RSZ_LINEAR(Type, Body)                                                                                    \
  ZT_DECLARE_LINEAR_PACKED(ZT_RSZ_NAME(ResizeLinearRowsPacked##Type)) {                                              \
    ZT_RSZ_NS::Body(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, \
                    rowBufferA, rowBufferB, pixelStride, channels, false);                                           \
  }                                                                                                                  \
  ZT_DECLARE_LINEAR_PLANE(ZT_RSZ_NAME(ResizeLinearRowsPlane##Type)) {                                                \
    ZT_RSZ_NS::Body(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, \
                    rowBufferA, rowBufferB, 1, 1, true);                                                             \
  }
ZT_RSZ_LINEAR(U8, LinearRowsInt<uint8_t>)
ZT_RSZ_LINEAR(U16, LinearRowsInt<uint16_t>)
ZT_RSZ_LINEAR(S16, LinearRowsInt<int16_t>)
ZT_RSZ_LINEAR(F32, LinearRowsF32)
#undef ZT_RSZ_LINEAR
#endif

#if defined(ZT_RSZ_WITH_LAGRANGE) || defined(ZT_RSZ_WITH_CUBIC)
#define ZT_RSZ_CUBIC(Packed, Plane, Body)                                                                            \
  ZT_DECLARE_CUBIC_PACKED(Packed) {                                                                                  \
    ZT_RSZ_NS::Body(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, \
                    rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, pixelStride, channels, false);                   \
  }                                                                                                                  \
  ZT_DECLARE_CUBIC_PLANE(Plane) {                                                                                    \
    ZT_RSZ_NS::Body(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, \
                    rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, 1, 1, true);                                     \
  }
#endif
#ifdef ZT_RSZ_WITH_LAGRANGE
ZT_RSZ_CUBIC(ZT_RSZ_NAME(ResizeCubicRowsPackedByFactorU8), ZT_RSZ_NAME(ResizeCubicRowsPlaneByFactorU8),
             LagrangeRows<uint8_t>)
ZT_RSZ_CUBIC(ZT_RSZ_NAME(ResizeCubicRowsPackedByFactorU16), ZT_RSZ_NAME(ResizeCubicRowsPlaneByFactorU16),
             LagrangeRows<uint16_t>)
ZT_RSZ_CUBIC(ZT_RSZ_NAME(ResizeCubicRowsPackedByFactorF32), ZT_RSZ_NAME(ResizeCubicRowsPlaneByFactorF32),
             LagrangeRows<float>)
#endif
#ifdef ZT_RSZ_WITH_CUBIC
ZT_RSZ_CUBIC(ZT_RSZ_NAME(ResizeCubicRowsPackedU8), ZT_RSZ_NAME(ResizeCubicRowsPlaneU8), CubicRows<uint8_t>)
ZT_RSZ_CUBIC(ZT_RSZ_NAME(ResizeCubicRowsPackedU16), ZT_RSZ_NAME(ResizeCubicRowsPlaneU16), CubicRows<uint16_t>)
ZT_RSZ_CUBIC(ZT_RSZ_NAME(ResizeCubicRowsPackedS16), ZT_RSZ_NAME(ResizeCubicRowsPlaneS16), CubicRows<int16_t>)
#if ZT_RSZ_TIER == 3
ZT_RSZ_CUBIC(ResizeCubicRowsPackedF32_T3to5, ResizeCubicRowsPlaneF32_T3to5, CubicRows<float>)
#endif
#endif
#undef ZT_RSZ_CUBIC

#ifdef ZT_RSZ_WITH_LANCZOS3
#define ZT_RSZ_LANCZOS3(Type, T)                                                                                 \
  ZT_DECLARE_LANCZOS3_PACKED(ZT_RSZ_NAME(ResizeLanczos3RowsPacked##Type)) {                                      \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                \
    ZT_RSZ_NS::Lanczos3Rows<T>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, \
                               columnWeights, buffers, pixelStride, channels, false);                            \
  }                                                                                                              \
  ZT_DECLARE_LANCZOS3_PLANE(ZT_RSZ_NAME(ResizeLanczos3RowsPlane##Type)) {                                        \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                \
    ZT_RSZ_NS::Lanczos3Rows<T>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, \
                               columnWeights, buffers, 1, 1, true);                                              \
  }
ZT_RSZ_LANCZOS3(U8, uint8_t)
ZT_RSZ_LANCZOS3(U16, uint16_t)
ZT_RSZ_LANCZOS3(F32, float)
ZT_RSZ_LANCZOS3(S16, int16_t)
#undef ZT_RSZ_LANCZOS3

#define ZT_RSZ_LANCZOS3_BY_FACTOR(Type, T)                                                                           \
  ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ZT_RSZ_NAME(ResizeLanczos3RowsPackedByFactor##Type)) {                        \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                    \
    ZT_RSZ_NS::Lanczos3RowsByFactor<T>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets,         \
                                       rowWeights, columnWeights, buffers, columnsLeft, rowsAbove, columnsAvailable, \
                                       rowsAvailable, singleRowAdvance, pixelStride, channels, false);               \
  }                                                                                                                  \
  ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ZT_RSZ_NAME(ResizeLanczos3RowsPlaneByFactor##Type)) {                          \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                    \
    ZT_RSZ_NS::Lanczos3RowsByFactor<T>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets,         \
                                       rowWeights, columnWeights, buffers, columnsLeft, rowsAbove, columnsAvailable, \
                                       rowsAvailable, singleRowAdvance, 1, 1, true);                                 \
  }
ZT_RSZ_LANCZOS3_BY_FACTOR(U8, uint8_t)
ZT_RSZ_LANCZOS3_BY_FACTOR(U16, uint16_t)
ZT_RSZ_LANCZOS3_BY_FACTOR(F32, float)
#undef ZT_RSZ_LANCZOS3_BY_FACTOR
#endif

#if ZT_RSZ_TIER == 3 && defined(ZT_RSZ_WITH_NEAREST)
#define ZT_RSZ_NEAREST_SHARED(Type, T)                                                                              \
  ZT_DECLARE_NEAREST_CH3(ResizeNearestRows##Type##Ch3_T3to5) {                                                      \
    ZT_RSZ_NS::NearestRowsTwoAStep<T, 3>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, pixelStride); \
  }                                                                                                                 \
  ZT_DECLARE_NEAREST(ResizeNearestRows##Type##Ch1_T3to5) {                                                          \
    ZT_RSZ_NS::NearestRowsTwoAStep<T, 1>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, 1);           \
  }
ZT_RSZ_NEAREST_SHARED(U8, uint8_t)
ZT_RSZ_NEAREST_SHARED(U16, uint16_t)
ZT_RSZ_NEAREST_SHARED(F32, uint32_t)
#undef ZT_RSZ_NEAREST_SHARED
#endif

#undef ZT_RSZ_NAME
