#pragma once
// Sizes the placed, field-aware conversion derives from a picture record.
#include <cstdint>

#include "convert/plane_geometry.h"
#include "core/media/media_records.h"

// Pixels a row of rowBytes holds (v210 in groups of 48 per 128 bytes,
// r210 64 per 256, planar FourCCs one byte a pixel); FourCC 0 gives 0.
int32_t WidthFromRowBytes(eZTCC fcc, int32_t rowBytes);
// Bytes of a packed picture with rows padded to 4 bytes; 0 for a null
// geometry or a FourCC outside the packed set.
uint32_t PictureBytesOfGeometry(const PlaneGeometry* geometry);
// The geometry of a record: its pitch in pixels from its row bytes.
PlaneGeometry GeometryOfProps(const K_VID_PROPS& props);
// True when the geometry of the record (a completed copy) addresses the
// same bytes as the record itself and the layout conversion has a route
// for its layout: RGB8, RGB24, RGB32, ARGB32, YUY2, UYVY, HDYC, YVYU, I420,
// YV12 (RGB8 only into RGB8).
bool PlacedPathExpresses(const K_VID_PROPS& props);
