/*
 * Connects the public image operations to the builds made for each processor tier. Each entry
 * passes its arguments unchanged to its own table, the table runs the build in the slot of the
 * current tier, and the status of that build is the result. The tables are constant, so the only
 * thing that varies between calls is the process-wide tier; until it is chosen, calls run the tier
 * 0 builds. Since threads may see the choice at different moments, the builds of one row must
 * agree in their results. Argument checks belong to the builds, not to this layer.
 */
#include "primitives/image/image_operations.h"
#include "primitives/tiers/image/image_tiers.h"
#include "primitives/tiers/pixel/pixel_tiers.h"

// A build that serves several tiers is repeated in each of their slots: T1to2 fills slots 1 and 2,
// T3to5 fills slots 3 to 5. All six slots have to be given, since the slot number is the tier.
constinit const PrimitiveDispatchTable<ReorderChannelsFn> ReorderChannels32InPlaceTable =
    MakeDispatchTable("ReorderChannels32InPlace", ReorderChannels32InPlace_T0, ReorderChannels32InPlace_T1to2,
                      ReorderChannels32InPlace_T1to2, ReorderChannels32InPlace_T3to5, ReorderChannels32InPlace_T3to5,
                      ReorderChannels32InPlace_T3to5);
// Tiers 1 and 2 have separate builds here, unlike the channel reordering above, and one build
// covers tiers 3 to 5.
constinit const PrimitiveDispatchTable<MirrorImageInPlaceFn> MirrorImage16InPlaceTable =
    MakeDispatchTable("MirrorImage16InPlace", MirrorImage16InPlace_T0, MirrorImage16InPlace_T1, MirrorImage16InPlace_T2,
                      MirrorImage16InPlace_T3to5, MirrorImage16InPlace_T3to5, MirrorImage16InPlace_T3to5);
constinit const PrimitiveDispatchTable<MirrorImageInPlaceFn> MirrorImage24InPlaceTable =
    MakeDispatchTable("MirrorImage24InPlace", MirrorImage24InPlace_T0, MirrorImage24InPlace_T1, MirrorImage24InPlace_T2,
                      MirrorImage24InPlace_T3to5, MirrorImage24InPlace_T3to5, MirrorImage24InPlace_T3to5);
// The tier 1 build also serves tiers 2 to 4. It may therefore use only instructions that tier 1
// has, whatever the higher tiers offer.
constinit const PrimitiveDispatchTable<MirrorImageInPlaceFn> MirrorImage32InPlaceTable =
    MakeDispatchTable("MirrorImage32InPlace", MirrorImage32InPlace_T0, MirrorImage32InPlace_T1, MirrorImage32InPlace_T1,
                      MirrorImage32InPlace_T1, MirrorImage32InPlace_T1, MirrorImage32InPlace_T5);
constinit const PrimitiveDispatchTable<CopyImageFn> CopyImage32Table = MakeDispatchTable(
    "CopyImage32", CopyImage32_T0, CopyImage32_T1, CopyImage32_T1, CopyImage32_T3, CopyImage32_T3, CopyImage32_T5);
// Shares the function type of the plain copies, so the compiler would not notice a copy build
// placed in this row. The same holds for the opposite conversion below.
constinit const PrimitiveDispatchTable<CopyImageFn> ConvertRgb32ToRgb24Table = MakeDispatchTable(
    "ConvertRgb32ToRgb24", ConvertRgb32ToRgb24_T0, ConvertRgb32ToRgb24_T1to2, ConvertRgb32ToRgb24_T1to2,
    ConvertRgb32ToRgb24_T3, ConvertRgb32ToRgb24_T3, ConvertRgb32ToRgb24_T5);
constinit const PrimitiveDispatchTable<CopyImageFn> ConvertRgb24ToRgb32Table = MakeDispatchTable(
    "ConvertRgb24ToRgb32", ConvertRgb24ToRgb32_T0, ConvertRgb24ToRgb32_T1to2, ConvertRgb24ToRgb32_T1to2,
    ConvertRgb24ToRgb32_T3, ConvertRgb24ToRgb32_T3, ConvertRgb24ToRgb32_T5);
constinit const PrimitiveDispatchTable<CopyImageFn> CopyImage24Table = MakeDispatchTable(
    "CopyImage24", CopyImage24_T0, CopyImage24_T1, CopyImage24_T1, CopyImage24_T3, CopyImage24_T3, CopyImage24_T5);
constinit const PrimitiveDispatchTable<CopyImageFn> CopyImage16Table = MakeDispatchTable(
    "CopyImage16", CopyImage16_T0, CopyImage16_T1, CopyImage16_T1, CopyImage16_T3, CopyImage16_T3, CopyImage16_T5);
// Has its own function type because the pixel comes as a uint32_t. FillImage24 and
// FillImage32Bytes take a pointer to the bytes instead.
constinit const PrimitiveDispatchTable<FillImage32Fn> FillImage32Table = MakeDispatchTable(
    "FillImage32", FillImage32_T0, FillImage32_T1, FillImage32_T2, FillImage32_T3, FillImage32_T3, FillImage32_T5);
constinit const PrimitiveDispatchTable<FillImageBytesFn> FillImage24Table = MakeDispatchTable(
    "FillImage24", FillImage24_T0, FillImage24_T1, FillImage24_T2, FillImage24_T3, FillImage24_T3, FillImage24_T5);
constinit const PrimitiveDispatchTable<CopyImageFn> CopyImage8Table = MakeDispatchTable(
    "CopyImage8", CopyImage8_T0, CopyImage8_T1, CopyImage8_T1, CopyImage8_T3, CopyImage8_T3, CopyImage8_T5);
// Tiers 4 and 5 share a build that tier 3 does not use, so slot 3 must not be given the T4to5
// build.
constinit const PrimitiveDispatchTable<FillImageByteFn> FillChannel32Table =
    MakeDispatchTable("FillChannel32", FillChannel32_T0, FillChannel32_T1to2, FillChannel32_T1to2, FillChannel32_T3,
                      FillChannel32_T4to5, FillChannel32_T4to5);
constinit const PrimitiveDispatchTable<MirrorImageFn> MirrorImage8Table =
    MakeDispatchTable("MirrorImage8", MirrorImage8_T0, MirrorImage8_T1, MirrorImage8_T2, MirrorImage8_T3,
                      MirrorImage8_T3, MirrorImage8_T5);
constinit const PrimitiveDispatchTable<MirrorImageFn> MirrorImage16Table =
    MakeDispatchTable("MirrorImage16", MirrorImage16_T0, MirrorImage16_T1, MirrorImage16_T2, MirrorImage16_T3,
                      MirrorImage16_T3, MirrorImage16_T5);
// The only mirror row with a separate tier 4 name; the 8, 16 and 32-bit rows reuse a lower build
// in slot 4.
constinit const PrimitiveDispatchTable<MirrorImageFn> MirrorImage24Table =
    MakeDispatchTable("MirrorImage24", MirrorImage24_T0, MirrorImage24_T1, MirrorImage24_T2, MirrorImage24_T3,
                      MirrorImage24_T4, MirrorImage24_T5);
// The tier 2 build runs up to tier 4, whereas the in-place 32-bit mirror uses its tier 1 build for
// those tiers.
constinit const PrimitiveDispatchTable<MirrorImageFn> MirrorImage32Table =
    MakeDispatchTable("MirrorImage32", MirrorImage32_T0, MirrorImage32_T1, MirrorImage32_T2, MirrorImage32_T2,
                      MirrorImage32_T2, MirrorImage32_T5);
// The 32 and 24-bit additions have the same function type but read 4 and 3 constant bytes per
// pixel, so mixing up their builds would compile and then step through the pixels wrongly.
constinit const PrimitiveDispatchTable<AddConstantFn> AddConstant32InPlaceTable =
    MakeDispatchTable("AddConstant32InPlace", AddConstant32InPlace_T0, AddConstant32InPlace_T1, AddConstant32InPlace_T2,
                      AddConstant32InPlace_T3, AddConstant32InPlace_T3, AddConstant32InPlace_T5);
constinit const PrimitiveDispatchTable<AddConstantFn> AddConstant24InPlaceTable =
    MakeDispatchTable("AddConstant24InPlace", AddConstant24InPlace_T0, AddConstant24InPlace_T1, AddConstant24InPlace_T2,
                      AddConstant24InPlace_T3, AddConstant24InPlace_T3, AddConstant24InPlace_T5);
// The constant is a single byte passed by value, hence a function type apart from the additions,
// which take a pointer.
constinit const PrimitiveDispatchTable<MulConstantFn> MulConstant8InPlaceTable =
    MakeDispatchTable("MulConstant8InPlace", MulConstant8InPlace_T0, MulConstant8InPlace_T1, MulConstant8InPlace_T2,
                      MulConstant8InPlace_T3, MulConstant8InPlace_T4, MulConstant8InPlace_T5);
constinit const PrimitiveDispatchTable<FillImageBytesFn> FillImage32BytesTable =
    MakeDispatchTable("FillImage32Bytes", FillImage32Bytes_T0, FillImage32Bytes_T1, FillImage32Bytes_T2,
                      FillImage32Bytes_T3, FillImage32Bytes_T3, FillImage32Bytes_T5);
constinit const PrimitiveDispatchTable<FillImageByteFn> FillImage8Table = MakeDispatchTable(
    "FillImage8", FillImage8_T0, FillImage8_T1, FillImage8_T2, FillImage8_T3, FillImage8_T3, FillImage8_T5);

// order goes to the build as a bare pointer without a length, so the caller has to keep the whole
// array readable during the call.
PrimitiveStatus ReorderChannels32InPlace(uint8_t* image, int32_t step, int32_t width, int32_t height,
                                         const int32_t* order) {
  return ReorderChannels32InPlaceTable(image, step, width, height, order);
}

// Works within one buffer. The axis is handed on unexamined, so any complaint about it can come
// only from the build.
PrimitiveStatus MirrorImage16InPlace(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis) {
  return MirrorImage16InPlaceTable(image, step, width, height, axis);
}

PrimitiveStatus MirrorImage24InPlace(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis) {
  return MirrorImage24InPlaceTable(image, step, width, height, axis);
}

PrimitiveStatus MirrorImage32InPlace(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis) {
  return MirrorImage32InPlaceTable(image, step, width, height, axis);
}

PrimitiveStatus CopyImage32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height) {
  return CopyImage32Table(src, srcStep, dst, dstStep, width, height);
}

// In the tier 0 build the first three bytes of each pixel are kept in order and the fourth is
// dropped.
PrimitiveStatus ConvertRgb32ToRgb24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                    int32_t height) {
  return ConvertRgb32ToRgb24Table(src, srcStep, dst, dstStep, width, height);
}

// The tier 0 build leaves the fourth destination byte alone, so a caller who needs a defined value
// there must set it, for instance with FillChannel32 and dst moved forward by 3.
PrimitiveStatus ConvertRgb24ToRgb32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                    int32_t height) {
  return ConvertRgb24ToRgb32Table(src, srcStep, dst, dstStep, width, height);
}

PrimitiveStatus CopyImage24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height) {
  return CopyImage24Table(src, srcStep, dst, dstStep, width, height);
}

PrimitiveStatus CopyImage16(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height) {
  return CopyImage16Table(src, srcStep, dst, dstStep, width, height);
}

// The lowest byte of value becomes the first byte of the pixel: 0x04030201 is stored as 01 02 03
// 04.
PrimitiveStatus FillImage32(uint32_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  return FillImage32Table(value, dst, step, width, height);
}

PrimitiveStatus FillImage24(const uint8_t* value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  return FillImage24Table(value, dst, step, width, height);
}

PrimitiveStatus CopyImage8(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height) {
  return CopyImage8Table(src, srcStep, dst, dstStep, width, height);
}

// Sets the byte at dst and then every fourth byte along the row, so the start address selects the
// channel.
PrimitiveStatus FillChannel32(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  return FillChannel32Table(value, dst, step, width, height);
}

// Unlike the in-place mirrors, this takes two pictures, each with its own step, so their row
// padding may differ.
PrimitiveStatus MirrorImage8(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                             int32_t height, int32_t axis) {
  return MirrorImage8Table(src, srcStep, dst, dstStep, width, height, axis);
}

PrimitiveStatus MirrorImage16(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, int32_t axis) {
  return MirrorImage16Table(src, srcStep, dst, dstStep, width, height, axis);
}

PrimitiveStatus MirrorImage24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, int32_t axis) {
  return MirrorImage24Table(src, srcStep, dst, dstStep, width, height, axis);
}

PrimitiveStatus MirrorImage32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, int32_t axis) {
  return MirrorImage32Table(src, srcStep, dst, dstStep, width, height, axis);
}

// A positive scaleFactor divides by that power of two and a negative one multiplies: 100 + 60
// gives 80 with 1 and saturates at 255 with -1.
PrimitiveStatus AddConstant32InPlace(const uint8_t* value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                                     int32_t scaleFactor) {
  return AddConstant32InPlaceTable(value, image, step, width, height, scaleFactor);
}

PrimitiveStatus AddConstant24InPlace(const uint8_t* value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                                     int32_t scaleFactor) {
  return AddConstant24InPlaceTable(value, image, step, width, height, scaleFactor);
}

// The product is scaled before saturation: 100 * 3 with scaleFactor 2 gives 75, and with 0 it
// gives 255.
PrimitiveStatus MulConstant8InPlace(uint8_t value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                                    int32_t scaleFactor) {
  return MulConstant8InPlaceTable(value, image, step, width, height, scaleFactor);
}

// value points to four bytes in memory order, so 01 02 03 04 fills like FillImage32 with
// 0x04030201.
PrimitiveStatus FillImage32Bytes(const uint8_t* value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  return FillImage32BytesTable(value, dst, step, width, height);
}

PrimitiveStatus FillImage8(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  return FillImage8Table(value, dst, step, width, height);
}
