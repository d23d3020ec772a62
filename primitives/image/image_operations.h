/*
 * Offers whole-picture primitives in three matching sets: the entries a caller uses, one dispatch
 * table per entry, and the tier-0 function that defines the expected result. The function type
 * aliases describe the shared signatures and are what the tables are parameterised with. A call
 * goes from the entry through its table to one variant, and the variant's PrimitiveStatus tells
 * the caller how it went. The pixel size is fixed by the chosen entry and is never passed, so the
 * caller must pick the one that matches its picture.
 */
#pragma once
// Copy, fill, mirror, channel reordering and constant arithmetic of 8-bit
// pictures of 1 to 4 bytes a pixel. Every operation touches exactly width
// pixels of each of height rows; rows are addressed by signed byte steps.
// Each entry jumps to the variant of the current processor tier.
#include <cstdint>

#include "primitives/dispatch/dispatch_table.h"

// Mirror axes: rows reversed, each row reversed, or both (a half turn).
inline constexpr int32_t MirrorAxisHorizontal = 0;
// Pixel i of a row moves to width - 1 - i while rows keep their places; the picture must be at
// least 2 pixels wide.
inline constexpr int32_t MirrorAxisVertical = 1;
// Pixel (x, y) moves to (width - 1 - x, height - 1 - y), so in a 3 by 2 picture (0, 0) lands on
// (2, 1). Width and height must both be at least 2.
inline constexpr int32_t MirrorAxisBoth = 2;

using CopyImageFn = PrimitiveStatus(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                    int32_t height);
using FillImageByteFn = PrimitiveStatus(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
using FillImageBytesFn = PrimitiveStatus(const uint8_t* value, uint8_t* dst, int32_t step, int32_t width,
                                         int32_t height);
using FillImage32Fn = PrimitiveStatus(uint32_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
using MirrorImageFn = PrimitiveStatus(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height, int32_t axis);
using MirrorImageInPlaceFn = PrimitiveStatus(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis);
using ReorderChannelsFn = PrimitiveStatus(uint8_t* image, int32_t step, int32_t width, int32_t height,
                                          const int32_t* order);
using AddConstantFn = PrimitiveStatus(const uint8_t* value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                                      int32_t scaleFactor);
using MulConstantFn = PrimitiveStatus(uint8_t value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                                      int32_t scaleFactor);

// order[k] is the index of the old byte that becomes byte k of each pixel. Every index must lie in
// 0 to 3, but repeats are accepted: {0, 0, 0, 3} spreads byte 0 over the first three. Unlike the
// mirrors, this operation refuses a step below 1 with StatusBadStep.
PrimitiveStatus ReorderChannels32InPlace(uint8_t* image, int32_t step, int32_t width, int32_t height,
                                         const int32_t* order);
// The in-place mirrors exchange pixel pairs inside the one picture, so they need no second buffer
// and the original is gone afterwards.
PrimitiveStatus MirrorImage16InPlace(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis);
PrimitiveStatus MirrorImage24InPlace(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis);
PrimitiveStatus MirrorImage32InPlace(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis);
// Width counts pixels but steps count bytes: a tightly packed row of 10 pixels has a step of 40
// here, 30 for CopyImage24 and 20 for CopyImage16.
PrimitiveStatus CopyImage32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height);
// The two pictures differ in pixel size, so a row of 5 pixels covers 20 source bytes and 15
// destination bytes. Each step must be worked out for its own picture.
PrimitiveStatus ConvertRgb32ToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                    int32_t height);
// A row of 5 pixels grows from 15 to 20 bytes. The signature has no alpha argument, so the caller
// cannot choose the fourth byte here.
PrimitiveStatus ConvertRgb24ToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                    int32_t height);
PrimitiveStatus CopyImage24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height);
PrimitiveStatus CopyImage16(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height);
// The pixel arrives packed in one 32-bit integer; FillImage32Bytes takes a pixel of the same size
// through a byte pointer instead.
PrimitiveStatus FillImage32(uint32_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
// A 3-byte pixel has no integer type of its own size, so the colour is passed by pointer and must
// stay readable during the call.
PrimitiveStatus FillImage24(const uint8_t* value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
PrimitiveStatus CopyImage8(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height);
// One byte is passed for 4-byte pixels, with no channel number. The signature equals that of
// FillImage8, so the compiler cannot notice if one is called in place of the other.
PrimitiveStatus FillChannel32(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
// Source and destination must not overlap. Row 0 may be written to the last row before that row
// has been read, so mirroring a picture onto itself this way would lose pixels.
PrimitiveStatus MirrorImage8(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                             int32_t height, int32_t axis);
PrimitiveStatus MirrorImage16(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, int32_t axis);
PrimitiveStatus MirrorImage24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, int32_t axis);
PrimitiveStatus MirrorImage32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, int32_t axis);
// The constant comes through a pointer, while image is both operand and result, so a second call
// works on the output of the first.
PrimitiveStatus AddConstant32InPlace(const uint8_t* value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                                     int32_t scaleFactor);
PrimitiveStatus AddConstant24InPlace(const uint8_t* value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                                     int32_t scaleFactor);
// The product of two bytes can reach 255 * 255 = 65025, far beyond the byte it has to be stored
// in.
PrimitiveStatus MulConstant8InPlace(uint8_t value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                                    int32_t scaleFactor);
PrimitiveStatus FillImage32Bytes(const uint8_t* value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
PrimitiveStatus FillImage8(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height);

// The tables the entries jump through, in the library's order.
extern const PrimitiveDispatchTable<ReorderChannelsFn> ReorderChannels32InPlaceTable;
// A const object at namespace scope has internal linkage by default in C++. The extern
// declaration, seen before the definition, is what lets other files link to the table.
extern const PrimitiveDispatchTable<MirrorImageInPlaceFn> MirrorImage16InPlaceTable;
extern const PrimitiveDispatchTable<MirrorImageInPlaceFn> MirrorImage24InPlaceTable;
extern const PrimitiveDispatchTable<MirrorImageInPlaceFn> MirrorImage32InPlaceTable;
// CopyImageFn serves six tables, four copies and two conversions. Their types are identical, so a
// variant of the wrong pixel size placed in one of them would still compile.
extern const PrimitiveDispatchTable<CopyImageFn> CopyImage32Table;
extern const PrimitiveDispatchTable<CopyImageFn> ConvertRgb32ToRgb24Table;
extern const PrimitiveDispatchTable<CopyImageFn> ConvertRgb24ToRgb32Table;
extern const PrimitiveDispatchTable<CopyImageFn> CopyImage24Table;
extern const PrimitiveDispatchTable<CopyImageFn> CopyImage16Table;
extern const PrimitiveDispatchTable<FillImage32Fn> FillImage32Table;
extern const PrimitiveDispatchTable<FillImageBytesFn> FillImage24Table;
extern const PrimitiveDispatchTable<CopyImageFn> CopyImage8Table;
// Has the same type as FillImage8Table, though the pixel sizes are 4 bytes and 1 byte.
extern const PrimitiveDispatchTable<FillImageByteFn> FillChannel32Table;
extern const PrimitiveDispatchTable<MirrorImageFn> MirrorImage8Table;
extern const PrimitiveDispatchTable<MirrorImageFn> MirrorImage16Table;
extern const PrimitiveDispatchTable<MirrorImageFn> MirrorImage24Table;
extern const PrimitiveDispatchTable<MirrorImageFn> MirrorImage32Table;
extern const PrimitiveDispatchTable<AddConstantFn> AddConstant32InPlaceTable;
extern const PrimitiveDispatchTable<AddConstantFn> AddConstant24InPlaceTable;
extern const PrimitiveDispatchTable<MulConstantFn> MulConstant8InPlaceTable;
extern const PrimitiveDispatchTable<FillImageBytesFn> FillImage32BytesTable;
extern const PrimitiveDispatchTable<FillImageByteFn> FillImage8Table;

// Tier-0 variants: the reference every tier reproduces.
PrimitiveStatus ReorderChannels32InPlace_T0(uint8_t* image, int32_t step, int32_t width, int32_t height,
                                            const int32_t* order);
// Calling a tier-0 function directly bypasses the table, which makes it usable as the yardstick
// for another tier's output.
PrimitiveStatus MirrorImage16InPlace_T0(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis);
PrimitiveStatus MirrorImage24InPlace_T0(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis);
PrimitiveStatus MirrorImage32InPlace_T0(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis);
PrimitiveStatus CopyImage32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height);
PrimitiveStatus ConvertRgb32ToRgb24_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                       int32_t width, int32_t height);
PrimitiveStatus ConvertRgb24ToRgb32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                       int32_t width, int32_t height);
PrimitiveStatus CopyImage24_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height);
PrimitiveStatus CopyImage16_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height);
PrimitiveStatus FillImage32_T0(uint32_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
PrimitiveStatus FillImage24_T0(const uint8_t* value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
PrimitiveStatus CopyImage8_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height);
PrimitiveStatus FillChannel32_T0(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
// Tests run in a fixed order: null pointers, sizes below 1, an unknown axis, then a size too small
// for the axis. Nothing is written when any of them fails.
PrimitiveStatus MirrorImage8_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                int32_t height, int32_t axis);
PrimitiveStatus MirrorImage16_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, int32_t axis);
PrimitiveStatus MirrorImage24_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, int32_t axis);
PrimitiveStatus MirrorImage32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, int32_t axis);
PrimitiveStatus AddConstant32InPlace_T0(const uint8_t* value, uint8_t* image, int32_t step, int32_t width,
                                        int32_t height, int32_t scaleFactor);
PrimitiveStatus AddConstant24InPlace_T0(const uint8_t* value, uint8_t* image, int32_t step, int32_t width,
                                        int32_t height, int32_t scaleFactor);
PrimitiveStatus MulConstant8InPlace_T0(uint8_t value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                                       int32_t scaleFactor);
PrimitiveStatus FillImage32Bytes_T0(const uint8_t* value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
PrimitiveStatus FillImage8_T0(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height);
