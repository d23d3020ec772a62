#pragma once
// Argument check of resize with shift and the record it fills for the
// driver and the edge passes.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/resize/resize_types.h"

struct ResizeWithShiftContext {
  int32_t dstX0;  // mapped destination rectangle, in destination image coordinates
  int32_t dstY0;
  int32_t width;
  int32_t height;
  double invXFactor;  // 1 / xFactor
  double invYFactor;
  double xOrigin;  // -(xShift / xFactor)
  double yOrigin;
  double areaScale;  // xFactor * yFactor in the area-average mode, else 0
  double edgeX0;     // the mapped area clipped to the destination rectangle, unrounded
  double edgeX1;
  double edgeY0;
  double edgeY1;
  int32_t mode;  // low 30 bits of the interpolation after the small-source fallback
  uint32_t blendFlag;
  uint32_t fadeFlag;
};

// True for the mode numbers resize with shift accepts (flag bits stripped).
bool IsResizeWithShiftMode(uint32_t mode);

// Fills `context` and returns StatusOk, or returns the first failing check's
// status (warnings included); the context is complete only on StatusOk.
PrimitiveStatus CheckResizeWithShiftArgs(const void* src, ImageSize srcSize, ImageRect srcRoi, const void* dst,
                                         ImageRect dstRect, double xFactor, double yFactor, double xShift,
                                         double yShift, int32_t interpolation, const void* buffer,
                                         ResizeWithShiftContext* context);
