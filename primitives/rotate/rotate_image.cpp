/*
 * Reduces the angle to one turn and picks one of two paths. Quarter and half turns with whole
 * shifts go to RotateExact, which clips a box in integers and hands it to a copy kernel; the rest
 * become a six-element matrix for RotateClipRows. Both paths use the same convention, x' = c x + s
 * y + xShift and y' = -s x + c y + yShift, so a change of sign in one has to be made in the other.
 * The tier-0 entries differ only in the layout code they pass.
 */
#include "primitives/rotate/rotate_image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/rotate/half_turn.h"
#include "primitives/rotate/quarter_turn.h"
#include "primitives/rotate/rotate_clip_rows.h"
#include "primitives/rotate/rotate_layout.h"

namespace {

// Truncation goes towards zero, so a negative angle leaves a negative remainder that one more turn
// corrects: -90 gives turns = 0, then 270, and 450 gives turns = 1, then 90.
double ReduceAngle(double angle) {
  const int32_t turns = TruncateToInt32(angle / 360.0);
  double a = angle - 360.0 * turns;
  if (a < 0) a += 360.0;
  return a;
}

// Works in three steps: the destination box of the turned region is clipped to dstRect, the source
// pixel of the box's first corner is found by inverting the turn, and a table kernel copies from
// there. Expects a to be exactly 90, 180 or 270; any other value would be handled as 270.
PrimitiveStatus RotateExact(const void* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, void* dst,
                            int32_t dstStep, ImageRect dstRect, int32_t layoutCode, double a, double xShift,
                            double yShift) {
  if (!src || !dst) return StatusNullPointer;
  if (srcSize.width <= 0 || srcSize.height <= 0 || srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width <= 0 ||
      srcRoi.height <= 0 || dstRect.x < 0 || dstRect.y < 0 || dstRect.width <= 0 || dstRect.height <= 0)
    return StatusBadSize;
  const int32_t layout = RotateLayoutOf(layoutCode), type = RotateTypeOf(layoutCode);
  const bool planar = RotateLayoutIsPlanar(layout);
  const int32_t planes = RotateLayoutChannels(layout);
  if (!RotatePlanesPresent(layout, src, dst)) return StatusNullPointer;
  if (srcRoi.x >= srcSize.width || srcRoi.y >= srcSize.height) return StatusRoiOutsideSource;

  // 64-bit box arithmetic: a whole shift may lie anywhere in the 32-bit
  // range, and out-of-range shifts arrive as INT32_MIN.
  const int64_t w = std::min(srcSize.width - srcRoi.x, srcRoi.width);
  const int64_t h = std::min(srcSize.height - srcRoi.y, srcRoi.height);
  const int64_t x0 = srcRoi.x, x1 = x0 + w - 1, y0 = srcRoi.y, y1 = y0 + h - 1;
  const int32_t A = TruncateToInt32(a + 0.1);
  const int64_t X = TruncateToInt32(xShift), Y = TruncateToInt32(yShift);
  int64_t left, right, top, bottom;
  if (A == 90) {
    // The turn is x' = y + X, y' = Y - x, so the source's last column gives the top row. A 4 x 3
    // region at the origin with X = 0, Y = 3 fills columns 0 to 2 and rows 0 to 3.
    left = y0 + X, right = y1 + X, top = Y - x1, bottom = Y - x0;
  } else if (A == 180) {
    left = X - x1, right = X - x0, top = Y - y1, bottom = Y - y0;
  } else {
    left = X - y1, right = X - y0, top = Y + x0, bottom = Y + x1;
  }
  const int64_t X0 = std::max<int64_t>(left, dstRect.x);
  const int64_t X1 = std::min<int64_t>(right, int64_t(dstRect.x) + dstRect.width - 1);
  const int64_t Y0 = std::max<int64_t>(top, dstRect.y);
  const int64_t Y1 = std::min<int64_t>(bottom, int64_t(dstRect.y) + dstRect.height - 1);
  // Also reached when the turned region misses dstRect altogether; nothing has been written yet.
  if (X0 > X1 || Y0 > Y1) return StatusRoiOutsideSource;

  int64_t sx, sy;
  int32_t direction = 0, passedStep = srcStep;
  if (A == 90) {
    // Solves the turn for the source pixel of (X0, Y0). In the 4 x 3 example, clipping to start at
    // row 1 gives sx = 3 - 1 = 2, and direction -1 moves to column 1 for the next row.
    sx = Y - Y0, sy = X0 - X, direction = -1;
  } else if (A == 180) {
    sx = X - X0, sy = Y - Y0;
  } else {
    // Moving right in the destination moves up in the source, hence the negated step.
    sx = Y0 - Y, sy = X - X0, direction = 1, passedStep = -srcStep;
  }

  const ptrdiff_t elementBytes = RotateElementBytes(type);
  // A plane holds one element per pixel, while an AC4 pixel counts all four of its elements.
  const ptrdiff_t pixelBytes = planar ? elementBytes : elementBytes * planes;
  const ptrdiff_t srcOffset = static_cast<ptrdiff_t>(sy) * srcStep + static_cast<ptrdiff_t>(sx) * pixelBytes;
  const ptrdiff_t dstOffset = static_cast<ptrdiff_t>(Y0) * dstStep + static_cast<ptrdiff_t>(X0) * pixelBytes;
  const void* srcStart;
  void* dstStart;
  const void* srcPlaneStarts[4] = {};
  void* dstPlaneStarts[4] = {};
  if (planar) {
    // One offset serves all planes, so they must share the same step and size. The shifted
    // addresses go into local arrays, leaving the caller's arrays unchanged.
    for (int32_t p = 0; p < planes; ++p) {
      srcPlaneStarts[p] = static_cast<const unsigned char*>(static_cast<const void* const*>(src)[p]) + srcOffset;
      dstPlaneStarts[p] = static_cast<unsigned char*>(static_cast<void* const*>(dst)[p]) + dstOffset;
    }
    srcStart = srcPlaneStarts;
    dstStart = dstPlaneStarts;
  } else {
    srcStart = static_cast<const unsigned char*>(src) + srcOffset;
    dstStart = static_cast<unsigned char*>(dst) + dstOffset;
  }

  // Fits 32 bits because the box was clipped to dstRect.
  const int32_t rows = static_cast<int32_t>(Y1 - Y0 + 1), cols = static_cast<int32_t>(X1 - X0 + 1);
  const int32_t index = layout + RotateLayoutCount * type;
  if (A == 180)
    RotateHalfTurnTable[index](srcStart, dstStart, rows, cols, srcStep, dstStep);
  else
    RotateQuarterTurnTable[index](srcStart, dstStart, rows, cols, passedStep, dstStep, direction);
  return StatusOk;
}

}  // namespace

PrimitiveStatus RunRotateImage(const void* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, void* dst,
                               int32_t dstStep, ImageRect dstRect, int32_t layoutCode, double angle, double xShift,
                               double yShift, int32_t interpolation) {
  const double a = ReduceAngle(angle);
  // The comparison is exact: 89.999 takes the interpolating path.
  const bool quarter = a == 90.0 || a == 180.0 || a == 270.0;
  // The interpolation argument plays no part in an exact copy. A NaN shift fails the floor test
  // and goes on to the general path, where its corners have no turning sign and the transform is
  // refused.
  if (quarter && std::floor(xShift) == xShift && std::floor(yShift) == yShift)
    return RotateExact(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, layoutCode, a, xShift, yShift);

  double matrix[6];
  if (a == 90.0) {
    // Written out because the cosine of a rounded pi / 2 is not exactly zero; these cases arrive
    // here when a shift has a fraction.
    matrix[0] = 0, matrix[1] = 1, matrix[3] = -1, matrix[4] = 0;
  } else if (a == 180.0) {
    matrix[0] = -1, matrix[1] = 0, matrix[3] = 0, matrix[4] = -1;
  } else if (a == 270.0) {
    matrix[0] = 0, matrix[1] = -1, matrix[3] = 1, matrix[4] = 0;
  } else {
    const double theta = a / 180.0 * 3.141592653589793;
    const double c = std::cos(theta), s = std::sin(theta);
    // At 30 degrees the source point (10, 0) goes to about (8.66, -5), upwards on screen.
    matrix[0] = c, matrix[1] = s, matrix[3] = -s, matrix[4] = c;
  }
  // The shift is added after a turn about the source image's (0, 0), not about the region's
  // centre.
  matrix[2] = xShift;
  matrix[5] = yShift;
  return RotateClipRows(src, srcSize.width, srcSize.height, srcStep, srcRoi, dst, dstStep, dstRect, layoutCode, matrix,
                        interpolation);
}

// C4 treats all four channels alike, so the fourth is rotated and interpolated too; AC4 would
// leave it out.
PrimitiveStatus RotateImage32_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                 int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                                 int32_t interpolation) {
  return RunRotateImage(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect,
                        MakeRotateLayoutCode(RotateLayoutC4, RotateSampleU8), angle, xShift, yShift, interpolation);
}

PrimitiveStatus RotateImage24_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                 int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                                 int32_t interpolation) {
  return RunRotateImage(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect,
                        MakeRotateLayoutCode(RotateLayoutC3, RotateSampleU8), angle, xShift, yShift, interpolation);
}

// Layout and type are both zero here, so the code is 0 and selects the first entry of the copy
// tables.
PrimitiveStatus RotateImage8_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                                int32_t interpolation) {
  return RunRotateImage(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect,
                        MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU8), angle, xShift, yShift, interpolation);
}
