#pragma once
// Rotation of a region of an image by an angle in degrees, with a shift,
// into a rectangle of a destination image. Exact multiples of 90 degrees
// with whole shifts are copied pixel for pixel; every other case maps each
// destination row back into the source and interpolates.
#include <cstdint>

#include "primitives/dispatch/dispatch_table.h"
#include "primitives/dispatch/primitive_status.h"
#include "primitives/resize/resize_types.h"

// src and dst address the images (for the planar layouts, arrays of plane
// addresses); layoutCode is a RotateLayoutCode; with y growing downwards a
// positive angle turns the image counter-clockwise on screen.
PrimitiveStatus RunRotateImage(const void* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, void* dst,
                               int32_t dstStep, ImageRect dstRect, int32_t layoutCode, double angle, double xShift,
                               double yShift, int32_t interpolation);

// Tier-0 variants of the public entries: 4-, 3- and 1-byte pixels of
// unsigned 8-bit samples.
PrimitiveStatus RotateImage32_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                 int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                                 int32_t interpolation);
PrimitiveStatus RotateImage24_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                 int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                                 int32_t interpolation);
PrimitiveStatus RotateImage8_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                                int32_t interpolation);

// The public entries, each a jump through its table to the current tier's
// variant.
using RotateImageFn = PrimitiveStatus(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                      uint8_t* dst, int32_t dstStep, ImageRect dstRect, double angle, double xShift,
                                      double yShift, int32_t interpolation);
extern const PrimitiveDispatchTable<RotateImageFn> RotateImage32Table;
extern const PrimitiveDispatchTable<RotateImageFn> RotateImage24Table;
extern const PrimitiveDispatchTable<RotateImageFn> RotateImage8Table;
PrimitiveStatus RotateImage32(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                              int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                              int32_t interpolation);
PrimitiveStatus RotateImage24(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                              int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                              int32_t interpolation);
PrimitiveStatus RotateImage8(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                             int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                             int32_t interpolation);
