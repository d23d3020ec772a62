#pragma once
// The tier variants of the image operations, named by the tier whose build
// they are (a build serving several tiers carries the range); a slot that
// runs another tier's build names that build. Tier 5 runs the tier-4 build.
// The kernels declared here are the ones tests run directly, with a stream
// flag or a processor the entries cannot reach on every machine.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/dispatch/tier_names.h"

#define ZT_IMAGE_COPY_VARIANT(name)                                                                       \
  PrimitiveStatus name(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, \
                       int32_t height)
#define ZT_IMAGE_FILL_BYTE_VARIANT(name) \
  PrimitiveStatus name(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height)
#define ZT_IMAGE_FILL_BYTES_VARIANT(name) \
  PrimitiveStatus name(const uint8_t* value, uint8_t* dst, int32_t step, int32_t width, int32_t height)
#define ZT_IMAGE_FILL32_VARIANT(name) \
  PrimitiveStatus name(uint32_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height)
#define ZT_IMAGE_MIRROR_VARIANT(name)                                                                     \
  PrimitiveStatus name(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, \
                       int32_t height, int32_t axis)
#define ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(name) \
  PrimitiveStatus name(uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t axis)
#define ZT_IMAGE_REORDER_VARIANT(name) \
  PrimitiveStatus name(uint8_t* image, int32_t step, int32_t width, int32_t height, const int32_t* order)
#define ZT_IMAGE_ADD_VARIANT(name)                                                                        \
  PrimitiveStatus name(const uint8_t* value, uint8_t* image, int32_t step, int32_t width, int32_t height, \
                       int32_t scaleFactor)
#define ZT_IMAGE_MUL_VARIANT(name) \
  PrimitiveStatus name(uint8_t value, uint8_t* image, int32_t step, int32_t width, int32_t height, int32_t scaleFactor)

// Copies: tiers 1 and 2 run the T1 build, tiers 3 to 5 the T3 build.
#define ZT_IMAGE_COPY_DECLARE(T)                \
  ZT_IMAGE_COPY_VARIANT(CopyImage8_##T);        \
  ZT_IMAGE_COPY_VARIANT(CopyImage16_##T);       \
  ZT_IMAGE_COPY_VARIANT(CopyImage16Kernel_##T); \
  ZT_IMAGE_COPY_VARIANT(CopyImage24_##T);       \
  ZT_IMAGE_COPY_VARIANT(CopyImage32_##T);
ZT_IMAGE_COPY_DECLARE(T1)
ZT_IMAGE_COPY_DECLARE(T3)
#undef ZT_IMAGE_COPY_DECLARE
// The tier 3 to 5 copy of R bytes a row; it decides on streaming itself.
void CopyImageBytesKernel_T3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t rowBytes,
                             int32_t height);
// The largest cache the tier 3 to 5 copy finds from the processor's leaf-2
// descriptors, in bytes, or -1 when it finds none.
int32_t CopyCacheSize_T3();

// Fills: tiers 1, 2 and 3 (also 4 and 5) each have a build.
#define ZT_IMAGE_FILL_DECLARE(T)                \
  ZT_IMAGE_FILL_BYTE_VARIANT(FillImage8_##T);   \
  ZT_IMAGE_FILL_BYTES_VARIANT(FillImage24_##T); \
  ZT_IMAGE_FILL32_VARIANT(FillImage32_##T);     \
  ZT_IMAGE_FILL_BYTES_VARIANT(FillImage32Bytes_##T);
ZT_IMAGE_FILL_DECLARE(T1)
ZT_IMAGE_FILL_DECLARE(T2)
ZT_IMAGE_FILL_DECLARE(T3)
#undef ZT_IMAGE_FILL_DECLARE
ZT_IMAGE_FILL_BYTE_VARIANT(FillChannel32_T1to2);
ZT_IMAGE_FILL_BYTE_VARIANT(FillChannel32_T3);
ZT_IMAGE_FILL_BYTE_VARIANT(FillChannel32_T4to5);

// Mirrors.
ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(MirrorImage16InPlace_T1);
ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(MirrorImage16InPlace_T2);
ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(MirrorImage16InPlace_T3to5);
ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(MirrorImage24InPlace_T1);
ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(MirrorImage24InPlace_T2);
ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(MirrorImage24InPlace_T3to5);
ZT_IMAGE_MIRROR_IN_PLACE_VARIANT(MirrorImage32InPlace_T1);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage8_T1);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage8_T2);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage8_T3);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage16_T1);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage16_T2);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage16_T3);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage24_T1);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage24_T2);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage24_T3);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage24_T4);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage32_T1);
ZT_IMAGE_MIRROR_VARIANT(MirrorImage32_T2);
// Source pixel i of count 4-byte pixels to the i-th pixel before dstEnd.
void CopyReversed32_T1(const uint8_t* src, uint8_t* dstEnd, int32_t count, int32_t streaming);
void CopyReversed32_T2(const uint8_t* src, uint8_t* dstEnd, int32_t count, int32_t streaming);

// Channel reorder and constant arithmetic.
ZT_IMAGE_REORDER_VARIANT(ReorderChannels32InPlace_T1to2);
ZT_IMAGE_REORDER_VARIANT(ReorderChannels32InPlace_T3to5);
ZT_IMAGE_ADD_VARIANT(AddConstant32InPlace_T1);
ZT_IMAGE_ADD_VARIANT(AddConstant32InPlace_T2);
ZT_IMAGE_ADD_VARIANT(AddConstant32InPlace_T3);
ZT_IMAGE_ADD_VARIANT(AddConstant24InPlace_T1);
ZT_IMAGE_ADD_VARIANT(AddConstant24InPlace_T2);
ZT_IMAGE_ADD_VARIANT(AddConstant24InPlace_T3);
ZT_IMAGE_MUL_VARIANT(MulConstant8InPlace_T1);
ZT_IMAGE_MUL_VARIANT(MulConstant8InPlace_T2);
ZT_IMAGE_MUL_VARIANT(MulConstant8InPlace_T3);
ZT_IMAGE_MUL_VARIANT(MulConstant8InPlace_T4);

// Tier 5's names: second names of the builds in tier 4's slots.
ZT_TIER5_NAME(AddConstant24InPlace, AddConstant24InPlace_T3);
ZT_TIER5_NAME(AddConstant32InPlace, AddConstant32InPlace_T3);
ZT_TIER5_NAME(CopyImage16, CopyImage16_T3);
ZT_TIER5_NAME(CopyImage16Kernel, CopyImage16Kernel_T3);
ZT_TIER5_NAME(CopyImage24, CopyImage24_T3);
ZT_TIER5_NAME(CopyImage32, CopyImage32_T3);
ZT_TIER5_NAME(CopyImage8, CopyImage8_T3);
ZT_TIER5_NAME(CopyImageBytesKernel, CopyImageBytesKernel_T3);
ZT_TIER5_NAME(CopyReversed32, CopyReversed32_T2);
ZT_TIER5_NAME(FillImage24, FillImage24_T3);
ZT_TIER5_NAME(FillImage32, FillImage32_T3);
ZT_TIER5_NAME(FillImage32Bytes, FillImage32Bytes_T3);
ZT_TIER5_NAME(FillImage8, FillImage8_T3);
ZT_TIER5_NAME(MirrorImage16, MirrorImage16_T3);
ZT_TIER5_NAME(MirrorImage24, MirrorImage24_T4);
ZT_TIER5_NAME(MirrorImage32, MirrorImage32_T2);
ZT_TIER5_NAME(MirrorImage32InPlace, MirrorImage32InPlace_T1);
ZT_TIER5_NAME(MirrorImage8, MirrorImage8_T3);
ZT_TIER5_NAME(MulConstant8InPlace, MulConstant8InPlace_T4);
