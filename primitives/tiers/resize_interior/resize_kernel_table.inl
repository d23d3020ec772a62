// The kernel table of one tier (ZT_RSZ_TIER), in the slot order of tier 0.
// The 16-bit nearest kernels copy bit patterns, so they serve S16 too; the
// one-plane cubic kernels of U8, F32 and S16 are one build for both tiers.
#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/tiers/resize_interior/resize_interior_tiers.h"

#define ZT_RSZ_TABLE_NAME(tier) ZT_TIER_BARE_NAME(ResizeKernelTable, tier)

const ResizeKernelTable ZT_RSZ_TABLE_NAME(ZT_RSZ_TIER) = {
    {ZT_RSZ_T(ResizeNearestRowsU8Ch3), ZT_RSZ_T(ResizeNearestRowsU16Ch3), ZT_RSZ_T(ResizeNearestRowsF32Ch3),
     ZT_RSZ_T(ResizeNearestRowsU16Ch3)},
    {ZT_RSZ_T(ResizeNearestRowsU8Ch1), ZT_RSZ_T(ResizeNearestRowsU16Ch1), ZT_RSZ_T(ResizeNearestRowsF32Ch1),
     ZT_RSZ_T(ResizeNearestRowsU16Ch1)},
    {ZT_RSZ_T(ResizeNearestRowsU8Ch4), ZT_RSZ_T(ResizeNearestRowsU16Ch4), ZT_RSZ_T(ResizeNearestRowsF32Ch4),
     ZT_RSZ_T(ResizeNearestRowsU16Ch4)},
    {ZT_RSZ_T(ResizeLinearRowsPackedU8), ZT_RSZ_T(ResizeLinearRowsPackedU16), ZT_RSZ_T(ResizeLinearRowsPackedF32),
     ZT_RSZ_T(ResizeLinearRowsPackedS16)},
    {ZT_RSZ_T(ResizeLinearRowsPlaneU8), ZT_RSZ_T(ResizeLinearRowsPlaneU16), ZT_RSZ_T(ResizeLinearRowsPlaneF32),
     ZT_RSZ_T(ResizeLinearRowsPlaneS16)},
    {ZT_RSZ_T(ResizeCubicRowsPackedByFactorU8), ZT_RSZ_T(ResizeCubicRowsPackedByFactorU16),
     ZT_RSZ_T(ResizeCubicRowsPackedByFactorF32)},
    {ZT_RSZ_T(ResizeCubicRowsPlaneByFactorU8), ZT_RSZ_T(ResizeCubicRowsPlaneByFactorU16),
     ZT_RSZ_T(ResizeCubicRowsPlaneByFactorF32)},
    {ZT_RSZ_T(ResizeCubicRowsPackedU8), ZT_RSZ_T(ResizeCubicRowsPackedU16), ZT_RSZ_T(ResizeCubicRowsPackedF32),
     ZT_RSZ_T(ResizeCubicRowsPackedS16)},
    {ResizeCubicRowsPlaneU8_T1to2, ZT_RSZ_T(ResizeCubicRowsPlaneU16), ResizeCubicRowsPlaneF32_T1to2,
     ResizeCubicRowsPlaneS16_T1to2},
    {ZT_RSZ_T(ResizeLanczos3RowsPackedByFactorU8), ZT_RSZ_T(ResizeLanczos3RowsPackedByFactorU16),
     ZT_RSZ_T(ResizeLanczos3RowsPackedByFactorF32)},
    {ZT_RSZ_T(ResizeLanczos3RowsPlaneByFactorU8), ZT_RSZ_T(ResizeLanczos3RowsPlaneByFactorU16),
     ZT_RSZ_T(ResizeLanczos3RowsPlaneByFactorF32)},
    {ZT_RSZ_T(ResizeLanczos3RowsPackedU8), ZT_RSZ_T(ResizeLanczos3RowsPackedU16), ZT_RSZ_T(ResizeLanczos3RowsPackedF32),
     ZT_RSZ_T(ResizeLanczos3RowsPackedS16)},
    {ZT_RSZ_T(ResizeLanczos3RowsPlaneU8), ZT_RSZ_T(ResizeLanczos3RowsPlaneU16), ZT_RSZ_T(ResizeLanczos3RowsPlaneF32),
     ZT_RSZ_T(ResizeLanczos3RowsPlaneS16)},
};
