// Tiers 4 and 5: one table, so tier 5 runs exactly the tier-4 kernels. The 16-bit nearest kernels copy bit patterns, so
// they serve S16 too; the by-factor groups have no S16 member.
#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/tiers/resize_interior/resize_interior_t3to5.h"

// Fills the one kernel table that tiers 4 and 5 use, with the groups and sample types in the same
// positional order as the tier 3 table, so a change to the struct's member order has to be made in
// both. Most entries are _T4to5 builds, but the Ch3 and Ch1 nearest kernels and the F32 cubic
// kernels outside the by-factor groups are the very _T3to5 functions that tier 3 runs, so an edit
// to one of those reaches all three tiers. In C++ a const object at namespace scope stays private
// to its file unless an extern declaration comes before it, so other files can link to this table
// only through such a declaration in an included header.
const ResizeKernelTable ResizeKernelTable_T4to5 = {
    {ResizeNearestRowsU8Ch3_T3to5, ResizeNearestRowsU16Ch3_T3to5, ResizeNearestRowsF32Ch3_T3to5,
     ResizeNearestRowsU16Ch3_T3to5},
    {ResizeNearestRowsU8Ch1_T3to5, ResizeNearestRowsU16Ch1_T3to5, ResizeNearestRowsF32Ch1_T3to5,
     ResizeNearestRowsU16Ch1_T3to5},
    {ResizeNearestRowsU8Ch4_T4to5, ResizeNearestRowsU16Ch4_T4to5, ResizeNearestRowsF32Ch4_T4to5,
     ResizeNearestRowsU16Ch4_T4to5},
    {ResizeLinearRowsPackedU8_T4to5, ResizeLinearRowsPackedU16_T4to5, ResizeLinearRowsPackedF32_T4to5,
     ResizeLinearRowsPackedS16_T4to5},
    {ResizeLinearRowsPlaneU8_T4to5, ResizeLinearRowsPlaneU16_T4to5, ResizeLinearRowsPlaneF32_T4to5,
     ResizeLinearRowsPlaneS16_T4to5},
    {ResizeCubicRowsPackedByFactorU8_T4to5, ResizeCubicRowsPackedByFactorU16_T4to5,
     ResizeCubicRowsPackedByFactorF32_T4to5},
    {ResizeCubicRowsPlaneByFactorU8_T4to5, ResizeCubicRowsPlaneByFactorU16_T4to5,
     ResizeCubicRowsPlaneByFactorF32_T4to5},
    {ResizeCubicRowsPackedU8_T4to5, ResizeCubicRowsPackedU16_T4to5, ResizeCubicRowsPackedF32_T3to5,
     ResizeCubicRowsPackedS16_T4to5},
    {ResizeCubicRowsPlaneU8_T4to5, ResizeCubicRowsPlaneU16_T4to5, ResizeCubicRowsPlaneF32_T3to5,
     ResizeCubicRowsPlaneS16_T4to5},
    {ResizeLanczos3RowsPackedByFactorU8_T4to5, ResizeLanczos3RowsPackedByFactorU16_T4to5,
     ResizeLanczos3RowsPackedByFactorF32_T4to5},
    {ResizeLanczos3RowsPlaneByFactorU8_T4to5, ResizeLanczos3RowsPlaneByFactorU16_T4to5,
     ResizeLanczos3RowsPlaneByFactorF32_T4to5},
    {ResizeLanczos3RowsPackedU8_T4to5, ResizeLanczos3RowsPackedU16_T4to5, ResizeLanczos3RowsPackedF32_T4to5,
     ResizeLanczos3RowsPackedS16_T4to5},
    {ResizeLanczos3RowsPlaneU8_T4to5, ResizeLanczos3RowsPlaneU16_T4to5, ResizeLanczos3RowsPlaneF32_T4to5,
     ResizeLanczos3RowsPlaneS16_T4to5},
};
