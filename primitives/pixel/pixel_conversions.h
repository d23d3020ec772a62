/*
 * Offers the colour and layout conversions of pictures as entries, a dispatch table for each
 * entry, and tier-0 functions that set the expected result. A signature follows from the shape of
 * the data on each side: packed pictures pass one pointer and step, planar ones pass arrays of
 * both, and NV12 passes its luma and chroma planes separately. Conversions to 32-bit RGB also take
 * the alpha byte, which the YUV side cannot supply. Entries of equal shape share one function
 * type, so the compiler does not catch a mix-up of formats; the caller must match the entry to its
 * data.
 */
#pragma once
// Conversions of 8-bit pictures between RGB (B, G, R[, A] in memory order),
// packed 4:2:2 (YUY2, UYVY), planar 4:2:2 and 4:2:0, and NV12, in BT.601
// studio range. Rows are addressed by signed byte steps; planes and steps are
// arrays of three, plane 0 luma. Each entry jumps to the variant of the
// current processor tier.
#include <cstdint>

#include "primitives/dispatch/dispatch_table.h"

using ConvertPackedFn = PrimitiveStatus(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                        int32_t width, int32_t height);
using ConvertPackedAlphaFn = PrimitiveStatus(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                             int32_t width, int32_t height, uint8_t alpha);
using ConvertFromPlanarFn = PrimitiveStatus(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                            int32_t dstStep, int32_t width, int32_t height);
using ConvertFromPlanarAlphaFn = PrimitiveStatus(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                                 int32_t dstStep, int32_t width, int32_t height, uint8_t alpha);
using ConvertToPlanarFn = PrimitiveStatus(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                          const int32_t* steps, int32_t width, int32_t height);
using ConvertNv12ToPlanarFn = PrimitiveStatus(const uint8_t* srcY, int32_t srcYStep, const uint8_t* srcUV,
                                              int32_t srcUVStep, uint8_t* const* planes, const int32_t* steps,
                                              int32_t width, int32_t height);
using ConvertPlanarToNv12Fn = PrimitiveStatus(const uint8_t* const* planes, const int32_t* steps, uint8_t* dstY,
                                              int32_t dstYStep, uint8_t* dstUV, int32_t dstUVStep, int32_t width,
                                              int32_t height);

// UYVY stores two pixels in four bytes as U, Y0, V, Y1, so the two share one chroma pair. A row of
// 6 pixels shrinks from 24 bytes to 12, and the colour difference between the pixels of a pair
// cannot be recovered later.
PrimitiveStatus ConvertRgb32ToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
// YUY2 holds the same samples as UYVY in the order Y0, U, Y1, V. Reading one as the other takes
// chroma for luma, and no size check could reveal it because both use two bytes a pixel.
PrimitiveStatus ConvertRgb32ToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
// The source pixel here has 3 bytes, so a row of 6 pixels covers 18 bytes and becomes 12 bytes of
// YUY2.
PrimitiveStatus ConvertRgb24ToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
// In studio range luma runs from 16 for black to 235 for white, and chroma is centred on 128. A
// pixel with Y 235, U 128 and V 128 therefore stands for full white, and alpha is the caller's
// choice.
PrimitiveStatus ConvertUyvyToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height, uint8_t alpha);
// Only the byte order changes, so the samples survive exactly: Y0, U, Y1, V with the values 16,
// 100, 235, 200 becomes 100, 16, 200, 235.
PrimitiveStatus SwapYuy2ToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height);
PrimitiveStatus ConvertYuy2ToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height, uint8_t alpha);
// There is no fourth byte to fill, hence no alpha argument; this keeps the entry on the plain
// packed signature, unlike its 32-bit counterpart.
PrimitiveStatus ConvertYuy2ToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height);
// Exchanging the bytes of each pair is its own inverse, so this undoes SwapYuy2ToUyvy and no
// precision is lost on a round trip.
PrimitiveStatus SwapUyvyToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height);
// The planes are read only, and the pointer array is const as well. C++ converts a uint8_t** to
// this parameter type implicitly, so writable planes can be passed without a cast.
PrimitiveStatus ConvertPlanar422ToYuy2(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                       int32_t dstStep, int32_t width, int32_t height);
// In planar 4:2:2 the chroma planes have half the width and the full height. An 8 by 4 picture
// needs 32 luma bytes and two chroma planes of 4 by 4, which is the same chroma that YUY2 carries.
PrimitiveStatus ConvertYuy2ToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                       const int32_t* steps, int32_t width, int32_t height);
// The array of plane pointers is const but the bytes behind it are not: the call fills buffers
// that the caller must have provided, each with its own step.
PrimitiveStatus ConvertUyvyToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                       const int32_t* steps, int32_t width, int32_t height);
// The U and V samples trade places while luma stays: 16, 100, 235, 200 becomes 16, 200, 235, 100.
// A second pass restores the first picture.
PrimitiveStatus SwapYuy2Chroma(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height);
// 4:2:0 has one chroma row for two luma rows, whereas YUY2 needs chroma in every row. An 8 by 4
// picture brings only 2 chroma rows for 4 output rows.
PrimitiveStatus ConvertPlanar420ToYuy2(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                       int32_t dstStep, int32_t width, int32_t height);
PrimitiveStatus ConvertPlanar420ToUyvy(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                       int32_t dstStep, int32_t width, int32_t height);
// In interlaced 4:2:0 the chroma rows alternate between the two fields: chroma row 0 belongs to
// luma rows 0 and 2, and chroma row 1 to luma rows 1 and 3. Treating such a picture as progressive
// would mix the colours of two moments in time.
PrimitiveStatus ConvertPlanar420InterlacedToUyvy(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                                 int32_t dstStep, int32_t width, int32_t height);
// YV12 keeps the V plane ahead of the U plane, the reverse of I420. The signature is the same as
// that of ConvertYuy2ToPlanar420, so choosing the wrong one exchanges the colours without any
// error.
PrimitiveStatus ConvertYuy2ToPlanar420Yv12(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height);
// Half of the chroma rows have to go, since YUY2 has chroma for each row and 4:2:0 for every
// second one. Converting back therefore cannot restore the original chroma exactly.
PrimitiveStatus ConvertYuy2ToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                       const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertUyvyToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                       const int32_t* steps, int32_t width, int32_t height);
// The counterpart of ConvertPlanar420InterlacedToUyvy. Both directions must use the interlaced
// form, or chroma ends up in rows of the wrong field.
PrimitiveStatus ConvertUyvyToPlanar420Interlaced(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                                 const int32_t* steps, int32_t width, int32_t height);
// Each 2 by 2 block of pixels ends up with four luma samples and one chroma pair, so 12 bytes of
// 24-bit RGB become 6 bytes.
PrimitiveStatus ConvertRgb24ToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                        const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertRgb32ToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                        const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertPlanar420ToRgb24(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                        int32_t dstStep, int32_t width, int32_t height);
// The same alpha byte is given for the whole picture, because 4:2:0 planes hold no transparency of
// their own.
PrimitiveStatus ConvertPlanar420ToRgb32(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                        int32_t dstStep, int32_t width, int32_t height, uint8_t alpha);
// NV12 has one luma plane and one plane of interleaved U, V pairs. For an 8 by 4 picture the pairs
// take 2 rows of 8 bytes, which split into two planes of 4 by 2. Only the layout differs, so no
// sample needs to change its value.
PrimitiveStatus ConvertNv12ToPlanar420(const uint8_t* srcY, int32_t srcYStep, const uint8_t* srcUV, int32_t srcUVStep,
                                       uint8_t* const* planes, const int32_t* steps, int32_t width, int32_t height);
// YV16 is the 4:2:2 layout with V ahead of U. As with YV12, the types cannot tell it from
// ConvertYuy2ToPlanar422, so the caller must keep track of the plane order.
PrimitiveStatus ConvertYuy2ToPlanar422Yv16(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertRgb32ToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                        const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertRgb24ToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                        const int32_t* steps, int32_t width, int32_t height);
// The source uses the arrays of three planes, while the two destination planes are named
// arguments. dstUVStep must span both chroma samples of a pair, so it is about as large as the
// luma step and not half of it.
PrimitiveStatus ConvertPlanar420ToNv12(const uint8_t* const* planes, const int32_t* steps, uint8_t* dstY,
                                       int32_t dstYStep, uint8_t* dstUV, int32_t dstUVStep, int32_t width,
                                       int32_t height);
// Reads planes in the YV16 order; it pairs with ConvertYuy2ToPlanar422Yv16, and mixing it with the
// other 4:2:2 entries would exchange U and V.
PrimitiveStatus ConvertPlanar422ToYuy2Yv16(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                           int32_t dstStep, int32_t width, int32_t height);
PrimitiveStatus ConvertPlanar422ToRgb24(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                        int32_t dstStep, int32_t width, int32_t height);

// The tables the entries jump through, in the library's order.
extern const PrimitiveDispatchTable<ConvertPackedFn> ConvertRgb32ToUyvyTable;
extern const PrimitiveDispatchTable<ConvertPackedFn> ConvertRgb32ToYuy2Table;
extern const PrimitiveDispatchTable<ConvertPackedFn> ConvertRgb24ToYuy2Table;
// The trailing alpha argument gives this table a type of its own, so a variant without alpha
// cannot be taken for one of its functions.
extern const PrimitiveDispatchTable<ConvertPackedAlphaFn> ConvertUyvyToRgb32Table;
extern const PrimitiveDispatchTable<ConvertPackedFn> SwapYuy2ToUyvyTable;
extern const PrimitiveDispatchTable<ConvertPackedAlphaFn> ConvertYuy2ToRgb32Table;
extern const PrimitiveDispatchTable<ConvertPackedFn> ConvertYuy2ToRgb24Table;
extern const PrimitiveDispatchTable<ConvertPackedFn> SwapUyvyToYuy2Table;
extern const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar422ToYuy2Table;
// Eleven tables share ConvertToPlanarFn, whether the source is YUY2, UYVY or RGB and the chroma is
// 4:2:2 or 4:2:0. Only the table name separates them, so a new variant must be matched to its
// table by hand.
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertYuy2ToPlanar422Table;
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertUyvyToPlanar422Table;
extern const PrimitiveDispatchTable<ConvertPackedFn> SwapYuy2ChromaTable;
extern const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar420ToYuy2Table;
extern const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar420ToUyvyTable;
extern const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar420InterlacedToUyvyTable;
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertYuy2ToPlanar420Yv12Table;
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertYuy2ToPlanar420Table;
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertUyvyToPlanar420Table;
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertUyvyToPlanar420InterlacedTable;
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertRgb24ToPlanar420Table;
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertRgb32ToPlanar420Table;
extern const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar420ToRgb24Table;
// The only table for a planar source that also carries alpha.
extern const PrimitiveDispatchTable<ConvertFromPlanarAlphaFn> ConvertPlanar420ToRgb32Table;
extern const PrimitiveDispatchTable<ConvertNv12ToPlanarFn> ConvertNv12ToPlanar420Table;
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertYuy2ToPlanar422Yv16Table;
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertRgb32ToPlanar422Table;
extern const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertRgb24ToPlanar422Table;
extern const PrimitiveDispatchTable<ConvertPlanarToNv12Fn> ConvertPlanar420ToNv12Table;
extern const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar422ToYuy2Yv16Table;
extern const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar422ToRgb24Table;

// Tier-0 variants: the reference every tier reproduces.
PrimitiveStatus ConvertRgb32ToUyvy_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height);
// A tier-0 function has the same parameters as its entry, so a test can pass identical arguments
// to both and compare the outputs byte by byte.
PrimitiveStatus ConvertRgb32ToYuy2_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height);
PrimitiveStatus ConvertRgb24ToYuy2_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height);
PrimitiveStatus ConvertUyvyToRgb32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height, uint8_t alpha);
PrimitiveStatus SwapYuy2ToUyvy_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height);
PrimitiveStatus ConvertYuy2ToRgb32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height, uint8_t alpha);
PrimitiveStatus ConvertYuy2ToRgb24_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height);
PrimitiveStatus SwapUyvyToYuy2_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height);
PrimitiveStatus ConvertPlanar422ToYuy2_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                          int32_t dstStep, int32_t width, int32_t height);
PrimitiveStatus ConvertYuy2ToPlanar422_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                          const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertUyvyToPlanar422_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                          const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus SwapYuy2Chroma_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height);
PrimitiveStatus ConvertPlanar420ToYuy2_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                          int32_t dstStep, int32_t width, int32_t height);
PrimitiveStatus ConvertPlanar420ToUyvy_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                          int32_t dstStep, int32_t width, int32_t height);
// Being the reference, this fixes how chroma rows are assigned to fields; a faster tier must agree
// with it on every row.
PrimitiveStatus ConvertPlanar420InterlacedToUyvy_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                                    int32_t dstStep, int32_t width, int32_t height);
PrimitiveStatus ConvertYuy2ToPlanar420Yv12_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                              const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertYuy2ToPlanar420_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                          const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertUyvyToPlanar420_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                          const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertUyvyToPlanar420Interlaced_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                                    const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertRgb24ToPlanar420_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertRgb32ToPlanar420_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertPlanar420ToRgb24_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                           int32_t dstStep, int32_t width, int32_t height);
PrimitiveStatus ConvertPlanar420ToRgb32_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                           int32_t dstStep, int32_t width, int32_t height, uint8_t alpha);
PrimitiveStatus ConvertNv12ToPlanar420_T0(const uint8_t* srcY, int32_t srcYStep, const uint8_t* srcUV,
                                          int32_t srcUVStep, uint8_t* const* planes, const int32_t* steps,
                                          int32_t width, int32_t height);
PrimitiveStatus ConvertYuy2ToPlanar422Yv16_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                              const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertRgb32ToPlanar422_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height);
PrimitiveStatus ConvertRgb24ToPlanar422_T0(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height);
// A change of the result here alters what the other tiers have to reproduce, so they must be
// changed together with it.
PrimitiveStatus ConvertPlanar420ToNv12_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dstY,
                                          int32_t dstYStep, uint8_t* dstUV, int32_t dstUVStep, int32_t width,
                                          int32_t height);
PrimitiveStatus ConvertPlanar422ToYuy2Yv16_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                              int32_t dstStep, int32_t width, int32_t height);
PrimitiveStatus ConvertPlanar422ToRgb24_T0(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                           int32_t dstStep, int32_t width, int32_t height);
