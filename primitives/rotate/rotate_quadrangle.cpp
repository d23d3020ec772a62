/*
 * Maps rectangle corners through the matrix and classifies the result by the sign of the cross
 * product at each corner. MapSourceQuadrangle joins the two and fills the corners even when it
 * then reports a bad transform.
 */
#include "primitives/rotate/rotate_quadrangle.h"

void MapRectCorners(const double* matrix, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double* corners) {
  const double xs[4] = {double(x0), double(x1), double(x1), double(x0)};
  const double ys[4] = {double(y0), double(y0), double(y1), double(y1)};
  for (int i = 0; i < 4; ++i) {
    corners[2 * i] = matrix[0] * xs[i] + matrix[1] * ys[i] + matrix[2];
    corners[2 * i + 1] = matrix[3] * xs[i] + matrix[4] * ys[i] + matrix[5];
  }
}

PrimitiveStatus MapSourceQuadrangle(int32_t x0, int32_t y0, int32_t width, int32_t height, double* quadrangle,
                                    const double* matrix) {
  if (x0 < 0 || y0 < 0 || width < 1 || height < 1) return StatusBadSize;
  // Corners are pixel positions, hence the minus one; a width or height of 1 collapses the
  // quadrangle and ends as StatusBadTransform.
  MapRectCorners(matrix, x0, y0, x0 + (width - 1), y0 + (height - 1), quadrangle);
  const int32_t sense = CheckQuadrangleConvex(quadrangle);
  if (sense == StatusNotApplicable || sense == StatusBadParameter) return StatusBadTransform;
  return StatusOk;
}

int32_t CheckQuadrangleConvex(const double* q) {
  const double x0 = q[0], y0 = q[1], x1 = q[2], y1 = q[3], x2 = q[4], y2 = q[5], x3 = q[6], y3 = q[7];
  // The unit square (0,0), (1,0), (1,1), (0,1) gives 1 at each corner, so the result is 1; a
  // mirrored square gives 0.
  const double turns[4] = {
      (x3 - x2) * (y0 - y3) - (x0 - x3) * (y3 - y2),  // at P3
      (x0 - x3) * (y1 - y0) - (y0 - y3) * (x1 - x0),  // at P0
      (x1 - x0) * (y2 - y1) - (y1 - y0) * (x2 - x1),  // at P1
      (x2 - x1) * (y3 - y2) - (x3 - x2) * (y2 - y1),  // at P2
  };
  // Zero is tested first, so a collinear corner wins over turns of mixed sign.
  for (double t : turns)
    if (t == 0.0) return StatusBadParameter;
  const bool positive = turns[0] > 0.0;
  for (double t : turns) {
    // A NaN turn is neither positive nor negative.
    if (!(t > 0.0) && !(t < 0.0)) return StatusNotApplicable;
    if ((t > 0.0) != positive) return StatusNotApplicable;
  }
  return positive ? 1 : 0;
}
