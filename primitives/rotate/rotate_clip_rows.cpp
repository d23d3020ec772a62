/*
 * Checks the arguments, maps the corner pixels of the clipped source region into the destination
 * and derives the inverse mapping from those corners. BuildRowSpans turns the corners into a
 * column range per destination row; a kernel picked from RotateRowTable then fills those ranges by
 * stepping the inverse mapping through the source. The span buffer is held from BuildRowSpans to
 * FreeBuffer, and the optional edge pass comes last, after the kernel has drawn.
 */
#include "primitives/rotate/rotate_clip_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/rotate/edge_blend.h"
#include "primitives/rotate/rotate_layout.h"
#include "primitives/rotate/rotate_quadrangle.h"
#include "primitives/rotate/rotate_row_kernels.h"
#include "primitives/rotate/row_spans.h"

namespace {

// Last column or row of a rectangle; a rectangle reaching past the 32-bit
// range is cut at its end rather than wrapping.
int32_t LastIndex(int32_t origin, int32_t size) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t(origin) + size - 1, INT32_MAX));
}

// Measures the determinant against its own first product, so the scale of the matrix does not
// matter. A 30 degree rotation gives p = 0.75, q = -0.25 and a ratio of 1.33; a quarter turn has p
// = 0 and is judged by q alone.
bool IsDegenerate(const double* m) {
  const double p = m[0] * m[4], q = m[1] * m[3];
  if (std::fabs(p) > 1e-200) return std::fabs((p - q) / p) <= 1e-10;
  return std::fabs(q) <= 1e-10;
}

}  // namespace

PrimitiveStatus RotateClipRows(const void* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, ImageRect srcRoi,
                               void* dst, int32_t dstStep, ImageRect dstRect, int32_t layoutCode, const double* matrix,
                               int32_t interpolation) {
  if (!src || !dst) return StatusNullPointer;
  if (srcWidth < 1 || srcHeight < 1 || srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width < 1 || srcRoi.height < 1 ||
      dstRect.x < 0 || dstRect.y < 0 || dstRect.width < 1 || dstRect.height < 1)
    return StatusBadSize;
  // Bit 31 asks for the edge pass; bit 30 is not accepted here.
  int32_t mode = interpolation & 0x7FFFFFFF;
  if (mode != 1 && mode != 2 && mode != 4) return StatusBadInterpolation;

  const int32_t layout = RotateLayoutOf(layoutCode), type = RotateTypeOf(layoutCode);
  const bool planar = RotateLayoutIsPlanar(layout);
  const int32_t planes = RotateLayoutChannels(layout);
  if (!RotatePlanesPresent(layout, src, dst)) return StatusNullPointer;
  if (IsDegenerate(matrix)) return StatusBadTransform;
  // The cubic window is 4 x 4 samples, so a smaller image falls back to linear.
  if (mode == 4 && (srcWidth < 4 || srcHeight < 4)) mode = 2;
  if (srcRoi.x >= srcWidth || srcRoi.y >= srcHeight) return StatusRoiOutsideSource;
  const int32_t w = std::min(srcWidth - srcRoi.x, srcRoi.width);
  const int32_t h = std::min(srcHeight - srcRoi.y, srcRoi.height);
  // A single column or row would put two corners on the same point and make D zero below.
  if (w < 2 || h < 2) return StatusRegionTooSmall;

  double corners[8];
  MapSourceQuadrangle(srcRoi.x, srcRoi.y, w, h, corners, matrix);
  const int32_t sense = CheckQuadrangleConvex(corners);
  if (sense == StatusNotApplicable || sense == StatusBadParameter) return StatusBadTransform;

  // Inverse mapping from the corners: P0, P1, P2 are the images of the
  // region's top-left, top-right and bottom-right pixels.
  const double ax = corners[2] - corners[0], ay = corners[3] - corners[1];
  const double bx = corners[4] - corners[2], by = corners[5] - corners[3];
  const double D = ax * by - bx * ay;
  double inverse[6];
  // With w = 5, h = 3 and no turn, ax = 4, by = 2 and D = 8, so inverse[0] = 2 * 4 / 8 = 1.
  inverse[0] = by * (w - 1) / D;
  inverse[1] = -bx * (w - 1) / D;
  inverse[3] = -ay * (h - 1) / D;
  inverse[4] = ax * (h - 1) / D;
  // The offsets are solved so that P0 maps back to the region's origin.
  inverse[2] = srcRoi.x - inverse[0] * corners[0] - inverse[1] * corners[1];
  inverse[5] = srcRoi.y - inverse[3] * corners[0] - inverse[4] * corners[1];
  const int32_t orientation = D > 0 ? 1 : 0;

  const int32_t X0 = dstRect.x, Y0 = dstRect.y;
  const int32_t X1 = LastIndex(dstRect.x, dstRect.width), Y1 = LastIndex(dstRect.y, dstRect.height);
  RowSpan* spans = nullptr;
  int32_t firstRow = 0, lastRow = -1;
  const int32_t built = BuildRowSpans(corners, X0, Y0, X1, Y1, orientation, &spans, &firstRow, &lastRow);
  if (built == StatusNoMemory) return StatusNoMemory;
  if (built != 1) return StatusNoOverlap;

  // The kernels take the destination at row firstRow; the caller's plane
  // arrays stay as they are.
  const ptrdiff_t rowOffset = static_cast<ptrdiff_t>(firstRow) * dstStep;
  void* dstRowPlanes[4] = {};
  void* dstAtRow;
  if (planar) {
    for (int32_t p = 0; p < planes; ++p)
      dstRowPlanes[p] = static_cast<unsigned char*>(static_cast<void* const*>(dst)[p]) + rowOffset;
    dstAtRow = dstRowPlanes;
  } else {
    dstAtRow = static_cast<unsigned char*>(dst) + rowOffset;
  }
  // Modes 1, 2 and 4 become slots 0, 1 and 2: cubic on U8 C4 gives 3 * 4 + 2 = 14.
  const int32_t entry = 3 * (layout + RotateLayoutCount * type) + mode / 2;
  // The limits are those of the whole image, so interpolation may read neighbours outside the
  // region.
  RotateRowTable[entry](src, dstAtRow, srcStep, dstStep, firstRow, lastRow, spans, inverse, srcWidth - 1, srcHeight - 1,
                        0);
  FreeBuffer(spans);

  if (static_cast<uint32_t>(interpolation) & EdgeBlendFlag)
    BlendRotatedEdges(dst, dstStep, layoutCode, corners, X0, Y0, X1, Y1, orientation);
  return StatusOk;
}
