#pragma once
// Row kernels of the general rotation. For each destination row Y from
// firstRow to lastRow they fill the columns of the row's span (spans[Y -
// firstRow]) from the source position the inverse mapping gives (inverse =
// a00, a01, b0, a10, a11, b1: source x = a00 X + a01 Y + b0, source y =
// a10 X + a11 Y + b1), stepping positions by addition. dst is the
// address of row firstRow (for planar layouts an array of plane addresses at
// that row); src is the source image, not offset (or its plane array).
// lastSrcColumn and lastSrcRow are the source width and height minus 1;
// the last argument is always 0.
#include <cstdint>

#include "primitives/rotate/rotate_layout.h"
#include "primitives/rotate/row_spans.h"

using RotateRowKernel = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow,
                                 int32_t lastRow, const RowSpan* spans, const double* inverse, int32_t lastSrcColumn,
                                 int32_t lastSrcRow, int32_t reserved);

// Entry 3 * (layout + 6 * type) + k, k = 0 nearest, 1 linear, 2 cubic.
constexpr int32_t RotateRowTableSize = 3 * RotateTableSize;
extern const RotateRowKernel RotateRowTable[RotateRowTableSize];

#define ZT_ROTATE_ROW_DECL(name)                                                                             \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow, int32_t lastRow, \
            const RowSpan* spans, const double* inverse, int32_t lastSrcColumn, int32_t lastSrcRow, int32_t reserved)
ZT_ROTATE_ROW_DECL(RotateRowNearestU8Ch1);
ZT_ROTATE_ROW_DECL(RotateRowLinearU8Ch1);
ZT_ROTATE_ROW_DECL(RotateRowCubicU8Ch1);
ZT_ROTATE_ROW_DECL(RotateRowNearestU8Ch3);
ZT_ROTATE_ROW_DECL(RotateRowLinearU8Ch3);
ZT_ROTATE_ROW_DECL(RotateRowCubicU8Ch3);
ZT_ROTATE_ROW_DECL(RotateRowNearestU8Ch3of4);
ZT_ROTATE_ROW_DECL(RotateRowLinearU8Ch3of4);
ZT_ROTATE_ROW_DECL(RotateRowCubicU8Ch3of4);
ZT_ROTATE_ROW_DECL(RotateRowNearestU8Pl3);
ZT_ROTATE_ROW_DECL(RotateRowLinearU8Pl3);
ZT_ROTATE_ROW_DECL(RotateRowCubicU8Pl3);
ZT_ROTATE_ROW_DECL(RotateRowNearestU8Ch4);
ZT_ROTATE_ROW_DECL(RotateRowLinearU8Ch4);
ZT_ROTATE_ROW_DECL(RotateRowCubicU8Ch4);
ZT_ROTATE_ROW_DECL(RotateRowNearestU8Pl4);
ZT_ROTATE_ROW_DECL(RotateRowLinearU8Pl4);
ZT_ROTATE_ROW_DECL(RotateRowCubicU8Pl4);
ZT_ROTATE_ROW_DECL(RotateRowNearestF32Ch1);
ZT_ROTATE_ROW_DECL(RotateRowLinearF32Ch1);
ZT_ROTATE_ROW_DECL(RotateRowCubicF32Ch1);
ZT_ROTATE_ROW_DECL(RotateRowNearestF32Ch3);
ZT_ROTATE_ROW_DECL(RotateRowLinearF32Ch3);
ZT_ROTATE_ROW_DECL(RotateRowCubicF32Ch3);
ZT_ROTATE_ROW_DECL(RotateRowNearestF32Ch3of4);
ZT_ROTATE_ROW_DECL(RotateRowLinearF32Ch3of4);
ZT_ROTATE_ROW_DECL(RotateRowCubicF32Ch3of4);
ZT_ROTATE_ROW_DECL(RotateRowNearestF32Pl3);
ZT_ROTATE_ROW_DECL(RotateRowLinearF32Pl3);
ZT_ROTATE_ROW_DECL(RotateRowCubicF32Pl3);
ZT_ROTATE_ROW_DECL(RotateRowNearestF32Ch4);
ZT_ROTATE_ROW_DECL(RotateRowLinearF32Ch4);
ZT_ROTATE_ROW_DECL(RotateRowCubicF32Ch4);
ZT_ROTATE_ROW_DECL(RotateRowNearestF32Pl4);
ZT_ROTATE_ROW_DECL(RotateRowLinearF32Pl4);
ZT_ROTATE_ROW_DECL(RotateRowCubicF32Pl4);
ZT_ROTATE_ROW_DECL(RotateRowNearestU16Ch1);
ZT_ROTATE_ROW_DECL(RotateRowLinearU16Ch1);
ZT_ROTATE_ROW_DECL(RotateRowCubicU16Ch1);
ZT_ROTATE_ROW_DECL(RotateRowNearestU16Ch3);
ZT_ROTATE_ROW_DECL(RotateRowLinearU16Ch3);
ZT_ROTATE_ROW_DECL(RotateRowCubicU16Ch3);
ZT_ROTATE_ROW_DECL(RotateRowNearestU16Ch3of4);
ZT_ROTATE_ROW_DECL(RotateRowLinearU16Ch3of4);
ZT_ROTATE_ROW_DECL(RotateRowCubicU16Ch3of4);
ZT_ROTATE_ROW_DECL(RotateRowNearestU16Pl3);
ZT_ROTATE_ROW_DECL(RotateRowLinearU16Pl3);
ZT_ROTATE_ROW_DECL(RotateRowCubicU16Pl3);
ZT_ROTATE_ROW_DECL(RotateRowNearestU16Ch4);
ZT_ROTATE_ROW_DECL(RotateRowLinearU16Ch4);
ZT_ROTATE_ROW_DECL(RotateRowCubicU16Ch4);
ZT_ROTATE_ROW_DECL(RotateRowNearestU16Pl4);
ZT_ROTATE_ROW_DECL(RotateRowLinearU16Pl4);
ZT_ROTATE_ROW_DECL(RotateRowCubicU16Pl4);
#undef ZT_ROTATE_ROW_DECL
