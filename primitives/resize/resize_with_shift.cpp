#include "primitives/resize/resize_with_shift.h"

#include <cstddef>

#include "primitives/resize/resize_edge_passes.h"
#include "primitives/resize/resize_with_shift_context.h"
#include "primitives/resize/resize_with_shift_driver.h"

namespace {

using EdgePassFn = void (*)(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                            double edgeX1, double edgeY0, double edgeY1);

PrimitiveStatus ResizeWithShiftBytes(int32_t bytesPerPixel, EdgePassFn blend, EdgePassFn fade, const uint8_t* src,
                                     ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                     int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                     double xShift, double yShift, int32_t interpolation, uint8_t* buffer)
{
    ResizeWithShiftContext c;
    PrimitiveStatus status = CheckResizeWithShiftArgs(src, srcSize, srcRoi, dst, dstRect, xFactor, yFactor, xShift,
                                                      yShift, interpolation, buffer, &c);
    if (status != StatusOk)
        return status;
    status = RunResizeWithShift(src, srcSize.width, srcSize.height, srcStep, dst, dstStep, c.dstX0, c.dstY0,
                                c.width, c.height, c.invXFactor, c.invYFactor, c.xOrigin, c.yOrigin, c.areaScale,
                                c.mode, buffer, bytesPerPixel, bytesPerPixel, SampleTypeU8, 0);
    // A refused mode leaves the inner rectangle unwritten: no frame around it.
    if (status < 0)
        return status;
    uint8_t* inner = dst + static_cast<ptrdiff_t>(c.dstY0) * dstStep + static_cast<ptrdiff_t>(c.dstX0) * bytesPerPixel;
    if (c.blendFlag)
        blend(inner, dstStep, c.width, c.height, c.edgeX0, c.edgeX1, c.edgeY0, c.edgeY1);
    if (c.fadeFlag)
        fade(inner, dstStep, c.width, c.height, c.edgeX0, c.edgeX1, c.edgeY0, c.edgeY1);
    return status;
}

} // namespace

PrimitiveStatus ResizeWithShift32_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                     uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor,
                                     double yFactor, double xShift, double yShift, int32_t interpolation,
                                     uint8_t* buffer)
{
    return ResizeWithShiftBytes(4, BlendResizeEdges32, FadeResizeEdges32, src, srcSize, srcStep, srcRoi, dst,
                                dstStep, dstRect, xFactor, yFactor, xShift, yShift, interpolation, buffer);
}

PrimitiveStatus ResizeWithShift24_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                     uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor,
                                     double yFactor, double xShift, double yShift, int32_t interpolation,
                                     uint8_t* buffer)
{
    return ResizeWithShiftBytes(3, BlendResizeEdges24, FadeResizeEdges24, src, srcSize, srcStep, srcRoi, dst,
                                dstStep, dstRect, xFactor, yFactor, xShift, yShift, interpolation, buffer);
}

PrimitiveStatus ResizeWithShift8_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                    uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                    double xShift, double yShift, int32_t interpolation, uint8_t* buffer)
{
    return ResizeWithShiftBytes(1, BlendResizeEdges8, FadeResizeEdges8, src, srcSize, srcStep, srcRoi, dst, dstStep,
                                dstRect, xFactor, yFactor, xShift, yShift, interpolation, buffer);
}
