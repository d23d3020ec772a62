#pragma once
// The destination columns a general rotation writes, one inclusive span of
// columns per destination row: the pixel centres inside the rotated
// quadrangle clipped to the destination rectangle.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"

// First and last column of one destination row; a span whose first column
// exceeds its last is empty. A table holds one span for every row from
// firstRow to lastRow, row y at index y - firstRow.
struct RowSpan {
  int32_t first;
  int32_t last;
};
static_assert(sizeof(RowSpan) == 8);

// Clips quadrangle (8 doubles) to X0..X1, Y0..Y1 (inclusive) and makes the
// table. Returns 1 with *table (freed by the caller with FreeBuffer),
// *firstRow and *lastRow set; 0 when the clipped polygon holds no pixel
// centre row or column; StatusNoMemory when the table cannot be allocated.
int32_t BuildRowSpans(const double* quadrangle, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t orientation,
                      RowSpan** table, int32_t* firstRow, int32_t* lastRow);

// Fills the table of the clipped polygon, walking its two chains of edges
// down from the top vertex; with orientation 1 (vertices clockwise as
// displayed) the backward chain gives the first column of a row.
void FillRowSpans(const double* polygon, int32_t count, int32_t orientation, RowSpan* table);

// Whole-number bounds with the tolerance of the spans: a value less than
// 1e-14 above (below) a whole number k gives k.
int32_t RowSpanCeil(double v);
int32_t RowSpanFloor(double v);
