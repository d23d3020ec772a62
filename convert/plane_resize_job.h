#pragma once
// The record a context's slice pool reads while its two workers resize the
// planes of one picture: worker 0 the luma plane, worker 1 both chroma
// planes. The arrays are the caller's, three entries each.
#include <cstdint>

#include "convert/video_image_resize.h"
#include "primitives/resize/resize_types.h"

struct PlaneResizeJob {
  const uint8_t* const* sourcePlanes;
  uint8_t* const* targetPlanes;
  const ImageSize* sourceSizes;
  const int32_t* sourceSteps;
  const ImageSize* targetSizes;
  const int32_t* targetSteps;
  uint8_t bInterlaced;
  ResizeSettings settings;
};
