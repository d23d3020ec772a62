/*
 * Declares the per-tier builds of the conversions among RGB24, RGB32, packed and planar 4:2:2,
 * planar 4:2:0 and NV12. Each macro turns a name into one prototype, so conversions whose source
 * and destination have the same shape share a signature, and every one reports a PrimitiveStatus.
 * The name's suffix carries the tier or tier range of the build, and a tier without a declaration
 * of its own has to be served by another tier's build. The closing list adds tier-5 names for the
 * conversions whose suffix does not already reach tier 5.
 */
#pragma once
// The tier variants of the pixel-format conversions, named by the tier whose
// build they are; a slot that runs another tier's build names that build.
// Tier 5 runs the tier-4 build.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/dispatch/tier_names.h"

// One interleaved buffer in and one out, with a step for each. The macro ends without a semicolon,
// so each use supplies its own: ZT_PIXEL_PACKED_VARIANT(ConvertRgb32ToYuy2_T2); becomes the full
// prototype of that function.
#define ZT_PIXEL_PACKED_VARIANT(name)                                                                     \
  PrimitiveStatus name(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, \
                       int32_t height)
// The destination is an array of plane pointers with a matching array of steps, so planes[i] goes
// with steps[i]. The const sits on the pointers and not on the bytes: a build writes the pixels
// but cannot repoint the caller's planes.
#define ZT_PIXEL_TO_PLANAR_VARIANT(name)                                                                  \
  PrimitiveStatus name(const uint8_t* src, int32_t srcStep, uint8_t* const* planes, const int32_t* steps, \
                       int32_t width, int32_t height)

// RGB to packed 4:2:2.
ZT_PIXEL_PACKED_VARIANT(ConvertRgb32ToUyvy_T1);
// There is no T2 declaration beside T1 and T3, so a tier-2 slot for this conversion has to name
// another tier's build. The same holds for the other conversions here that go from T1 straight to
// T3.
ZT_PIXEL_PACKED_VARIANT(ConvertRgb32ToUyvy_T3);
ZT_PIXEL_PACKED_VARIANT(ConvertRgb32ToYuy2_T1);
ZT_PIXEL_PACKED_VARIANT(ConvertRgb32ToYuy2_T2);
ZT_PIXEL_PACKED_VARIANT(ConvertRgb32ToYuy2_T3);
ZT_PIXEL_PACKED_VARIANT(ConvertRgb24ToYuy2_T1);
ZT_PIXEL_PACKED_VARIANT(ConvertRgb24ToYuy2_T2);
ZT_PIXEL_PACKED_VARIANT(ConvertRgb24ToYuy2_T3);

// RGB to planar 4:2:2.
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb32ToPlanar422_T1);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb32ToPlanar422_T3);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb24ToPlanar422_T1);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb24ToPlanar422_T2);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb24ToPlanar422_T3);

// RGB to planar 4:2:0.
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb24ToPlanar420_T1);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb24ToPlanar420_T2);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb24ToPlanar420_T3);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb32ToPlanar420_T1);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb32ToPlanar420_T2);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertRgb32ToPlanar420_T3);

// Planar 4:2:0 to RGB.
#define ZT_PIXEL_FROM_PLANAR_VARIANT(name)                                                                \
  PrimitiveStatus name(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep, \
                       int32_t width, int32_t height)
// YUV sources carry no alpha, so the caller passes one value for the fourth byte of the RGB32
// pixels. The extra parameter makes this a different function type, and these builds cannot share
// a function-pointer type with the RGB24 conversions.
#define ZT_PIXEL_FROM_PLANAR_ALPHA_VARIANT(name)                                                          \
  PrimitiveStatus name(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t dstStep, \
                       int32_t width, int32_t height, uint8_t alpha)
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar420ToRgb24_T1);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar420ToRgb24_T2);
// Planar 4:2:0 to RGB24 takes the same 13-bit arithmetic at any alignment: colours never depend on where a picture
// sits.
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar420ToRgb24_T3);
ZT_PIXEL_FROM_PLANAR_ALPHA_VARIANT(ConvertPlanar420ToRgb32_T1);
ZT_PIXEL_FROM_PLANAR_ALPHA_VARIANT(ConvertPlanar420ToRgb32_T2);
ZT_PIXEL_FROM_PLANAR_ALPHA_VARIANT(ConvertPlanar420ToRgb32_T3);

// Packed 4:2:2 to RGB.
#define ZT_PIXEL_PACKED_ALPHA_VARIANT(name)                                                               \
  PrimitiveStatus name(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, \
                       int32_t height, uint8_t alpha)
ZT_PIXEL_PACKED_ALPHA_VARIANT(ConvertUyvyToRgb32_T1);
ZT_PIXEL_PACKED_ALPHA_VARIANT(ConvertUyvyToRgb32_T2);
ZT_PIXEL_PACKED_ALPHA_VARIANT(ConvertUyvyToRgb32_T3);
ZT_PIXEL_PACKED_ALPHA_VARIANT(ConvertYuy2ToRgb32_T1);
ZT_PIXEL_PACKED_ALPHA_VARIANT(ConvertYuy2ToRgb32_T2);
ZT_PIXEL_PACKED_ALPHA_VARIANT(ConvertYuy2ToRgb32_T3);
// RGB24 pixels have no fourth byte to fill, so this conversion goes back to the packed signature
// without alpha.
ZT_PIXEL_PACKED_VARIANT(ConvertYuy2ToRgb24_T1);
ZT_PIXEL_PACKED_VARIANT(ConvertYuy2ToRgb24_T2);
ZT_PIXEL_PACKED_VARIANT(ConvertYuy2ToRgb24_T3);

// Planar 4:2:2 to RGB24.
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar422ToRgb24_T1);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar422ToRgb24_T2);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar422ToRgb24_T3);

// Reordering between packed 4:2:2, planar 4:2:2 and 4:2:0 and NV12.
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar422ToYuy2_T1);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar422ToYuy2_T3);
// Two builds cover all five tiers here and say so in their suffixes. That is why this conversion
// has no line in the tier-5 list; the other _T3to5 names are missing from it for the same reason.
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar422ToYuy2Yv16_T1to2);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar422ToYuy2Yv16_T3to5);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertYuy2ToPlanar422_T1);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertYuy2ToPlanar422_T3);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertYuy2ToPlanar422Yv16_T1);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertYuy2ToPlanar422Yv16_T3);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertUyvyToPlanar422_T1);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertUyvyToPlanar422_T2);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertUyvyToPlanar422_T3);
ZT_PIXEL_PACKED_VARIANT(SwapYuy2Chroma_T1);
ZT_PIXEL_PACKED_VARIANT(SwapYuy2Chroma_T3);
// YUY2 stores Y0 U Y1 V and UYVY stores U Y0 V Y1, so the formats differ only in the byte order
// within each 16-bit word. Swapping those bytes converts either way, and doing it twice restores
// the original.
ZT_PIXEL_PACKED_VARIANT(SwapYuy2ToUyvy_T1to2);
ZT_PIXEL_PACKED_VARIANT(SwapYuy2ToUyvy_T3to5);
ZT_PIXEL_PACKED_VARIANT(SwapUyvyToYuy2_T1to2);
ZT_PIXEL_PACKED_VARIANT(SwapUyvyToYuy2_T3to5);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar420ToYuy2_T1);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar420ToYuy2_T2);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar420ToYuy2_T3to5);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar420ToUyvy_T1to2);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar420ToUyvy_T3to5);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertYuy2ToPlanar420_T1);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertYuy2ToPlanar420_T2);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertYuy2ToPlanar420_T3);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertYuy2ToPlanar420Yv12_T1);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertYuy2ToPlanar420Yv12_T2);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertYuy2ToPlanar420Yv12_T3);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertUyvyToPlanar420_T1);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertUyvyToPlanar420_T2);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertUyvyToPlanar420_T3);
// NV12 keeps luma in one plane and interleaved U and V in a second, so that side is passed as two
// separate pointers, each followed by its step, while the planar side keeps the arrays.
#define ZT_PIXEL_NV12_TO_PLANAR_VARIANT(name)                                                          \
  PrimitiveStatus name(const uint8_t* srcY, int32_t srcYStep, const uint8_t* srcUV, int32_t srcUVStep, \
                       uint8_t* const* planes, const int32_t* steps, int32_t width, int32_t height)
// The mirror of the signature above: the plane arrays are now read-only down to the bytes, and the
// two NV12 planes are the outputs.
#define ZT_PIXEL_PLANAR_TO_NV12_VARIANT(name)                                                               \
  PrimitiveStatus name(const uint8_t* const* planes, const int32_t* steps, uint8_t* dstY, int32_t dstYStep, \
                       uint8_t* dstUV, int32_t dstUVStep, int32_t width, int32_t height)
ZT_PIXEL_NV12_TO_PLANAR_VARIANT(ConvertNv12ToPlanar420_T1);
ZT_PIXEL_NV12_TO_PLANAR_VARIANT(ConvertNv12ToPlanar420_T2);
ZT_PIXEL_NV12_TO_PLANAR_VARIANT(ConvertNv12ToPlanar420_T3);
ZT_PIXEL_PLANAR_TO_NV12_VARIANT(ConvertPlanar420ToNv12_T1);
ZT_PIXEL_PLANAR_TO_NV12_VARIANT(ConvertPlanar420ToNv12_T2);
ZT_PIXEL_PLANAR_TO_NV12_VARIANT(ConvertPlanar420ToNv12_T3);

// Interlaced 4:2:0 and UYVY.
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertUyvyToPlanar420Interlaced_T1to2);
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertUyvyToPlanar420Interlaced_T3);
// The only conversion in this header with a tier-4 build of its own; for the others, tier 4 has to
// use a tier-3 or _T3to5 build.
ZT_PIXEL_TO_PLANAR_VARIANT(ConvertUyvyToPlanar420Interlaced_T4);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar420InterlacedToUyvy_T1to2);
ZT_PIXEL_FROM_PLANAR_VARIANT(ConvertPlanar420InterlacedToUyvy_T3);

// RGB32 and RGB24 (their tables are those of the image operations).
ZT_PIXEL_PACKED_VARIANT(ConvertRgb32ToRgb24_T1to2);
ZT_PIXEL_PACKED_VARIANT(ConvertRgb32ToRgb24_T3);
// Widening to RGB32 adds a fourth byte, yet this signature has no alpha parameter, so a caller
// cannot choose that byte through this call as it can in the YUV conversions to RGB32.
ZT_PIXEL_PACKED_VARIANT(ConvertRgb24ToRgb32_T1to2);
ZT_PIXEL_PACKED_VARIANT(ConvertRgb24ToRgb32_T3);

// Tier 5's names: second names of the builds in tier 4's slots.
ZT_TIER5_NAME(ConvertNv12ToPlanar420, ConvertNv12ToPlanar420_T3);
// An entry must name the build that the tier-4 slot uses. If one of these conversions gains a
// tier-4 build, its line has to be repointed as well, or tier 5 stays on the tier-3 code.
ZT_TIER5_NAME(ConvertPlanar420InterlacedToUyvy, ConvertPlanar420InterlacedToUyvy_T3);
ZT_TIER5_NAME(ConvertPlanar420ToNv12, ConvertPlanar420ToNv12_T3);
ZT_TIER5_NAME(ConvertPlanar420ToRgb24, ConvertPlanar420ToRgb24_T3);
ZT_TIER5_NAME(ConvertPlanar420ToRgb32, ConvertPlanar420ToRgb32_T3);
ZT_TIER5_NAME(ConvertPlanar422ToRgb24, ConvertPlanar422ToRgb24_T3);
ZT_TIER5_NAME(ConvertPlanar422ToYuy2, ConvertPlanar422ToYuy2_T3);
ZT_TIER5_NAME(ConvertRgb24ToPlanar420, ConvertRgb24ToPlanar420_T3);
ZT_TIER5_NAME(ConvertRgb24ToPlanar422, ConvertRgb24ToPlanar422_T3);
ZT_TIER5_NAME(ConvertRgb24ToRgb32, ConvertRgb24ToRgb32_T3);
ZT_TIER5_NAME(ConvertRgb24ToYuy2, ConvertRgb24ToYuy2_T3);
ZT_TIER5_NAME(ConvertRgb32ToPlanar420, ConvertRgb32ToPlanar420_T3);
ZT_TIER5_NAME(ConvertRgb32ToPlanar422, ConvertRgb32ToPlanar422_T3);
ZT_TIER5_NAME(ConvertRgb32ToRgb24, ConvertRgb32ToRgb24_T3);
ZT_TIER5_NAME(ConvertRgb32ToUyvy, ConvertRgb32ToUyvy_T3);
ZT_TIER5_NAME(ConvertRgb32ToYuy2, ConvertRgb32ToYuy2_T3);
ZT_TIER5_NAME(ConvertUyvyToPlanar420, ConvertUyvyToPlanar420_T3);
// Points at T4 where its neighbours point at T3, because this conversion has a separate tier-4
// build.
ZT_TIER5_NAME(ConvertUyvyToPlanar420Interlaced, ConvertUyvyToPlanar420Interlaced_T4);
ZT_TIER5_NAME(ConvertUyvyToPlanar422, ConvertUyvyToPlanar422_T3);
ZT_TIER5_NAME(ConvertUyvyToRgb32, ConvertUyvyToRgb32_T3);
ZT_TIER5_NAME(ConvertYuy2ToPlanar420, ConvertYuy2ToPlanar420_T3);
ZT_TIER5_NAME(ConvertYuy2ToPlanar420Yv12, ConvertYuy2ToPlanar420Yv12_T3);
ZT_TIER5_NAME(ConvertYuy2ToPlanar422, ConvertYuy2ToPlanar422_T3);
ZT_TIER5_NAME(ConvertYuy2ToPlanar422Yv16, ConvertYuy2ToPlanar422Yv16_T3);
ZT_TIER5_NAME(ConvertYuy2ToRgb24, ConvertYuy2ToRgb24_T3);
ZT_TIER5_NAME(ConvertYuy2ToRgb32, ConvertYuy2ToRgb32_T3);
ZT_TIER5_NAME(SwapYuy2Chroma, SwapYuy2Chroma_T3);
