#pragma once
// What the crop readers share: which of a crop text's values gives each
// side, and the rectangle that margins leave inside a picture.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/base/rect.h"
#include "platform/base/types.h"

// For each of left, top, right and bottom, the index of the value it takes
// from n values (n of 1 or more): one value gives all four sides; two give
// left and right the first, top and bottom the second; three give left and
// right the first, top the second, bottom the third; four or more give the
// sides in that order (the rest are not used).
using CropSides = std::array<size_t, 4>;
CropSides CropSideSources(size_t n);

// The rectangle margins (left, top, right, bottom) leave inside a picture
// of width x height, each margin held to 0 up to the side it is taken from;
// false, with rect untouched, when no picture or no rectangle is left.
bool MarginsRectangle(const int64_t margins[4], int64_t width, int64_t height, RECT* rect);
