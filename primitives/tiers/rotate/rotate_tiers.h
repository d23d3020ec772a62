#pragma once
// The tier builds of the rotation: the public entries' variants, the angle
// driver, the general-rotation driver and each tier's row-kernel table.
// Tier 5 is the tier-4 code built a second time under its own names.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/dispatch/tier_names.h"
#include "primitives/resize/resize_types.h"
#include "primitives/rotate/rotate_row_kernels.h"

// The row kernels of the vector tiers take the reference kernels' arguments,
// the last one being the cubic kernels' work block (two floats per column of
// the destination rectangle) or null.
using RotateTierRowKernel = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow,
                                     int32_t lastRow, const RowSpan* spans, const double* inverse,
                                     int32_t lastSrcColumn, int32_t lastSrcRow, void* work);

#define ZT_ROTATE_TIERS_1_5(Decl) Decl(_T1) Decl(_T2) Decl(_T3) Decl(_T4) Decl(_T5)

#define ZT_ROTATE_TIER_DECLS(suffix)                                                                                   \
  PrimitiveStatus RotateImage32##suffix(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,      \
                                        uint8_t* dst, int32_t dstStep, ImageRect dstRect, double angle, double xShift, \
                                        double yShift, int32_t interpolation);                                         \
  PrimitiveStatus RotateImage24##suffix(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,      \
                                        uint8_t* dst, int32_t dstStep, ImageRect dstRect, double angle, double xShift, \
                                        double yShift, int32_t interpolation);                                         \
  PrimitiveStatus RotateImage8##suffix(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,       \
                                       uint8_t* dst, int32_t dstStep, ImageRect dstRect, double angle, double xShift,  \
                                       double yShift, int32_t interpolation);                                          \
  PrimitiveStatus RunRotateImage##suffix(const void* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,        \
                                         void* dst, int32_t dstStep, ImageRect dstRect, int32_t layoutCode,            \
                                         double angle, double xShift, double yShift, int32_t interpolation);           \
  PrimitiveStatus RotateClipRows##suffix(const void* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep,        \
                                         ImageRect srcRoi, void* dst, int32_t dstStep, ImageRect dstRect,              \
                                         int32_t layoutCode, const double* matrix, int32_t interpolation);             \
  extern const RotateTierRowKernel RotateRowTable##suffix[RotateRowTableSize];
ZT_ROTATE_TIERS_1_5(ZT_ROTATE_TIER_DECLS)
#undef ZT_ROTATE_TIER_DECLS

// The row kernels of each tier.
#define ZT_ROTATE_ROW_DECL(name, suffix)                                                                             \
  void name##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow, int32_t lastRow, \
                    const RowSpan* spans, const double* inverse, int32_t lastSrcColumn, int32_t lastSrcRow,          \
                    void* work);
#define ZT_ROTATE_ROW_DECLS_MODE(Mode, Type, suffix)        \
  ZT_ROTATE_ROW_DECL(RotateRow##Mode##Type##Ch1, suffix)    \
  ZT_ROTATE_ROW_DECL(RotateRow##Mode##Type##Ch3, suffix)    \
  ZT_ROTATE_ROW_DECL(RotateRow##Mode##Type##Ch3of4, suffix) \
  ZT_ROTATE_ROW_DECL(RotateRow##Mode##Type##Pl3, suffix)    \
  ZT_ROTATE_ROW_DECL(RotateRow##Mode##Type##Ch4, suffix)    \
  ZT_ROTATE_ROW_DECL(RotateRow##Mode##Type##Pl4, suffix)
#define ZT_ROTATE_ROW_DECLS_TYPE(Type, suffix)    \
  ZT_ROTATE_ROW_DECLS_MODE(Nearest, Type, suffix) \
  ZT_ROTATE_ROW_DECLS_MODE(Linear, Type, suffix)  \
  ZT_ROTATE_ROW_DECLS_MODE(Cubic, Type, suffix)
#define ZT_ROTATE_ROW_DECLS(suffix)     \
  ZT_ROTATE_ROW_DECLS_TYPE(U8, suffix)  \
  ZT_ROTATE_ROW_DECLS_TYPE(F32, suffix) \
  ZT_ROTATE_ROW_DECLS_TYPE(U16, suffix)
ZT_ROTATE_TIERS_1_5(ZT_ROTATE_ROW_DECLS)
#undef ZT_ROTATE_ROW_DECLS
#undef ZT_ROTATE_ROW_DECLS_TYPE
#undef ZT_ROTATE_ROW_DECLS_MODE
#undef ZT_ROTATE_ROW_DECL

// Inside a tier source (ZT_ROTATE_TIER 1 .. 5), ZT_ROTATE_T(name) is the
// build of the tier being compiled.
#define ZT_ROTATE_T(name) ZT_TIER_NAME(name, ZT_ROTATE_TIER)
