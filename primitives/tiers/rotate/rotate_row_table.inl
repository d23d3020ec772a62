// The row-kernel table of one vector tier (ZT_ROTATE_TIER), entry
// 3 * (layout + 6 * type) + k with k = 0 nearest, 1 linear, 2 cubic.
#include "primitives/tiers/rotate/rotate_tiers.h"

// A table of macro rows, one layout a row.
// clang-format off
#define ZT_ROTATE_TABLE_LAYOUT(Type, Layout) \
  ZT_ROTATE_T(RotateRowNearest##Type##Layout), ZT_ROTATE_T(RotateRowLinear##Type##Layout), \
      ZT_ROTATE_T(RotateRowCubic##Type##Layout),
#define ZT_ROTATE_TABLE_TYPE(Type)                                                                      \
  ZT_ROTATE_TABLE_LAYOUT(Type, Ch1) ZT_ROTATE_TABLE_LAYOUT(Type, Ch3) ZT_ROTATE_TABLE_LAYOUT(Type, Ch3of4) \
  ZT_ROTATE_TABLE_LAYOUT(Type, Pl3) ZT_ROTATE_TABLE_LAYOUT(Type, Ch4) ZT_ROTATE_TABLE_LAYOUT(Type, Pl4)
// clang-format on

const RotateTierRowKernel ZT_ROTATE_T(RotateRowTable)[RotateRowTableSize] = {
    ZT_ROTATE_TABLE_TYPE(U8) ZT_ROTATE_TABLE_TYPE(F32) ZT_ROTATE_TABLE_TYPE(U16)};

#undef ZT_ROTATE_TABLE_TYPE
#undef ZT_ROTATE_TABLE_LAYOUT
