// Dispatch tables and entries of the rotation; the slots of tiers 1 to 5
// hold the tier-0 variant until their builds exist.
#include "primitives/rotate/rotate_image.h"

constinit const PrimitiveDispatchTable<RotateImageFn> RotateImage32Table = {
    "RotateImage32",
    {RotateImage32_T0, RotateImage32_T0, RotateImage32_T0, RotateImage32_T0, RotateImage32_T0,
     RotateImage32_T0}};
constinit const PrimitiveDispatchTable<RotateImageFn> RotateImage24Table = {
    "RotateImage24",
    {RotateImage24_T0, RotateImage24_T0, RotateImage24_T0, RotateImage24_T0, RotateImage24_T0,
     RotateImage24_T0}};
constinit const PrimitiveDispatchTable<RotateImageFn> RotateImage8Table = {
    "RotateImage8",
    {RotateImage8_T0, RotateImage8_T0, RotateImage8_T0, RotateImage8_T0, RotateImage8_T0, RotateImage8_T0}};

PrimitiveStatus RotateImage32(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                              uint8_t* dst, int32_t dstStep, ImageRect dstRect, double angle, double xShift,
                              double yShift, int32_t interpolation) {
  return RotateImage32Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, angle, xShift, yShift,
                            interpolation);
}

PrimitiveStatus RotateImage24(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                              uint8_t* dst, int32_t dstStep, ImageRect dstRect, double angle, double xShift,
                              double yShift, int32_t interpolation) {
  return RotateImage24Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, angle, xShift, yShift,
                            interpolation);
}

PrimitiveStatus RotateImage8(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                             uint8_t* dst, int32_t dstStep, ImageRect dstRect, double angle, double xShift,
                             double yShift, int32_t interpolation) {
  return RotateImage8Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, angle, xShift, yShift,
                           interpolation);
}
