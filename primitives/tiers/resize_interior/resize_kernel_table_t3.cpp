// Tier 3. The 16-bit nearest kernels copy bit patterns, so they serve S16
// too; the by-factor groups have no S16 member.
#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/tiers/resize_interior/resize_interior_t3to5.h"

// Fills the tier 3 table of resize row kernels purely by position: the outer braces follow the
// order nearest, linear, cubic, Lanczos-3, and inside a group the entries run U8, U16, F32, S16.
// The nearest groups come as Ch3, Ch1, Ch4, while the other filters put packed before plane, and
// cubic and Lanczos-3 list their by-factor pairs first. Nothing here names a field, so a new or
// moved entry must match the struct's member order, and a swap of two kernels with the same
// signature would still compile. Entries ending in _T3to5 also sit in the table of tiers 4 and 5.
const ResizeKernelTable ResizeKernelTable_T3 = {
    {ResizeNearestRowsU8Ch3_T3to5, ResizeNearestRowsU16Ch3_T3to5, ResizeNearestRowsF32Ch3_T3to5,
     ResizeNearestRowsU16Ch3_T3to5},
    {ResizeNearestRowsU8Ch1_T3to5, ResizeNearestRowsU16Ch1_T3to5, ResizeNearestRowsF32Ch1_T3to5,
     ResizeNearestRowsU16Ch1_T3to5},
    {ResizeNearestRowsU8Ch4_T3, ResizeNearestRowsU16Ch4_T3, ResizeNearestRowsF32Ch4_T3, ResizeNearestRowsU16Ch4_T3},
    {ResizeLinearRowsPackedU8_T3, ResizeLinearRowsPackedU16_T3, ResizeLinearRowsPackedF32_T3,
     ResizeLinearRowsPackedS16_T3},
    {ResizeLinearRowsPlaneU8_T3, ResizeLinearRowsPlaneU16_T3, ResizeLinearRowsPlaneF32_T3, ResizeLinearRowsPlaneS16_T3},
    {ResizeCubicRowsPackedByFactorU8_T3, ResizeCubicRowsPackedByFactorU16_T3, ResizeCubicRowsPackedByFactorF32_T3},
    {ResizeCubicRowsPlaneByFactorU8_T3, ResizeCubicRowsPlaneByFactorU16_T3, ResizeCubicRowsPlaneByFactorF32_T3},
    {ResizeCubicRowsPackedU8_T3, ResizeCubicRowsPackedU16_T3, ResizeCubicRowsPackedF32_T3to5,
     ResizeCubicRowsPackedS16_T3},
    {ResizeCubicRowsPlaneU8_T3, ResizeCubicRowsPlaneU16_T3, ResizeCubicRowsPlaneF32_T3to5, ResizeCubicRowsPlaneS16_T3},
    {ResizeLanczos3RowsPackedByFactorU8_T3, ResizeLanczos3RowsPackedByFactorU16_T3,
     ResizeLanczos3RowsPackedByFactorF32_T3},
    {ResizeLanczos3RowsPlaneByFactorU8_T3, ResizeLanczos3RowsPlaneByFactorU16_T3,
     ResizeLanczos3RowsPlaneByFactorF32_T3},
    {ResizeLanczos3RowsPackedU8_T3, ResizeLanczos3RowsPackedU16_T3, ResizeLanczos3RowsPackedF32_T3,
     ResizeLanczos3RowsPackedS16_T3},
    {ResizeLanczos3RowsPlaneU8_T3, ResizeLanczos3RowsPlaneU16_T3, ResizeLanczos3RowsPlaneF32_T3,
     ResizeLanczos3RowsPlaneS16_T3},
};
