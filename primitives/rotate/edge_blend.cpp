/*
 * Softens the slanted outline of a rotated image in place. The quadrangle is clipped to the
 * destination bounds, then each remaining slanted edge is walked along its longer axis, one pixel
 * pair per whole column or row. The edge's position between the two pixel centres gives the
 * weights, and the pair blend updates the pixel on the outer side from itself and its inner
 * neighbour. It reads pixels already in the destination, so the rotated pixels must be there
 * first.
 */
#include "primitives/rotate/edge_blend.h"

#include <cmath>
#include <cstddef>
#include <type_traits>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/rotate/polygon_clip.h"
#include "primitives/rotate/rotate_layout.h"
#include "primitives/rotate/unaligned_sample.h"

namespace {

// Integer results round to nearest by adding 0.5 before truncation. There is no clamp: the edge
// walk passes weights that sum to 1, which keeps the result between a and b. Another caller must
// keep integer results in range itself.
template <typename T>
T BlendElement(T a, T b, double w0, double w1) {
  const double v = static_cast<double>(a) * w0 + static_cast<double>(b) * w1;
  if constexpr (std::is_floating_point_v<T>)
    return static_cast<T>(v);
  else
    return static_cast<T>(TruncateToInt32(v + 0.5));
}

template <typename T>
void BlendElements(unsigned char* a, const unsigned char* b, int32_t count, double w0, double w1) {
  for (int32_t k = 0; k < count; ++k)
    StoreSample<T>(a + k * sizeof(T),
                   BlendElement<T>(LoadSample<T>(a + k * sizeof(T)), LoadSample<T>(b + k * sizeof(T)), w0, w1));
}

// Offsets are in bytes from base; any type other than U8 and F32 is handled as 16-bit samples.
void BlendAt(unsigned char* base, int32_t type, ptrdiff_t offsetA, ptrdiff_t offsetB, int32_t count, double w0,
             double w1) {
  switch (type) {
    case RotateSampleU8:
      BlendElements<uint8_t>(base + offsetA, base + offsetB, count, w0, w1);
      break;
    case RotateSampleF32:
      BlendElements<float>(base + offsetA, base + offsetB, count, w0, w1);
      break;
    default:
      BlendElements<uint16_t>(base + offsetA, base + offsetB, count, w0, w1);
      break;
  }
}

int32_t Ceil(double v) { return static_cast<int32_t>(std::ceil(v)); }
int32_t Floor(double v) { return static_cast<int32_t>(std::floor(v)); }

}  // namespace

// Only pixel (x0, y0) is written. In planar layouts dst is an array of plane addresses and the
// same two offsets serve every plane, one element each; otherwise the channels of a pixel are
// blended in one run.
void BlendPixelPair(void* dst, int32_t dstStep, int32_t layoutCode, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    double w0, double w1) {
  const int32_t layout = RotateLayoutOf(layoutCode), type = RotateTypeOf(layoutCode);
  const ptrdiff_t elementBytes = RotateElementBytes(type);
  const int32_t channels = RotateLayoutChannels(layout);
  if (RotateLayoutIsPlanar(layout)) {
    auto* planes = static_cast<void* const*>(dst);
    const ptrdiff_t a = static_cast<ptrdiff_t>(y0) * dstStep + x0 * elementBytes;
    const ptrdiff_t b = static_cast<ptrdiff_t>(y1) * dstStep + x1 * elementBytes;
    for (int32_t p = 0; p < channels; ++p) BlendAt(static_cast<unsigned char*>(planes[p]), type, a, b, 1, w0, w1);
    return;
  }
  const ptrdiff_t pixelBytes = channels * elementBytes;
  const ptrdiff_t a = static_cast<ptrdiff_t>(y0) * dstStep + x0 * pixelBytes;
  const ptrdiff_t b = static_cast<ptrdiff_t>(y1) * dstStep + x1 * pixelBytes;
  BlendAt(static_cast<unsigned char*>(dst), type, a, b, channels, w0, w1);
}

// Clipping keeps the vertex order, so the direction of an edge together with orientation still
// tells which side is outside. With orientation nonzero, an edge running towards larger X has its
// outside at smaller Y, and one running towards larger Y has it at larger X.
void BlendRotatedEdges(void* dst, int32_t dstStep, int32_t layoutCode, const double* quadrangle, int32_t X0, int32_t Y0,
                       int32_t X1, int32_t Y1, int32_t orientation) {
  double polygon[2 * RotatePolygonCapacity];
  double scratch[2 * RotatePolygonCapacity];
  for (int i = 0; i < 8; ++i) polygon[i] = quadrangle[i];
  int32_t count = 4;
  ClipPolygonToRect(polygon, scratch, &count, X0, Y0, X1, Y1);
  if (count < 3) return;

  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = i + 1 == count ? 0 : i + 1;
    const double xi = polygon[2 * i], yi = polygon[2 * i + 1];
    const double dx = polygon[2 * j] - xi, dy = polygon[2 * j + 1] - yi;
    // Axis-parallel edges are not blended. This also drops the edges that clipping created along
    // the rectangle, and keeps zero-length edges away from the divisions below.
    if (dx == 0.0 || dy == 0.0) continue;
    if (std::fabs(dx) >= std::fabs(dy)) {
      // Mostly horizontal: visit each whole column the edge spans.
      const bool writeUpper = orientation ? dx > 0.0 : dx < 0.0;
      const double slope = dy / dx;
      // Only whole columns within the edge are visited: from x = 2.3 to 5.7 these are 3, 4 and 5.
      const int32_t first = Ceil(std::fmin(xi, polygon[2 * j])), last = Floor(std::fmax(xi, polygon[2 * j]));
      for (int32_t X = first; X <= last; ++X) {
        const double y = (X - xi) * slope + yi;
        // When y is whole, both rows coincide and both weights would be 0, blanking the pixel, so
        // such a crossing is skipped.
        const int32_t lower = Floor(y), upper = Ceil(y);
        // A crossing rounded just past the rectangle must not reach
        // the row beyond it.
        if (lower == upper || lower < Y0 || upper > Y1) continue;
        // Each weight is the distance to that pixel's own centre. With y = 4.25 and row 4 written,
        // row 4 keeps 0.25 of itself and takes 0.75 of row 5.
        const int32_t written = writeUpper ? lower : upper, partner = writeUpper ? upper : lower;
        BlendPixelPair(dst, dstStep, layoutCode, X, written, X, partner, std::fabs(y - written),
                       std::fabs(y - partner));
      }
    } else {
      // Mostly vertical: visit each whole row the edge spans.
      const bool writeRight = orientation ? dy > 0.0 : dy < 0.0;
      // Here |dy| exceeds |dx|, so dy is not zero and x moves by less than one pixel per row.
      const double slope = dx / dy;
      const int32_t first = Ceil(std::fmin(yi, polygon[2 * j + 1])), last = Floor(std::fmax(yi, polygon[2 * j + 1]));
      for (int32_t Y = first; Y <= last; ++Y) {
        const double x = (Y - yi) * slope + xi;
        const int32_t left = Floor(x), right = Ceil(x);
        if (left == right || left < X0 || right > X1) continue;
        const int32_t written = writeRight ? right : left, partner = writeRight ? left : right;
        BlendPixelPair(dst, dstStep, layoutCode, written, Y, partner, Y, std::fabs(x - written),
                       std::fabs(x - partner));
      }
    }
  }
}
