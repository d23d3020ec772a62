/*
 * Exposes the pixel-format conversions as plain functions and binds each one to a table of tier
 * implementations. A call passes from the public function straight into its table with the
 * arguments unchanged, and the status that comes back is returned as is. Nothing is validated at
 * this level, so null and size checks belong to the tier functions. The six functions given after
 * the name are positional, tier 0 first and tier 5 last, and a slot without a function of its own
 * repeats a lower tier's. The tables are constinit, so they are initialized before any dynamic
 * initializer runs.
 */
#include "primitives/pixel/pixel_conversions.h"
#include "primitives/tiers/pixel/pixel_tiers.h"

// Slot 2 repeats the T1 function and slot 4 the T3 one, so four distinct functions fill six
// positions. The position ties a function to its tier, so a repeated name cannot be dropped as
// redundant.
constinit const PrimitiveDispatchTable<ConvertPackedFn> ConvertRgb32ToUyvyTable =
    MakeDispatchTable("ConvertRgb32ToUyvy", ConvertRgb32ToUyvy_T0, ConvertRgb32ToUyvy_T1, ConvertRgb32ToUyvy_T1,
                      ConvertRgb32ToUyvy_T3, ConvertRgb32ToUyvy_T3, ConvertRgb32ToUyvy_T5);
// Slot 2 has a function of its own here, unlike in the UYVY table above; just slot 4 falls back to
// its lower neighbour.
constinit const PrimitiveDispatchTable<ConvertPackedFn> ConvertRgb32ToYuy2Table =
    MakeDispatchTable("ConvertRgb32ToYuy2", ConvertRgb32ToYuy2_T0, ConvertRgb32ToYuy2_T1, ConvertRgb32ToYuy2_T2,
                      ConvertRgb32ToYuy2_T3, ConvertRgb32ToYuy2_T3, ConvertRgb32ToYuy2_T5);
constinit const PrimitiveDispatchTable<ConvertPackedFn> ConvertRgb24ToYuy2Table =
    MakeDispatchTable("ConvertRgb24ToYuy2", ConvertRgb24ToYuy2_T0, ConvertRgb24ToYuy2_T1, ConvertRgb24ToYuy2_T2,
                      ConvertRgb24ToYuy2_T3, ConvertRgb24ToYuy2_T3, ConvertRgb24ToYuy2_T5);
// The alpha function type carries one more trailing uint8_t than ConvertPackedFn, which the
// matching public function has to supply.
constinit const PrimitiveDispatchTable<ConvertPackedAlphaFn> ConvertUyvyToRgb32Table =
    MakeDispatchTable("ConvertUyvyToRgb32", ConvertUyvyToRgb32_T0, ConvertUyvyToRgb32_T1, ConvertUyvyToRgb32_T2,
                      ConvertUyvyToRgb32_T3, ConvertUyvyToRgb32_T3, ConvertUyvyToRgb32_T5);
// A suffix such as T1to2 marks one function that fills a span of slots: here slots 1 and 2 share
// one, and slots 3, 4 and 5 another. Changing the T3to5 function therefore changes three tiers at
// once.
constinit const PrimitiveDispatchTable<ConvertPackedFn> SwapYuy2ToUyvyTable =
    MakeDispatchTable("SwapYuy2ToUyvy", SwapYuy2ToUyvy_T0, SwapYuy2ToUyvy_T1to2, SwapYuy2ToUyvy_T1to2,
                      SwapYuy2ToUyvy_T3to5, SwapYuy2ToUyvy_T3to5, SwapYuy2ToUyvy_T3to5);
constinit const PrimitiveDispatchTable<ConvertPackedAlphaFn> ConvertYuy2ToRgb32Table =
    MakeDispatchTable("ConvertYuy2ToRgb32", ConvertYuy2ToRgb32_T0, ConvertYuy2ToRgb32_T1, ConvertYuy2ToRgb32_T2,
                      ConvertYuy2ToRgb32_T3, ConvertYuy2ToRgb32_T3, ConvertYuy2ToRgb32_T5);
constinit const PrimitiveDispatchTable<ConvertPackedFn> ConvertYuy2ToRgb24Table =
    MakeDispatchTable("ConvertYuy2ToRgb24", ConvertYuy2ToRgb24_T0, ConvertYuy2ToRgb24_T1, ConvertYuy2ToRgb24_T2,
                      ConvertYuy2ToRgb24_T3, ConvertYuy2ToRgb24_T3, ConvertYuy2ToRgb24_T5);
// The tier-0 function applies the same byte permutation as the YUY2 to UYVY direction, since
// exchanging neighbours undoes itself, yet each direction keeps its own table and name.
constinit const PrimitiveDispatchTable<ConvertPackedFn> SwapUyvyToYuy2Table =
    MakeDispatchTable("SwapUyvyToYuy2", SwapUyvyToYuy2_T0, SwapUyvyToYuy2_T1to2, SwapUyvyToYuy2_T1to2,
                      SwapUyvyToYuy2_T3to5, SwapUyvyToYuy2_T3to5, SwapUyvyToYuy2_T3to5);
constinit const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar422ToYuy2Table = MakeDispatchTable(
    "ConvertPlanar422ToYuy2", ConvertPlanar422ToYuy2_T0, ConvertPlanar422ToYuy2_T1, ConvertPlanar422ToYuy2_T1,
    ConvertPlanar422ToYuy2_T3, ConvertPlanar422ToYuy2_T3, ConvertPlanar422ToYuy2_T5);
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertYuy2ToPlanar422Table = MakeDispatchTable(
    "ConvertYuy2ToPlanar422", ConvertYuy2ToPlanar422_T0, ConvertYuy2ToPlanar422_T1, ConvertYuy2ToPlanar422_T1,
    ConvertYuy2ToPlanar422_T3, ConvertYuy2ToPlanar422_T3, ConvertYuy2ToPlanar422_T5);
// Slot 2 holds a separate T2 function, whereas the YUY2 counterpart above reuses T1 there.
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertUyvyToPlanar422Table = MakeDispatchTable(
    "ConvertUyvyToPlanar422", ConvertUyvyToPlanar422_T0, ConvertUyvyToPlanar422_T1, ConvertUyvyToPlanar422_T2,
    ConvertUyvyToPlanar422_T3, ConvertUyvyToPlanar422_T3, ConvertUyvyToPlanar422_T5);
constinit const PrimitiveDispatchTable<ConvertPackedFn> SwapYuy2ChromaTable =
    MakeDispatchTable("SwapYuy2Chroma", SwapYuy2Chroma_T0, SwapYuy2Chroma_T1, SwapYuy2Chroma_T1, SwapYuy2Chroma_T3,
                      SwapYuy2Chroma_T3, SwapYuy2Chroma_T5);
// The low tiers are split into separate T1 and T2 functions, while a single function covers slots
// 3 to 5.
constinit const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar420ToYuy2Table = MakeDispatchTable(
    "ConvertPlanar420ToYuy2", ConvertPlanar420ToYuy2_T0, ConvertPlanar420ToYuy2_T1, ConvertPlanar420ToYuy2_T2,
    ConvertPlanar420ToYuy2_T3to5, ConvertPlanar420ToYuy2_T3to5, ConvertPlanar420ToYuy2_T3to5);
constinit const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar420ToUyvyTable = MakeDispatchTable(
    "ConvertPlanar420ToUyvy", ConvertPlanar420ToUyvy_T0, ConvertPlanar420ToUyvy_T1to2, ConvertPlanar420ToUyvy_T1to2,
    ConvertPlanar420ToUyvy_T3to5, ConvertPlanar420ToUyvy_T3to5, ConvertPlanar420ToUyvy_T3to5);
constinit const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar420InterlacedToUyvyTable = MakeDispatchTable(
    "ConvertPlanar420InterlacedToUyvy", ConvertPlanar420InterlacedToUyvy_T0, ConvertPlanar420InterlacedToUyvy_T1to2,
    ConvertPlanar420InterlacedToUyvy_T1to2, ConvertPlanar420InterlacedToUyvy_T3, ConvertPlanar420InterlacedToUyvy_T3,
    ConvertPlanar420InterlacedToUyvy_T5);
// In tier 0 this differs from ConvertYuy2ToPlanar420Table only in which plane receives which
// chroma: U goes to planes[2] here and to planes[1] there.
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertYuy2ToPlanar420Yv12Table =
    MakeDispatchTable("ConvertYuy2ToPlanar420Yv12", ConvertYuy2ToPlanar420Yv12_T0, ConvertYuy2ToPlanar420Yv12_T1,
                      ConvertYuy2ToPlanar420Yv12_T2, ConvertYuy2ToPlanar420Yv12_T3, ConvertYuy2ToPlanar420Yv12_T3,
                      ConvertYuy2ToPlanar420Yv12_T5);
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertYuy2ToPlanar420Table = MakeDispatchTable(
    "ConvertYuy2ToPlanar420", ConvertYuy2ToPlanar420_T0, ConvertYuy2ToPlanar420_T1, ConvertYuy2ToPlanar420_T2,
    ConvertYuy2ToPlanar420_T3, ConvertYuy2ToPlanar420_T3, ConvertYuy2ToPlanar420_T5);
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertUyvyToPlanar420Table = MakeDispatchTable(
    "ConvertUyvyToPlanar420", ConvertUyvyToPlanar420_T0, ConvertUyvyToPlanar420_T1, ConvertUyvyToPlanar420_T2,
    ConvertUyvyToPlanar420_T3, ConvertUyvyToPlanar420_T3, ConvertUyvyToPlanar420_T5);
// This is the only table here whose slot 4 has a function of its own; the others repeat the slot 3
// function in that position.
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertUyvyToPlanar420InterlacedTable = MakeDispatchTable(
    "ConvertUyvyToPlanar420Interlaced", ConvertUyvyToPlanar420Interlaced_T0, ConvertUyvyToPlanar420Interlaced_T1to2,
    ConvertUyvyToPlanar420Interlaced_T1to2, ConvertUyvyToPlanar420Interlaced_T3, ConvertUyvyToPlanar420Interlaced_T4,
    ConvertUyvyToPlanar420Interlaced_T5);
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertRgb24ToPlanar420Table = MakeDispatchTable(
    "ConvertRgb24ToPlanar420", ConvertRgb24ToPlanar420_T0, ConvertRgb24ToPlanar420_T1, ConvertRgb24ToPlanar420_T2,
    ConvertRgb24ToPlanar420_T3, ConvertRgb24ToPlanar420_T3, ConvertRgb24ToPlanar420_T5);
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertRgb32ToPlanar420Table = MakeDispatchTable(
    "ConvertRgb32ToPlanar420", ConvertRgb32ToPlanar420_T0, ConvertRgb32ToPlanar420_T1, ConvertRgb32ToPlanar420_T2,
    ConvertRgb32ToPlanar420_T3, ConvertRgb32ToPlanar420_T3, ConvertRgb32ToPlanar420_T5);
constinit const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar420ToRgb24Table = MakeDispatchTable(
    "ConvertPlanar420ToRgb24", ConvertPlanar420ToRgb24_T0, ConvertPlanar420ToRgb24_T1, ConvertPlanar420ToRgb24_T2,
    ConvertPlanar420ToRgb24_T3, ConvertPlanar420ToRgb24_T3, ConvertPlanar420ToRgb24_T5);
constinit const PrimitiveDispatchTable<ConvertFromPlanarAlphaFn> ConvertPlanar420ToRgb32Table = MakeDispatchTable(
    "ConvertPlanar420ToRgb32", ConvertPlanar420ToRgb32_T0, ConvertPlanar420ToRgb32_T1, ConvertPlanar420ToRgb32_T2,
    ConvertPlanar420ToRgb32_T3, ConvertPlanar420ToRgb32_T3, ConvertPlanar420ToRgb32_T5);
// This function type takes two source pointers, each with its own step, because NV12 keeps luma in
// one plane and interleaved chroma in a second.
constinit const PrimitiveDispatchTable<ConvertNv12ToPlanarFn> ConvertNv12ToPlanar420Table = MakeDispatchTable(
    "ConvertNv12ToPlanar420", ConvertNv12ToPlanar420_T0, ConvertNv12ToPlanar420_T1, ConvertNv12ToPlanar420_T2,
    ConvertNv12ToPlanar420_T3, ConvertNv12ToPlanar420_T3, ConvertNv12ToPlanar420_T5);
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertYuy2ToPlanar422Yv16Table =
    MakeDispatchTable("ConvertYuy2ToPlanar422Yv16", ConvertYuy2ToPlanar422Yv16_T0, ConvertYuy2ToPlanar422Yv16_T1,
                      ConvertYuy2ToPlanar422Yv16_T1, ConvertYuy2ToPlanar422Yv16_T3, ConvertYuy2ToPlanar422Yv16_T3,
                      ConvertYuy2ToPlanar422Yv16_T5);
// Slot 2 reuses T1 for 32-bit input, while the 24-bit table that follows has a separate T2
// function.
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertRgb32ToPlanar422Table = MakeDispatchTable(
    "ConvertRgb32ToPlanar422", ConvertRgb32ToPlanar422_T0, ConvertRgb32ToPlanar422_T1, ConvertRgb32ToPlanar422_T1,
    ConvertRgb32ToPlanar422_T3, ConvertRgb32ToPlanar422_T3, ConvertRgb32ToPlanar422_T5);
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> ConvertRgb24ToPlanar422Table = MakeDispatchTable(
    "ConvertRgb24ToPlanar422", ConvertRgb24ToPlanar422_T0, ConvertRgb24ToPlanar422_T1, ConvertRgb24ToPlanar422_T2,
    ConvertRgb24ToPlanar422_T3, ConvertRgb24ToPlanar422_T3, ConvertRgb24ToPlanar422_T5);
constinit const PrimitiveDispatchTable<ConvertPlanarToNv12Fn> ConvertPlanar420ToNv12Table = MakeDispatchTable(
    "ConvertPlanar420ToNv12", ConvertPlanar420ToNv12_T0, ConvertPlanar420ToNv12_T1, ConvertPlanar420ToNv12_T2,
    ConvertPlanar420ToNv12_T3, ConvertPlanar420ToNv12_T3, ConvertPlanar420ToNv12_T5);
// Kept apart from ConvertPlanar422ToYuy2Table because the chroma planes arrive in the opposite
// order, V in planes[1] and U in planes[2].
constinit const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar422ToYuy2Yv16Table =
    MakeDispatchTable("ConvertPlanar422ToYuy2Yv16", ConvertPlanar422ToYuy2Yv16_T0, ConvertPlanar422ToYuy2Yv16_T1to2,
                      ConvertPlanar422ToYuy2Yv16_T1to2, ConvertPlanar422ToYuy2Yv16_T3to5,
                      ConvertPlanar422ToYuy2Yv16_T3to5, ConvertPlanar422ToYuy2Yv16_T3to5);
constinit const PrimitiveDispatchTable<ConvertFromPlanarFn> ConvertPlanar422ToRgb24Table = MakeDispatchTable(
    "ConvertPlanar422ToRgb24", ConvertPlanar422ToRgb24_T0, ConvertPlanar422ToRgb24_T1, ConvertPlanar422ToRgb24_T2,
    ConvertPlanar422ToRgb24_T3, ConvertPlanar422ToRgb24_T3, ConvertPlanar422ToRgb24_T5);

// Tier 0 accepts a width of 1, where the YUY2 variants need at least 2. With an odd width each row
// ends in two bytes, U then Y, for the lone pixel, so a row of 3 pixels fills 4 + 2 = 6 bytes.
PrimitiveStatus ConvertRgb32ToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  return ConvertRgb32ToUyvyTable(src, srcStep, dst, dstStep, width, height);
}

// Tier 0 rounds the pair chroma differently from the UYVY variant, so the same picture can give U
// or V values that differ by one between the two outputs. Do not expect a byte swap of one result
// to equal the other.
PrimitiveStatus ConvertRgb32ToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  return ConvertRgb32ToYuy2Table(src, srcStep, dst, dstStep, width, height);
}

// Tier 0 runs the same arithmetic and rounding as for 32-bit input and just steps three bytes per
// pixel, so equal colours give equal output in both.
PrimitiveStatus ConvertRgb24ToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  return ConvertRgb24ToYuy2Table(src, srcStep, dst, dstStep, width, height);
}

// The alpha value travels as the last argument, after the size, and is handed to the selected tier
// function untouched.
PrimitiveStatus ConvertUyvyToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height, uint8_t alpha) {
  return ConvertUyvyToRgb32Table(src, srcStep, dst, dstStep, width, height, alpha);
}

// Tier 0 turns each Y0 U Y1 V group into U Y0 V Y1. It handles whole pixel pairs, so an odd last
// column stays unwritten in the destination although StatusOk is returned.
PrimitiveStatus SwapYuy2ToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height) {
  return SwapYuy2ToUyvyTable(src, srcStep, dst, dstStep, width, height);
}

PrimitiveStatus ConvertYuy2ToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height, uint8_t alpha) {
  return ConvertYuy2ToRgb32Table(src, srcStep, dst, dstStep, width, height, alpha);
}

// There is no alpha parameter because a 24-bit pixel has no fourth byte to fill, so the plain
// packed function type is enough.
PrimitiveStatus ConvertYuy2ToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t height) {
  return ConvertYuy2ToRgb24Table(src, srcStep, dst, dstStep, width, height);
}

PrimitiveStatus SwapUyvyToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height) {
  return SwapUyvyToYuy2Table(src, srcStep, dst, dstStep, width, height);
}

// Tier 0 expects the planes in the order Y, U, V, each with its own entry in steps, and returns
// StatusNullPointer if either array or one of the three plane pointers is null.
PrimitiveStatus ConvertPlanar422ToYuy2(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                       int32_t dstStep, int32_t width, int32_t height) {
  return ConvertPlanar422ToYuy2Table(planes, steps, dst, dstStep, width, height);
}

// Tier 0 writes half as many samples to each chroma row as to the luma row: a width of 6 gives 6
// luma bytes, 3 U bytes and 3 V bytes. The chroma planes have as many rows as the picture.
PrimitiveStatus ConvertYuy2ToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                       const int32_t* steps, int32_t width, int32_t height) {
  return ConvertYuy2ToPlanar422Table(src, srcStep, planes, steps, width, height);
}

PrimitiveStatus ConvertUyvyToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                       const int32_t* steps, int32_t width, int32_t height) {
  return ConvertUyvyToPlanar422Table(src, srcStep, planes, steps, width, height);
}

// Luma bytes keep their positions and U trades places with V inside each group, so in tier 0 a
// second pass over the result restores the original groups.
PrimitiveStatus SwapYuy2Chroma(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height) {
  return SwapYuy2ChromaTable(src, srcStep, dst, dstStep, width, height);
}

// Tier 0 reads planes[1] as V and planes[2] as U, the reverse of ConvertPlanar422ToYuy2. Passing
// planes in Y, U, V order would exchange the two chroma channels in the output.
PrimitiveStatus ConvertPlanar420ToYuy2(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                       int32_t dstStep, int32_t width, int32_t height) {
  return ConvertPlanar420ToYuy2Table(planes, steps, dst, dstStep, width, height);
}

// Takes its planes in the same Y, V, U order as ConvertPlanar420ToYuy2; in tier 0 just the byte
// positions within the output group differ.
PrimitiveStatus ConvertPlanar420ToUyvy(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                       int32_t dstStep, int32_t width, int32_t height) {
  return ConvertPlanar420ToUyvyTable(planes, steps, dst, dstStep, width, height);
}

// Here planes[1] is U and planes[2] is V in tier 0, unlike in ConvertPlanar420ToUyvy. Tier 0 needs
// at least 4 rows and works on whole groups of 4; leftover rows or an odd column give
// StatusOddSizeRemainder.
PrimitiveStatus ConvertPlanar420InterlacedToUyvy(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                                 int32_t dstStep, int32_t width, int32_t height) {
  return ConvertPlanar420InterlacedToUyvyTable(planes, steps, dst, dstStep, width, height);
}

// The plane order matches what tier 0 of ConvertPlanar420ToYuy2 reads, so the same plane and step
// arrays can serve for the way back. The round trip is not exact, because the chroma of each lower
// row is dropped.
PrimitiveStatus ConvertYuy2ToPlanar420Yv12(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height) {
  return ConvertYuy2ToPlanar420Yv12Table(src, srcStep, planes, steps, width, height);
}

// Tier 0 stores U in planes[1] and V in planes[2]. To feed the result to ConvertPlanar420ToYuy2,
// exchange those two planes and their steps first, or use the Yv12 variant.
PrimitiveStatus ConvertYuy2ToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                       const int32_t* steps, int32_t width, int32_t height) {
  return ConvertYuy2ToPlanar420Table(src, srcStep, planes, steps, width, height);
}

PrimitiveStatus ConvertUyvyToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                       const int32_t* steps, int32_t width, int32_t height) {
  return ConvertUyvyToPlanar420Table(src, srcStep, planes, steps, width, height);
}

// Tier 0 filters chroma within each field instead of across adjacent rows, which belong to
// different fields. Using the plain 4:2:0 conversion on interlaced material would take chroma from
// one field alone.
PrimitiveStatus ConvertUyvyToPlanar420Interlaced(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                                 const int32_t* steps, int32_t width, int32_t height) {
  return ConvertUyvyToPlanar420InterlacedTable(src, srcStep, planes, steps, width, height);
}

// Tier 0 averages chroma over each 2 x 2 block and reports StatusOddSizeRemainder when a row or
// column was left out, so that status still means the even part was written.
PrimitiveStatus ConvertRgb24ToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                        const int32_t* steps, int32_t width, int32_t height) {
  return ConvertRgb24ToPlanar420Table(src, srcStep, planes, steps, width, height);
}

// Tier 0 reads three bytes of each 4-byte pixel; the fourth does not influence the result.
PrimitiveStatus ConvertRgb32ToPlanar420(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                        const int32_t* steps, int32_t width, int32_t height) {
  return ConvertRgb32ToPlanar420Table(src, srcStep, planes, steps, width, height);
}

PrimitiveStatus ConvertPlanar420ToRgb24(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                        int32_t dstStep, int32_t width, int32_t height) {
  return ConvertPlanar420ToRgb24Table(planes, steps, dst, dstStep, width, height);
}

// The order of the planes and steps is the same as in the 24-bit variant; the extra alpha argument
// comes last and needs the separate planar alpha function type.
PrimitiveStatus ConvertPlanar420ToRgb32(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                        int32_t dstStep, int32_t width, int32_t height, uint8_t alpha) {
  return ConvertPlanar420ToRgb32Table(planes, steps, dst, dstStep, width, height, alpha);
}

// Luma and interleaved chroma have separate pointers and steps, so they need not be adjacent in
// memory. Tier 0 trims odd sizes to even and still returns StatusOk.
PrimitiveStatus ConvertNv12ToPlanar420(const uint8_t* srcY, int32_t srcYStep, const uint8_t* srcUV, int32_t srcUVStep,
                                       uint8_t* const* planes, const int32_t* steps, int32_t width, int32_t height) {
  return ConvertNv12ToPlanar420Table(srcY, srcYStep, srcUV, srcUVStep, planes, steps, width, height);
}

// Tier 0 stores V in planes[1] and U in planes[2], the order that ConvertPlanar422ToYuy2Yv16 reads
// back.
PrimitiveStatus ConvertYuy2ToPlanar422Yv16(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                           const int32_t* steps, int32_t width, int32_t height) {
  return ConvertYuy2ToPlanar422Yv16Table(src, srcStep, planes, steps, width, height);
}

// With an odd width, tier 0 writes luma for the last column but no chroma sample, so the chroma
// rows hold width / 2 samples.
PrimitiveStatus ConvertRgb32ToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                        const int32_t* steps, int32_t width, int32_t height) {
  return ConvertRgb32ToPlanar422Table(src, srcStep, planes, steps, width, height);
}

PrimitiveStatus ConvertRgb24ToPlanar422(const uint8_t* src, int32_t srcStep, uint8_t* const* planes,
                                        const int32_t* steps, int32_t width, int32_t height) {
  return ConvertRgb24ToPlanar422Table(src, srcStep, planes, steps, width, height);
}

// In tier 0 this is the inverse of ConvertNv12ToPlanar420 for even sizes, with U from planes[1]
// placed before V from planes[2] in the shared plane.
PrimitiveStatus ConvertPlanar420ToNv12(const uint8_t* const* planes, const int32_t* steps, uint8_t* dstY,
                                       int32_t dstYStep, uint8_t* dstUV, int32_t dstUVStep, int32_t width,
                                       int32_t height) {
  return ConvertPlanar420ToNv12Table(planes, steps, dstY, dstYStep, dstUV, dstUVStep, width, height);
}

PrimitiveStatus ConvertPlanar422ToYuy2Yv16(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                           int32_t dstStep, int32_t width, int32_t height) {
  return ConvertPlanar422ToYuy2Yv16Table(planes, steps, dst, dstStep, width, height);
}

PrimitiveStatus ConvertPlanar422ToRgb24(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                                        int32_t dstStep, int32_t width, int32_t height) {
  return ConvertPlanar422ToRgb24Table(planes, steps, dst, dstStep, width, height);
}
