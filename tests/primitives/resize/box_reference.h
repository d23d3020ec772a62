#pragma once
// The exact area average of a source box: every source pixel weighted by the
// part of it that lies inside [x0, x1) x [y0, y1), divided by the box area.
// Source positions outside [0, columns) x [0, rows) take the nearest edge
// pixel, as the area-average kernels repeat their edge rows and columns.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace box_reference {

template <typename Sample>
double BoxMean(const Sample& sample, int32_t columns, int32_t rows, double x0, double x1, double y0, double y1) {
  double sum = 0.0;
  for (int64_t r = static_cast<int64_t>(std::floor(y0)); r < y1; ++r) {
    const double wy = std::min<double>(y1, r + 1) - std::max<double>(y0, r);
    if (wy <= 0) continue;
    const int32_t row = static_cast<int32_t>(std::clamp<int64_t>(r, 0, rows - 1));
    double line = 0.0;
    for (int64_t c = static_cast<int64_t>(std::floor(x0)); c < x1; ++c) {
      const double wx = std::min<double>(x1, c + 1) - std::max<double>(x0, c);
      if (wx <= 0) continue;
      line += wx * sample(row, static_cast<int32_t>(std::clamp<int64_t>(c, 0, columns - 1)));
    }
    sum += wy * line;
  }
  return sum / ((x1 - x0) * (y1 - y0));
}

}  // namespace box_reference
