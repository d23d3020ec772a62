#pragma once
// The quadrangle a rotation maps its source rectangle to: the destination
// images of the top-left, top-right, bottom-right and bottom-left corner
// pixels, as eight doubles (x, y pairs). The matrix m0..m5 maps a source
// point (x, y) to (m0 x + m1 y + m2, m3 x + m4 y + m5).
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"

// Images of (x0, y0), (x1, y0), (x1, y1), (x0, y1), in that order.
void MapRectCorners(const double* matrix, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double* corners);

// StatusBadSize for a negative origin or a size below 1, StatusBadTransform
// for a degenerate or non-convex quadrangle, else StatusOk.
PrimitiveStatus MapSourceQuadrangle(int32_t x0, int32_t y0, int32_t width, int32_t height, double* quadrangle,
                                    const double* matrix);

// -5 (StatusBadParameter) when three consecutive corners are collinear,
// -4 (StatusNotApplicable) when the corners turn both ways (or a turn has no
// sign, as with non-finite corners), 1 when every turn is positive, 0 when
// every turn is negative.
int32_t CheckQuadrangleConvex(const double* quadrangle);
