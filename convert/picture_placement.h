#pragma once
// Which rectangle of a source is shown and where in the target it goes:
// stretched, letterboxed, cropped to the target's shape or unscaled.
#include <cstdint>

#include "core/media/media_records.h"

// Left, top, right, bottom in pixels and display rows; right and bottom exclusive.
struct PictureRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Fills both rectangles from the scale types (the source's when non-zero).
// Null arguments fill nothing; a picture of zero size gives whole rectangles.
void ComputePlacement(const K_VID_PROPS* sourceProps, const K_VID_PROPS* targetProps, PictureRect* sourceRect,
                      PictureRect* targetRect);

// The props of a rectangle of the picture, and the picture pointer moved to
// its first byte. v210 edges keep whole 6-pixel groups.
K_VID_PROPS CropVideoProps(const K_VID_PROPS* props, const PictureRect* rect, uint8_t** picture);

// Euclid on remainders; gcd(a, 0) = a, gcd(0, b) = b, gcd(0, 0) = 1.
int64_t GcdInt64(int64_t a, int64_t b);

// The record with an aspect when it has none: the aspect of the standard
// format it names or matches (4:3 for PAL and NTSC pictures), else its own
// picture shape, width : height. A picture without an aspect is shown and
// converted at that shape, also after its rows or columns are thinned or
// one field is taken from it.
K_VID_PROPS WithPictureAspect(const K_VID_PROPS& props);
