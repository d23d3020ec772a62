// The rotate entries, the angle driver and the general-rotation driver of
// one vector tier (ZT_ROTATE_TIER). Checks, statuses, mapping and spans are
// those of the reference builds; the pixels are those of the tier's own
// row-kernel table, and the exact turns go through the tier's own builds of
// the quarter- and half-turn copies (the reference copies' bytes).
// Quadrangle mapping, span building and the edge pass are one scalar
// implementation shared by every tier.
#include <emmintrin.h>
#if ZT_ROTATE_TIER >= 4
#include <smmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/rotate/edge_blend.h"
#include "primitives/rotate/half_turn.h"
#include "primitives/rotate/quarter_turn.h"
#include "primitives/rotate/rotate_layout.h"
#include "primitives/rotate/rotate_quadrangle.h"
#include "primitives/rotate/row_spans.h"
#include "primitives/tiers/rotate/exact_turn_tiers.h"
#include "primitives/tiers/rotate/rotate_tiers.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_ROTATE_DRIVER ZT_ROTATE_T(rotate_driver)
namespace ZT_NS_ROTATE_DRIVER {
namespace {

int32_t Truncate(double x) { return _mm_cvttsd_si32(_mm_set_sd(x)); }

double Floor(double x) {
#if ZT_ROTATE_TIER >= 4
  return _mm_cvtsd_f64(_mm_floor_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
  return std::floor(x);
#endif
}

double ReduceAngle(double angle) {
  const int32_t turns = Truncate(angle / 360.0);
  double a = angle - 360.0 * turns;
  if (a < 0) a += 360.0;
  return a;
}

// Null plane pointers in the order src 0..2, dst 0..2, then src 3 and dst 3.
bool PlanesMissing(const void* src, void* dst, int32_t planes) {
  const auto* srcPlanes = static_cast<const void* const*>(src);
  auto* dstPlanes = static_cast<void* const*>(dst);
  for (int32_t p = 0; p < 3; ++p)
    if (!srcPlanes[p]) return true;
  for (int32_t p = 0; p < 3; ++p)
    if (!dstPlanes[p]) return true;
  return planes == 4 && (!srcPlanes[3] || !dstPlanes[3]);
}

bool BadSizes(int32_t srcWidth, int32_t srcHeight, ImageRect srcRoi, ImageRect dstRect) {
  return srcWidth < 1 || srcHeight < 1 || srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width < 1 || srcRoi.height < 1 ||
         dstRect.x < 0 || dstRect.y < 0 || dstRect.width < 1 || dstRect.height < 1;
}

PrimitiveStatus RotateExact(const void* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, void* dst,
                            int32_t dstStep, ImageRect dstRect, int32_t layoutCode, double a, double xShift,
                            double yShift) {
  if (!src || !dst) return StatusNullPointer;
  if (BadSizes(srcSize.width, srcSize.height, srcRoi, dstRect)) return StatusBadSize;
  const int32_t layout = RotateLayoutOf(layoutCode), type = RotateTypeOf(layoutCode);
  const bool planar = RotateLayoutIsPlanar(layout);
  const int32_t planes = RotateLayoutChannels(layout);
  if (planar && PlanesMissing(src, dst, planes)) return StatusNullPointer;
  if (srcRoi.x >= srcSize.width || srcRoi.y >= srcSize.height) return StatusRoiOutsideSource;

  // 64-bit box arithmetic: a whole shift may lie anywhere in the 32-bit
  // range, and out-of-range shifts arrive as INT32_MIN.
  const int64_t w = std::min(srcSize.width - srcRoi.x, srcRoi.width);
  const int64_t h = std::min(srcSize.height - srcRoi.y, srcRoi.height);
  const int64_t x0 = srcRoi.x, x1 = x0 + w - 1, y0 = srcRoi.y, y1 = y0 + h - 1;
  const int32_t A = Truncate(a + 0.1);
  const int64_t X = Truncate(xShift), Y = Truncate(yShift);
  int64_t left, right, top, bottom;
  if (A == 90) {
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
  if (X0 > X1 || Y0 > Y1) return StatusRoiOutsideSource;

  int64_t sx, sy;
  int32_t direction = 0, passedStep = srcStep;
  if (A == 90) {
    sx = Y - Y0, sy = X0 - X, direction = -1;
  } else if (A == 180) {
    sx = X - X0, sy = Y - Y0;
  } else {
    sx = Y0 - Y, sy = X - X0, direction = 1, passedStep = -srcStep;
  }

  const ptrdiff_t elementBytes = RotateElementBytes(type);
  const ptrdiff_t pixelBytes = planar ? elementBytes : elementBytes * planes;
  const ptrdiff_t srcOffset = static_cast<ptrdiff_t>(sy) * srcStep + static_cast<ptrdiff_t>(sx) * pixelBytes;
  const ptrdiff_t dstOffset = static_cast<ptrdiff_t>(Y0) * dstStep + static_cast<ptrdiff_t>(X0) * pixelBytes;
  const void* srcStart;
  void* dstStart;
  // The copies get plane arrays of their own: the caller's arrays are never
  // written, so concurrent calls may share them.
  const void* srcPlaneStarts[4] = {};
  void* dstPlaneStarts[4] = {};
  if (planar) {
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

  const int32_t rows = static_cast<int32_t>(Y1 - Y0 + 1), cols = static_cast<int32_t>(X1 - X0 + 1);
  const int32_t index = layout + RotateLayoutCount * type;
  if (A == 180)
    ZT_ROTATE_T(RotateHalfTurnTable)[index](srcStart, dstStart, rows, cols, srcStep, dstStep);
  else
    ZT_ROTATE_T(RotateQuarterTurnTable)[index](srcStart, dstStart, rows, cols, passedStep, dstStep, direction);
  return StatusOk;
}

int32_t LastIndex(int32_t origin, int32_t size) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t(origin) + size - 1, INT32_MAX));
}

bool IsDegenerate(const double* m) {
  const double p = m[0] * m[4], q = m[1] * m[3];
  if (std::fabs(p) > 1e-200) return std::fabs((p - q) / p) <= 1e-10;
  return std::fabs(q) <= 1e-10;
}

}  // namespace
}  // namespace ZT_NS_ROTATE_DRIVER

PrimitiveStatus ZT_ROTATE_T(RotateClipRows)(const void* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep,
                                            ImageRect srcRoi, void* dst, int32_t dstStep, ImageRect dstRect,
                                            int32_t layoutCode, const double* matrix, int32_t interpolation) {
  using namespace ZT_ROTATE_T(rotate_driver);
  if (!src || !dst) return StatusNullPointer;
  if (BadSizes(srcWidth, srcHeight, srcRoi, dstRect)) return StatusBadSize;
  // Bit 31 asks for the edge pass; bit 30 is not accepted here.
  int32_t mode = interpolation & 0x7FFFFFFF;
  if (mode != 1 && mode != 2 && mode != 4) return StatusBadInterpolation;

  const int32_t layout = RotateLayoutOf(layoutCode), type = RotateTypeOf(layoutCode);
  const bool planar = RotateLayoutIsPlanar(layout);
  const int32_t planes = RotateLayoutChannels(layout);
  if (planar && PlanesMissing(src, dst, planes)) return StatusNullPointer;
  if (IsDegenerate(matrix)) return StatusBadTransform;
  if (mode == 4 && (srcWidth < 4 || srcHeight < 4)) mode = 2;
  if (srcRoi.x >= srcWidth || srcRoi.y >= srcHeight) return StatusRoiOutsideSource;
  const int32_t w = std::min(srcWidth - srcRoi.x, srcRoi.width);
  const int32_t h = std::min(srcHeight - srcRoi.y, srcRoi.height);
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
  inverse[0] = by * (w - 1) / D;
  inverse[1] = -bx * (w - 1) / D;
  inverse[3] = -ay * (h - 1) / D;
  inverse[4] = ax * (h - 1) / D;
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
  // The cubic kernels' positions: two floats for each column of the
  // rectangle, which no span exceeds. Without it nothing is written.
  void* work = nullptr;
  if (mode == 4) {
    const int64_t workBytes = int64_t(8) * dstRect.width;
    if (workBytes <= INT32_MAX) work = AllocByteVector(static_cast<int32_t>(workBytes));
    if (!work) {
      FreeBuffer(spans);
      return StatusNoMemory;
    }
  }
  const int32_t entry = 3 * (layout + RotateLayoutCount * type) + mode / 2;
  ZT_ROTATE_T(RotateRowTable)
  [entry](src, dstAtRow, srcStep, dstStep, firstRow, lastRow, spans, inverse, srcWidth - 1, srcHeight - 1, work);
  FreeBuffer(work);
  FreeBuffer(spans);

  if (static_cast<uint32_t>(interpolation) & EdgeBlendFlag)
    BlendRotatedEdges(dst, dstStep, layoutCode, corners, X0, Y0, X1, Y1, orientation);
  return StatusOk;
}

PrimitiveStatus ZT_ROTATE_T(RunRotateImage)(const void* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                            void* dst, int32_t dstStep, ImageRect dstRect, int32_t layoutCode,
                                            double angle, double xShift, double yShift, int32_t interpolation) {
  using namespace ZT_ROTATE_T(rotate_driver);
  const double a = ReduceAngle(angle);
  const bool quarter = a == 90.0 || a == 180.0 || a == 270.0;
  if (quarter && Floor(xShift) == xShift && Floor(yShift) == yShift)
    return RotateExact(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, layoutCode, a, xShift, yShift);

  double matrix[6];
  if (a == 90.0) {
    matrix[0] = 0, matrix[1] = 1, matrix[3] = -1, matrix[4] = 0;
  } else if (a == 180.0) {
    matrix[0] = -1, matrix[1] = 0, matrix[3] = 0, matrix[4] = -1;
  } else if (a == 270.0) {
    matrix[0] = 0, matrix[1] = -1, matrix[3] = 1, matrix[4] = 0;
  } else {
    const double theta = a / 180.0 * 3.141592653589793;
    const double c = std::cos(theta), s = std::sin(theta);
    matrix[0] = c, matrix[1] = s, matrix[3] = -s, matrix[4] = c;
  }
  matrix[2] = xShift;
  matrix[5] = yShift;
  return ZT_ROTATE_T(RotateClipRows)(src, srcSize.width, srcSize.height, srcStep, srcRoi, dst, dstStep, dstRect,
                                     layoutCode, matrix, interpolation);
}

PrimitiveStatus ZT_ROTATE_T(RotateImage32)(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                           uint8_t* dst, int32_t dstStep, ImageRect dstRect, double angle,
                                           double xShift, double yShift, int32_t interpolation) {
  return ZT_ROTATE_T(RunRotateImage)(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect,
                                     MakeRotateLayoutCode(RotateLayoutC4, RotateSampleU8), angle, xShift, yShift,
                                     interpolation);
}

PrimitiveStatus ZT_ROTATE_T(RotateImage24)(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                           uint8_t* dst, int32_t dstStep, ImageRect dstRect, double angle,
                                           double xShift, double yShift, int32_t interpolation) {
  return ZT_ROTATE_T(RunRotateImage)(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect,
                                     MakeRotateLayoutCode(RotateLayoutC3, RotateSampleU8), angle, xShift, yShift,
                                     interpolation);
}

PrimitiveStatus ZT_ROTATE_T(RotateImage8)(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                          uint8_t* dst, int32_t dstStep, ImageRect dstRect, double angle, double xShift,
                                          double yShift, int32_t interpolation) {
  return ZT_ROTATE_T(RunRotateImage)(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect,
                                     MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU8), angle, xShift, yShift,
                                     interpolation);
}
#undef ZT_NS_ROTATE_DRIVER
