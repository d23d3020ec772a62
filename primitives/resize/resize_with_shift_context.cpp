#include "primitives/resize/resize_with_shift_context.h"

#include <algorithm>
#include <cmath>

#include "primitives/resize/resize_with_shift_area_average.h"

namespace {

// Truncation toward zero that saturates instead of wrapping, so that absurd
// shifts and factors give an empty rectangle rather than a wrapped one.
int32_t TruncSaturated(double v) {
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

// Inward rounding of the edges (never negative) to a tolerance of 1e-10:
// ceil(edge0 - 1e-10) and floor(edge1 + 1e-10), decided on the fractional
// part exactly as the edge passes decide their coverage, so that a frame
// pixel is written only where the inner rectangle leaves one.
int32_t InwardStart(double edge) {
  double whole = std::trunc(edge);
  return TruncSaturated(whole + (edge - whole > 1e-10 ? 1 : 0));
}

int32_t InwardEnd(double edge) {
  double whole = std::trunc(edge);
  return TruncSaturated(whole + (edge - whole + 1e-10 < 1 ? 0 : 1));
}

bool BothEdgeFlags(uint32_t interpolation) { return (interpolation & EdgeBlendFlag) && (interpolation & EdgeFadeFlag); }

}  // namespace

bool IsResizeWithShiftMode(uint32_t mode) {
  switch (mode) {
    case InterpolationNearest:
    case InterpolationLinear:
    case InterpolationCubicLagrange:
    case InterpolationCubicBSpline:
    case InterpolationCatmullRom:
    case InterpolationCubicB05C03:
    case InterpolationLanczos3:
    case InterpolationAreaAverage:
      return true;
    default:
      return false;
  }
}

PrimitiveStatus CheckResizeWithShiftArgs(const void* src, ImageSize srcSize, ImageRect srcRoi, const void* dst,
                                         ImageRect dstRect, double xFactor, double yFactor, double xShift,
                                         double yShift, int32_t interpolation, const void* buffer,
                                         ResizeWithShiftContext* context) {
  if (!src || !dst || !buffer) return StatusNullPointer;
  if (srcSize.width <= 0 || srcSize.height <= 0 || srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width <= 0 ||
      srcRoi.height <= 0 || dstRect.x < 0 || dstRect.y < 0 || dstRect.width <= 0 || dstRect.height <= 0)
    return StatusBadSize;
  // An infinite factor would map every pixel onto one point (and NaN
  // compares false): both count as out of range.
  if (!(xFactor > 0) || !std::isfinite(xFactor)) return StatusBadResizeFactor;
  if (!(yFactor > 0) || !std::isfinite(yFactor)) return StatusBadResizeFactor;

  const uint32_t value = static_cast<uint32_t>(interpolation);
  uint32_t mode = value & InterpolationModeMask;
  if (!IsResizeWithShiftMode(mode) || BothEdgeFlags(value)) return StatusBadInterpolation;

  // Small sources take a smaller filter, edge flags or not, so that the
  // border strips of opposite sides never overlap.
  if (srcSize.width < 6 || srcSize.height < 6) {
    if (mode == InterpolationLanczos3) mode = InterpolationCubicLagrange;
  }
  if (srcSize.width < 4 || srcSize.height < 4) {
    if (mode >= InterpolationCubicLagrange && mode <= InterpolationCubicB05C03) mode = InterpolationLinear;
  }

  ResizeWithShiftContext c{};
  c.blendFlag = value & EdgeBlendFlag;
  c.fadeFlag = value & EdgeFadeFlag;
  c.mode = static_cast<int32_t>(mode);

  if (mode == InterpolationAreaAverage) {
    if (!(xFactor < 1.0) || !(yFactor < 1.0)) return StatusBadResizeFactor;
    c.areaScale = xFactor * yFactor;
  } else {
    c.areaScale = 0.0;
  }

  if (srcRoi.x >= srcSize.width || srcRoi.y >= srcSize.height) return StatusRoiOutsideSource;

  // A shift that is not a number maps the region nowhere.
  if (!std::isfinite(xShift) || !std::isfinite(yShift)) return StatusEmptyDestination;

  const double right = static_cast<double>(srcRoi.x) + std::min(srcSize.width - srcRoi.x, srcRoi.width);
  const double bottom = static_cast<double>(srcRoi.y) + std::min(srcSize.height - srcRoi.y, srcRoi.height);
  c.edgeX0 = std::max(srcRoi.x * xFactor + xShift, static_cast<double>(dstRect.x));
  c.edgeX1 = std::min(right * xFactor + xShift, static_cast<double>(dstRect.x) + dstRect.width);
  c.edgeY0 = std::max(srcRoi.y * yFactor + yShift, static_cast<double>(dstRect.y));
  c.edgeY1 = std::min(bottom * yFactor + yShift, static_cast<double>(dstRect.y) + dstRect.height);

  int32_t x0, y0, x1, y1;
  if (c.blendFlag || c.fadeFlag) {
    // Only pixels the mapped region covers whole; the edge pass does the rest.
    x0 = InwardStart(c.edgeX0);
    y0 = InwardStart(c.edgeY0);
    x1 = InwardEnd(c.edgeX1);
    y1 = InwardEnd(c.edgeY1);
  } else {
    // Pixels whose centre lies in [edge0, edge1].
    x0 = TruncSaturated(c.edgeX0 + 0.4999999999);
    y0 = TruncSaturated(c.edgeY0 + 0.4999999999);
    x1 = TruncSaturated(c.edgeX1 + 0.5000000001);
    y1 = TruncSaturated(c.edgeY1 + 0.5000000001);
  }
  c.dstX0 = x0;
  c.dstY0 = y0;
  if (x0 >= x1 || y0 >= y1) return StatusEmptyDestination;

  c.width = x1 - x0;
  c.height = y1 - y0;
  c.invXFactor = 1 / xFactor;
  c.invYFactor = 1 / yFactor;
  c.xOrigin = -(xShift / xFactor);
  c.yOrigin = -(yShift / yFactor);
  // The area-average kernels work in one row of the caller's buffer, sized
  // from the region's width: a window that would not fit is refused.
  if (c.mode == InterpolationAreaAverage && !AreaAverageWindowFits(c, srcSize, srcRoi.width)) return StatusBadSize;
  *context = c;
  return StatusOk;
}
