/*
 * Picks the source value of each side from a small table and turns margins into a rectangle.
 */
#include "core/media/crop_geometry.h"

#include <algorithm>

CropSides CropSideSources(size_t n) {
  static constexpr CropSides kSources[4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 2}, {0, 1, 2, 3}};
  // A count of 0 uses the one-value row, and 7 uses the last.
  return kSources[std::clamp<size_t>(n, 1, 4) - 1];
}

bool MarginsRectangle(const int64_t margins[4], int64_t width, int64_t height, RECT* rect) {
  if (width <= 0 || height <= 0) return false;
  const int64_t left = std::clamp<int64_t>(margins[0], 0, width);
  const int64_t top = std::clamp<int64_t>(margins[1], 0, height);
  const int64_t right = width - std::clamp<int64_t>(margins[2], 0, width);
  const int64_t bottom = height - std::clamp<int64_t>(margins[3], 0, height);
  // Width 100 with margins 60 and 40 gives left 60, right 60: nothing left.
  if (right <= left || bottom <= top) return false;
  *rect = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
  return true;
}
