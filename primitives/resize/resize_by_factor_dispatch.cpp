/*
 * Routes the public resize-by-factor calls to the processor-tier variants. Each pixel size has its
 * own table of six variants, and each entry hands its arguments unchanged to the table of its size
 * and returns the resulting status as it is. Nothing is checked here, so bad pointers, sizes or
 * factors travel on with the call.
 */
#include "primitives/resize/resize_by_factor.h"

// Constant initialization makes the tables ready before any static constructor runs. The header's
// extern declarations give these const objects external linkage; without them they would be local
// to this file.
constinit const PrimitiveDispatchTable<ResizeByFactorFn> ResizeByFactor32Table =
    MakeDispatchTable("ResizeByFactor32", ResizeByFactor32_T0, ResizeByFactor32_T1, ResizeByFactor32_T2,
                      ResizeByFactor32_T3, ResizeByFactor32_T4, ResizeByFactor32_T5);
// Variants go in ascending tier order. All share one signature, so a swapped pair or a variant of
// another pixel size would still compile.
constinit const PrimitiveDispatchTable<ResizeByFactorFn> ResizeByFactor24Table =
    MakeDispatchTable("ResizeByFactor24", ResizeByFactor24_T0, ResizeByFactor24_T1, ResizeByFactor24_T2,
                      ResizeByFactor24_T3, ResizeByFactor24_T4, ResizeByFactor24_T5);
constinit const PrimitiveDispatchTable<ResizeByFactorFn> ResizeByFactor8Table =
    MakeDispatchTable("ResizeByFactor8", ResizeByFactor8_T0, ResizeByFactor8_T1, ResizeByFactor8_T2, ResizeByFactor8_T3,
                      ResizeByFactor8_T4, ResizeByFactor8_T5);

PrimitiveStatus ResizeByFactor32(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                 int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                 int32_t interpolation) {
  return ResizeByFactor32Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor, interpolation);
}

PrimitiveStatus ResizeByFactor24(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                 int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                 int32_t interpolation) {
  return ResizeByFactor24Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor, interpolation);
}

PrimitiveStatus ResizeByFactor8(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                int32_t interpolation) {
  return ResizeByFactor8Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor, interpolation);
}
