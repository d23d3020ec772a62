#pragma once
// A picture or one plane of it as the resize and layout conversions see it.
#include <cstdint>

#include "core/media/media_records.h"

struct PlaneGeometry {
  eZTCC fccType;
  int32_t nWidth;      // pixels
  int32_t nHeight;     // rows; positive marks a bottom-up RGB picture other than RGB8
  int32_t nRowPixels;  // row pitch in pixels, 0 = nWidth
};

// Row bytes and picture bytes of a geometry (planar formats and RGB8: one byte a pixel).
uint32_t PlaneRowBytes(const PlaneGeometry* geometry);
uint32_t PlaneImageBytes(const PlaneGeometry* geometry);
