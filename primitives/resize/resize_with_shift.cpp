/*
 * Runs a resize with shift in three stages: check the arguments and derive the geometry, resize
 * into the inner rectangle, then treat the frame around it if the interpolation flags ask for
 * that. The context filled by the check carries everything between the stages. The tier-0 entries
 * differ only in pixel size and the matching pair of edge passes, and the caller supplies the work
 * buffer.
 */
#include "primitives/resize/resize_with_shift.h"

#include <cstddef>

#include "primitives/resize/resize_edge_passes.h"
#include "primitives/resize/resize_with_shift_context.h"
#include "primitives/resize/resize_with_shift_driver.h"
#include "primitives/resize/resize_with_shift_entry.h"

PrimitiveStatus RunResizeWithShiftEntry(const ResizeWithShiftKernelSet& kernels, int32_t bytesPerPixel,
                                        ResizeEdgePassFn blend, ResizeEdgePassFn fade, const uint8_t* src,
                                        ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                        int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                        double xShift, double yShift, int32_t interpolation, uint8_t* buffer) {
  // Filled by the check and read only once that has returned StatusOk.
  ResizeWithShiftContext c;
  PrimitiveStatus status = CheckResizeWithShiftArgs(src, srcSize, srcRoi, dst, dstRect, xFactor, yFactor, xShift,
                                                    yShift, interpolation, buffer, &c);
  if (status != StatusOk) return status;
  // The source region is not passed on: the driver gets the inner rectangle, inverse factors,
  // origins and mode from the context, not the caller's raw factors, shifts and interpolation
  // value.
  status = RunResizeWithShiftWith(kernels, src, srcSize.width, srcSize.height, srcStep, dst, dstStep, c.dstX0, c.dstY0,
                                  c.width, c.height, c.invXFactor, c.invYFactor, c.xOrigin, c.yOrigin, c.areaScale,
                                  c.mode, buffer, bytesPerPixel, bytesPerPixel, SampleTypeU8, 0);
  // A refused mode leaves the inner rectangle unwritten: no frame around it.
  if (status < 0) return status;
  // First pixel of the inner rectangle, from which the edge passes reach back to row and column
  // -1. For dstX0 10, dstY0 2, a step of 400 and 4 bytes per pixel the offset is 840.
  uint8_t* inner = dst + static_cast<ptrdiff_t>(c.dstY0) * dstStep + static_cast<ptrdiff_t>(c.dstX0) * bytesPerPixel;
  // Runs after the resize because the frame is computed from finished inner pixels.
  if (c.blendFlag) blend(inner, dstStep, c.width, c.height, c.edgeX0, c.edgeX1, c.edgeY0, c.edgeY1);
  // If both flags are set, the fade comes last and replaces the blended frame, since it does not
  // read what is there.
  if (c.fadeFlag) fade(inner, dstStep, c.width, c.height, c.edgeX0, c.edgeX1, c.edgeY0, c.edgeY1);
  // A positive driver status does not stop the edge passes and still reaches the caller.
  return status;
}

// The edge passes receive no pixel size, so the pair given here must match the byte count beside
// it; a mismatch would compile but step through the rows wrongly.
PrimitiveStatus ResizeWithShift32_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                     uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                     double xShift, double yShift, int32_t interpolation, uint8_t* buffer) {
  return RunResizeWithShiftEntry(ResizeWithShiftKernelsT0, 4, BlendResizeEdges32, FadeResizeEdges32, src, srcSize,
                                 srcStep, srcRoi, dst, dstStep, dstRect, xFactor, yFactor, xShift, yShift,
                                 interpolation, buffer);
}

PrimitiveStatus ResizeWithShift24_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                     uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                     double xShift, double yShift, int32_t interpolation, uint8_t* buffer) {
  return RunResizeWithShiftEntry(ResizeWithShiftKernelsT0, 3, BlendResizeEdges24, FadeResizeEdges24, src, srcSize,
                                 srcStep, srcRoi, dst, dstStep, dstRect, xFactor, yFactor, xShift, yShift,
                                 interpolation, buffer);
}

// One byte per pixel uses the same kernel set as the wider formats; only the byte count tells the
// driver the difference.
PrimitiveStatus ResizeWithShift8_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                    uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                    double xShift, double yShift, int32_t interpolation, uint8_t* buffer) {
  return RunResizeWithShiftEntry(ResizeWithShiftKernelsT0, 1, BlendResizeEdges8, FadeResizeEdges8, src, srcSize,
                                 srcStep, srcRoi, dst, dstStep, dstRect, xFactor, yFactor, xShift, yShift,
                                 interpolation, buffer);
}
