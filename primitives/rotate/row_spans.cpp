/*
 * Turns a quadrangle and a clipping rectangle into one inclusive column range per destination row.
 * BuildRowSpans clips a copy of the corners, takes the row range from the bounding box, allocates
 * the table and hands it to FillRowSpans. That walks two edge chains down from the topmost vertex
 * and sets a row's ends where the edges cross it. Rows are rounded exactly, while crossings of
 * edges go through the tolerant RowSpanCeil and RowSpanFloor.
 */
#include "primitives/rotate/row_spans.h"

#include <cmath>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/rotate/polygon_clip.h"

namespace {

int32_t Ceil(double v) { return static_cast<int32_t>(std::ceil(v)); }
int32_t Floor(double v) { return static_cast<int32_t>(std::floor(v)); }

// Reads the first vertex unconditionally, so count must be at least 1; BuildRowSpans returns on an
// empty polygon before calling it.
void BoundingBox(const double* polygon, int32_t count, double* minX, double* maxX, double* minY, double* maxY) {
  *minX = *maxX = polygon[0];
  *minY = *maxY = polygon[1];
  for (int32_t i = 1; i < count; ++i) {
    const double x = polygon[2 * i], y = polygon[2 * i + 1];
    if (x < *minX) *minX = x;
    if (x > *maxX) *maxX = x;
    if (y < *minY) *minY = y;
    if (y > *maxY) *maxY = y;
  }
}

}  // namespace

int32_t RowSpanCeil(double v) {
  const double c = std::ceil(v);
  // For v = 5 + 4e-15 the ceiling is 6 and v + 1 - 6 is about 4e-15, so the result is 5; without
  // this, rounding noise in an edge position would drop column 5. A whole v gives 1 here and is
  // returned unchanged.
  if (v + 1.0 - c < 1e-14) return static_cast<int32_t>(c) - 1;
  return static_cast<int32_t>(c);
}

int32_t RowSpanFloor(double v) {
  const double f = std::floor(v);
  if (f + 1.0 - v < 1e-14) return static_cast<int32_t>(f) + 1;
  return static_cast<int32_t>(f);
}

int32_t BuildRowSpans(const double* quadrangle, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t orientation,
                      RowSpan** table, int32_t* firstRow, int32_t* lastRow) {
  double polygon[2 * RotatePolygonCapacity];
  double scratch[2 * RotatePolygonCapacity];
  for (int i = 0; i < 8; ++i) polygon[i] = quadrangle[i];
  int32_t count = 4;
  ClipPolygonToRect(polygon, scratch, &count, X0, Y0, X1, Y1);
  if (count < 1) return 0;

  double minX, maxX, minY, maxY;
  BoundingBox(polygon, count, &minX, &maxX, &minY, &maxY);
  const int32_t top = Ceil(minY), bottom = Floor(maxY);
  if (bottom < top || Floor(maxX) < Ceil(minX)) return 0;

  // A span is 8 bytes, the room of two floats, so rows 2 to 4 take 6 floats.
  float* block = AllocFloatVector(2 * (bottom - top + 1));
  if (!block) return StatusNoMemory;
  *table = reinterpret_cast<RowSpan*>(block);
  *firstRow = top;
  *lastRow = bottom;
  FillRowSpans(polygon, count, orientation, *table);
  return 1;
}

void FillRowSpans(const double* polygon, int32_t count, int32_t orientation, RowSpan* table) {
  const double* x = polygon;
  auto X = [x](int32_t i) { return x[2 * i]; };
  auto Y = [x](int32_t i) { return x[2 * i + 1]; };
  auto prev = [count](int32_t i) { return i == 0 ? count - 1 : i - 1; };
  auto next = [count](int32_t i) { return i == count - 1 ? 0 : i + 1; };

  int32_t top = 0;
  for (int32_t i = 1; i < count; ++i)
    if (Y(i) < Y(top)) top = i;
  const int32_t firstRow = Ceil(Y(top));

  if (count == 1) {
    table[0].first = table[0].last = Floor(X(0));
    return;
  }
  // Kept when no edge crosses the first row (a polygon flat on one row).
  table[0].first = Ceil(std::fmin(X(0), X(1)));
  table[0].last = Floor(std::fmax(X(0), X(1)));

  struct Edge {
    int32_t end;
    double xs, ys, slope;
  };
  Edge back{top, X(top), Y(top), 0.0};
  Edge fwd{top, X(top), Y(top), 0.0};

  // Moves a chain to its next edge of non-zero height; false when, stepping
  // over flat edges, it reaches the other chain's end vertex.
  auto advance = [&](Edge& e, const Edge& other, bool backward) {
    int32_t s = e.end;
    int32_t t = backward ? prev(s) : next(s);
    // Stepping over flat edges keeps the slope's divisor non-zero.
    while (Y(t) == Y(s)) {
      if (t == other.end) return false;
      s = t;
      t = backward ? prev(s) : next(s);
    }
    e.end = t;
    e.xs = X(s);
    e.ys = Y(s);
    e.slope = (X(t) - X(s)) / (Y(t) - Y(s));
    return true;
  };

  int32_t row = firstRow;
  for (;;) {
    // Both ends are read before either chain moves, so a tie advances both, as at the start where
    // both sit on the top vertex.
    const double backEnd = Y(back.end), fwdEnd = Y(fwd.end);
    if (backEnd <= fwdEnd && !advance(back, fwd, true)) return;
    if (fwdEnd <= backEnd && !advance(fwd, back, false)) return;
    // For the diamond (2,0), (4,2), (2,4), (0,2) the first pair of edges covers rows 0 to 2, and
    // row 1 gets xb = 1 and xf = 3. Row 2 belongs to the edges that end there; the next pair
    // starts at row 3.
    const int32_t last = Floor(std::fmin(Y(back.end), Y(fwd.end)));
    for (int32_t y = row; y <= last; ++y) {
      const double xb = (y - back.ys) * back.slope + back.xs;
      const double xf = (y - fwd.ys) * fwd.slope + fwd.xs;
      RowSpan& span = table[y - firstRow];
      if (orientation) {
        span.first = RowSpanCeil(xb);
        span.last = RowSpanFloor(xf);
      } else {
        span.first = RowSpanCeil(xf);
        span.last = RowSpanFloor(xb);
      }
    }
    if (last + 1 > row) row = last + 1;
    if (back.end == fwd.end) return;
  }
}
