// Dispatch tables and entries of the rotation.
#include "primitives/rotate/rotate_image.h"
#include "primitives/tiers/rotate/rotate_tiers.h"

// Variants are listed in tier order, T0 to T5, and share the RotateImageFn signature. constinit
// forces the table to be built at compile time, so a call made from another file's static
// initializer already finds it filled.
constinit const PrimitiveDispatchTable<RotateImageFn> RotateImage32Table =
    MakeDispatchTable("RotateImage32", RotateImage32_T0, RotateImage32_T1, RotateImage32_T2, RotateImage32_T3,
                      RotateImage32_T4, RotateImage32_T5);
// Same tier order for 3-byte pixels; a variant put in another table would step through rows with
// the wrong pixel size.
constinit const PrimitiveDispatchTable<RotateImageFn> RotateImage24Table =
    MakeDispatchTable("RotateImage24", RotateImage24_T0, RotateImage24_T1, RotateImage24_T2, RotateImage24_T3,
                      RotateImage24_T4, RotateImage24_T5);
constinit const PrimitiveDispatchTable<RotateImageFn> RotateImage8Table =
    MakeDispatchTable("RotateImage8", RotateImage8_T0, RotateImage8_T1, RotateImage8_T2, RotateImage8_T3,
                      RotateImage8_T4, RotateImage8_T5);

// Passes the arguments on untouched and returns the variant's status; no check is made here. In
// tier 0 the checks happen below RunRotateImage.
PrimitiveStatus RotateImage32(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                              int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                              int32_t interpolation) {
  return RotateImage32Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, angle, xShift, yShift, interpolation);
}

// Pixels are 3 bytes, so srcStep and dstStep need not be multiples of 4.
PrimitiveStatus RotateImage24(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                              int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                              int32_t interpolation) {
  return RotateImage24Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, angle, xShift, yShift, interpolation);
}

PrimitiveStatus RotateImage8(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                             int32_t dstStep, ImageRect dstRect, double angle, double xShift, double yShift,
                             int32_t interpolation) {
  return RotateImage8Table(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRect, angle, xShift, yShift, interpolation);
}
