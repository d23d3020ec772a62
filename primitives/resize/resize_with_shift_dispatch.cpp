/*
 * Binds each public resize entry to its six tier variants and forwards calls to them. An entry
 * passes its arguments unchanged to its table, which runs a variant and hands back that variant's
 * status. No argument is checked on the way, so null pointers and bad sizes reach the variant as
 * given. The tables are const, so the entries change no state of their own.
 */
#include "primitives/resize/resize_with_shift.h"
#include "primitives/tiers/resize/supersample_tiers.h"

// constinit makes the build fail if the table would need code at start-up, so a static constructor
// in another file finds it already filled. The variants are listed from tier 0 to tier 5; two of
// them swapped would still compile, because they share one signature.
constinit const PrimitiveDispatchTable<ResizeWithShiftFn> ResizeWithShift32Table =
    MakeDispatchTable("ResizeWithShift32", ResizeWithShift32_T0, ResizeWithShift32_T1, ResizeWithShift32_T2,
                      ResizeWithShift32_T3, ResizeWithShift32_T4, ResizeWithShift32_T5);
constinit const PrimitiveDispatchTable<ResizeWithShiftFn> ResizeWithShift24Table =
    MakeDispatchTable("ResizeWithShift24", ResizeWithShift24_T0, ResizeWithShift24_T1, ResizeWithShift24_T2,
                      ResizeWithShift24_T3, ResizeWithShift24_T4, ResizeWithShift24_T5);
constinit const PrimitiveDispatchTable<ResizeWithShiftFn> ResizeWithShift8Table =
    MakeDispatchTable("ResizeWithShift8", ResizeWithShift8_T0, ResizeWithShift8_T1, ResizeWithShift8_T2,
                      ResizeWithShift8_T3, ResizeWithShift8_T4, ResizeWithShift8_T5);
// The size query needs a table type of its own because its signature differs. Its answer has to
// cover the buffer use of the resize variant that runs later, so a change to what a mode carves
// must be matched in the size formula.
constinit const PrimitiveDispatchTable<GetResizeWithShiftBufferSizeFn> GetResizeWithShiftBufferSizeTable =
    MakeDispatchTable("GetResizeWithShiftBufferSize", GetResizeWithShiftBufferSize_T0, GetResizeWithShiftBufferSize_T1,
                      GetResizeWithShiftBufferSize_T2, GetResizeWithShiftBufferSize_T3, GetResizeWithShiftBufferSize_T4,
                      GetResizeWithShiftBufferSize_T5);

PrimitiveStatus ResizeWithShift32(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                  uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                  double xShift, double yShift, int32_t interpolation, uint8_t* buffer) {
  return ResizeWithShift32Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, xFactor, yFactor, xShift, yShift,
                                interpolation, buffer);
}

PrimitiveStatus ResizeWithShift24(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                  uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                  double xShift, double yShift, int32_t interpolation, uint8_t* buffer) {
  return ResizeWithShift24Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, xFactor, yFactor, xShift, yShift,
                                interpolation, buffer);
}

PrimitiveStatus ResizeWithShift8(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                 int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor, double xShift,
                                 double yShift, int32_t interpolation, uint8_t* buffer) {
  return ResizeWithShift8Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, xFactor, yFactor, xShift, yShift,
                               interpolation, buffer);
}

PrimitiveStatus GetResizeWithShiftBufferSize(ImageRect srcRoi, ImageRect dstRect, int32_t channels,
                                             int32_t interpolation, int32_t* size) {
  return GetResizeWithShiftBufferSizeTable(srcRoi, dstRect, channels, interpolation, size);
}
