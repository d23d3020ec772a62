/*
 * Clips a convex polygon to an integer rectangle, one boundary line at a time. The whole-polygon
 * function first settles the two cheap cases by bounding box, entirely outside or entirely inside,
 * then runs four steps that pass the vertices back and forth between two buffers. One template
 * does every step, its parameters choosing the axis and the side kept.
 */
#include "primitives/rotate/polygon_clip.h"

#include <cstring>

namespace {

// One step against the line (coordinate A) = line, A being y (Axis 1) or x
// (Axis 0), keeping the side where Keep(a, line) holds. The other
// coordinate of a crossing point is interpolated linearly.
template <int Axis, bool KeepAbove>
void ClipStep(double* in, double* out, int32_t* count, double bound, int32_t lineValue) {
  const int32_t n = *count;
  const double line = lineValue;
  const bool inside = KeepAbove ? bound >= line : bound <= line;
  if (inside) {
    std::memcpy(out, in, sizeof(double) * 2 * n);
    return;
  }
  // Strictly outside / strictly inside, in the kept side's sense.
  auto outside = [](double a, double l) { return KeepAbove ? a < l : a > l; };
  // Differs from outside only for a vertex exactly on the line, which is kept but starts no
  // crossing.
  auto onOrOutside = [](double a, double l) { return KeepAbove ? a <= l : a >= l; };
  constexpr int A = Axis;      // clipped coordinate
  constexpr int B = 1 - Axis;  // interpolated coordinate

  // The closing copy lets the loop treat the last edge like the others; in needs room for n + 1
  // vertices.
  in[2 * n] = in[0];
  in[2 * n + 1] = in[1];
  int32_t written = 0;
  auto emit = [&](double x, double y) {
    out[2 * written] = x;
    out[2 * written + 1] = y;
    ++written;
  };
  for (int32_t i = 1; i <= n; ++i) {
    const double* p = in + 2 * (i - 1);
    const double* c = in + 2 * i;
    // Nothing is lost when p lies on the line: it was already emitted as the end of the previous
    // edge.
    if (onOrOutside(p[A], line) && outside(c[A], line)) continue;
    if (c[A] == line) {
      emit(c[0], c[1]);
      continue;
    }
    if (outside(p[A], line) || outside(c[A], line)) {
      double crossing[2];
      crossing[A] = line;
      // p and c lie strictly on opposite sides here, so the divisor is not zero. For line x = 0
      // from (-2, 0) to (2, 4), y is 2 * 4 / 4 + 0 = 2.
      crossing[B] = ((line - p[A]) * (c[B] - p[B])) / (c[A] - p[A]) + p[B];
      emit(crossing[0], crossing[1]);
      if (!outside(c[A], line)) emit(c[0], c[1]);
      continue;
    }
    emit(c[0], c[1]);
  }
  *count = written;
}

}  // namespace

void ClipPolygonMinY(double* in, double* out, int32_t* count, double minY, int32_t Y0) {
  ClipStep<1, true>(in, out, count, minY, Y0);
}

void ClipPolygonMaxY(double* in, double* out, int32_t* count, double maxY, int32_t Y1) {
  ClipStep<1, false>(in, out, count, maxY, Y1);
}

void ClipPolygonMinX(double* in, double* out, int32_t* count, double minX, int32_t X0) {
  ClipStep<0, true>(in, out, count, minX, X0);
}

void ClipPolygonMaxX(double* in, double* out, int32_t* count, double maxX, int32_t X1) {
  ClipStep<0, false>(in, out, count, maxX, X1);
}

void ClipPolygonToRect(double* polygon, double* scratch, int32_t* count, int32_t X0, int32_t Y0, int32_t X1,
                       int32_t Y1) {
  const int32_t n = *count;
  if (n < 1) return;
  double minX = polygon[0], maxX = polygon[0], minY = polygon[1], maxY = polygon[1];
  for (int32_t i = 1; i < n; ++i) {
    const double x = polygon[2 * i], y = polygon[2 * i + 1];
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  // The comparisons are strict, so a polygon that merely touches the rectangle goes on to the
  // clipping steps.
  if (Y0 > maxY || Y1 < minY || X0 > maxX || X1 < minX) {
    *count = 0;
    return;
  }
  if (Y1 >= maxY && Y0 <= minY && X1 >= maxX && X0 <= minX) return;

  // Four steps, an even number, leave the result in polygon. The extremes predate clipping, but
  // clipping only shrinks the polygon, so a side found inside stays inside.
  ClipPolygonMinY(polygon, scratch, count, minY, Y0);
  ClipPolygonMaxY(scratch, polygon, count, maxY, Y1);
  ClipPolygonMinX(polygon, scratch, count, minX, X0);
  ClipPolygonMaxX(scratch, polygon, count, maxX, X1);

  // Crossing points can repeat a vertex that lies on a line.
  int32_t m = *count;
  for (int32_t i = 1; i < m;) {
    if (polygon[2 * i] == polygon[2 * i - 2] && polygon[2 * i + 1] == polygon[2 * i - 1]) {
      // i stays put after a removal, so a run of equal vertices collapses to one.
      std::memmove(polygon + 2 * i, polygon + 2 * i + 2, sizeof(double) * 2 * (m - i - 1));
      --m;
    } else {
      ++i;
    }
  }
  *count = m;
}
