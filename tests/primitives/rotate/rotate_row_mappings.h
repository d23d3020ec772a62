#pragma once
// Inverse mappings and brute-force row spans shared by the row-kernel tier tests.
#include <cstdint>
#include <vector>

#include "primitives/rotate/row_spans.h"

namespace rotate_test {

struct Mapping {
  const char* what;
  double inverse[6];
};

// Over a 9 x 7 source into a 16-column destination.
inline const Mapping kRowMappings[] = {
    {"turned", {0.8, 0.6, -2.5, -0.6, 0.8, 2.0}},
    {"mirrored", {-0.9, 0.1, 9.3, 0.2, 0.95, -1.1}},
    {"whole shift", {1.0, 0.0, -3.0, 0.0, 1.0, -2.0}},
    {"half pixel", {0.0, 1.0, -0.5, -1.0, 0.0, 11.5}},
};

// Spans by brute force for rows firstRow..lastRow: the columns whose mapped
// position lies in the width x height source.
inline std::vector<RowSpan> BruteForceRowSpans(const double* c, int32_t width, int32_t height, int32_t columns,
                                               int32_t firstRow, int32_t lastRow) {
  std::vector<RowSpan> spans(lastRow - firstRow + 1);
  for (int32_t y = firstRow; y <= lastRow; ++y) {
    RowSpan& span = spans[y - firstRow];
    span = {1, 0};
    for (int32_t x = 0; x < columns; ++x) {
      const double sx = c[0] * x + c[1] * y + c[2], sy = c[3] * x + c[4] * y + c[5];
      if (sx >= 0 && sy >= 0 && sx <= width - 1 && sy <= height - 1) {
        if (span.first > span.last) span.first = x;
        span.last = x;
      }
    }
  }
  return spans;
}

}  // namespace rotate_test
