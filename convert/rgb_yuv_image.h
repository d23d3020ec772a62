#pragma once
// Unscaled rectangle copies between the RGB and YUV layouts (RGB24,
// RGB32, ARGB32, YUY2, UYVY, HDYC, YVYU, I420, YV12), with the row order
// of bottom-up RGB pictures handled, and the picture geometry services the
// layout conversions share.
#include <cstdint>

#include "convert/picture_placement.h"
#include "convert/plane_geometry.h"
#include "platform/base/hresult.h"

// Both rectangles placed and clipped (scaling: by the ratio of the given
// rectangles; else both take the smaller size). Null rectangles are the
// whole pictures. S_FALSE when nothing lies inside, E_INVALIDARG for an
// empty or inverted rectangle or a null geometry.
HRESULT FitConversionRects(const PlaneGeometry* sourceGeometry, const PlaneGeometry* targetGeometry,
                           PictureRect* sourceRectOut, PictureRect* targetRectOut, bool scaling,
                           const PictureRect* sourceRect, const PictureRect* targetRect);

bool ClassifyPictureLayout(const PlaneGeometry* geometry, bool* isYuv, bool* isPlanar, int32_t* bitsPerPixel);
// Plane offsets and byte row steps by role (0 luma, 1 U, 2 V).
bool GetPlaneLayout(const PlaneGeometry* geometry, int64_t* planeOffsets, int32_t* rowSteps, bool* bottomUp);
// Offsets of pixel (x, storage row y) in each plane.
bool GetPixelOffsets(const PlaneGeometry* geometry, int32_t x, int32_t y, int64_t* offsets);

void RotateUyvyToYvyuRow(const uint8_t* source, uint8_t* target, int32_t byteCount);
void RotateYvyuToUyvyRow(const uint8_t* source, uint8_t* target, int32_t byteCount);
void RotateUyvyToYvyuRows(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t sourceStep, int32_t targetStep);
void RotateYvyuToUyvyRows(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t sourceStep, int32_t targetStep);

class ResizeContext;
// The rectangle of source converted into the rectangle of target at the
// same size, under the context's lock. Null rectangles: whole pictures.
HRESULT ConvertRgbYuvImage(ResizeContext* context, const uint8_t* source, uint8_t* target,
                           const PlaneGeometry* sourceGeometry, const PlaneGeometry* targetGeometry,
                           const PictureRect* sourceRect, const PictureRect* targetRect);
