#pragma once
// The planes of a picture as they lie in its one buffer, each addressed
// from its top display row: luma and chroma planes of the planar YUV
// formats, or the single plane of a packed RGB picture. Turns, mirrors and
// views of planar pictures work plane by plane on these.
#include <cstddef>
#include <cstdint>

#include "core/media/media_records.h"

struct PicturePlane {
  uint8_t* data;   // first element of the top display row
  ptrdiff_t step;  // bytes from one display row to the next (negative: bottom-up storage)
  int32_t width;   // elements a row
  int32_t height;  // rows
  int32_t elementBytes;
};

struct PicturePlanes {
  int32_t count;
  PicturePlane planes[3];
  // Chroma subsampling as shifts of the luma coordinates (4:2:0: 1 and 1).
  int32_t xShift, yShift;
};

// I420, YV12, NV12, Y422 and Y444 as stored (luma rows of |nRowBytes|, the
// chroma planes after the luma); false for every other format. props need
// not be completed; their own width counts (completion would make it even).
bool PlanarPlanesOf(uint8_t* picture, const K_VID_PROPS& props, PicturePlanes* out);
// One plane of 1 (RGB8), 2 (16-bit RGB), 3 or 4 bytes a pixel, bottom-up
// when the record says so; false for other formats.
bool PackedRgbPlaneOf(uint8_t* picture, const K_VID_PROPS& props, PicturePlanes* out);

// The part of the planes from luma pixel (x, y), width by height luma
// pixels; the chroma parts start at the subsampled coordinates and hold the
// subsampled sizes. The rectangle must lie inside the planes.
PicturePlanes PlanesView(const PicturePlanes& planes, int32_t x, int32_t y, int32_t width, int32_t height);
// Every plane's elements copied from one set to another of the same format
// (the smaller width and height of each pair of planes).
void CopyPlanes(const PicturePlanes& from, const PicturePlanes& to);
// Luma rows [0, lumaRows) set to 16 and the chroma rows above the first
// chroma row of luma row lumaRows set to 128: black above a picture.
void FillPlanesBlackAbove(const PicturePlanes& planes, int32_t lumaRows);
