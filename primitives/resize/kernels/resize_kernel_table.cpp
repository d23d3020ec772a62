#include "primitives/resize/kernels/resize_kernel_table.h"

#include "primitives/resize/kernels/resize_by_factor_kernels.h"

// The 16-bit nearest kernels copy bit patterns, so they serve S16 too.
const ResizeKernelTable ResizeKernelTableT0 = {
    {ResizeNearestRowsU8Ch3, ResizeNearestRowsU16Ch3, ResizeNearestRowsF32Ch3, ResizeNearestRowsU16Ch3},
    {ResizeNearestRowsU8Ch1, ResizeNearestRowsU16Ch1, ResizeNearestRowsF32Ch1, ResizeNearestRowsU16Ch1},
    {ResizeNearestRowsU8Ch4, ResizeNearestRowsU16Ch4, ResizeNearestRowsF32Ch4, ResizeNearestRowsU16Ch4},
    {ResizeLinearRowsPackedU8, ResizeLinearRowsPackedU16, ResizeLinearRowsPackedF32, ResizeLinearRowsPackedS16},
    {ResizeLinearRowsPlaneU8, ResizeLinearRowsPlaneU16, ResizeLinearRowsPlaneF32, ResizeLinearRowsPlaneS16},
    {ResizeCubicRowsPackedByFactorU8, ResizeCubicRowsPackedByFactorU16, ResizeCubicRowsPackedByFactorF32},
    {ResizeCubicRowsPlaneByFactorU8, ResizeCubicRowsPlaneByFactorU16, ResizeCubicRowsPlaneByFactorF32},
    {ResizeCubicRowsPackedU8, ResizeCubicRowsPackedU16, ResizeCubicRowsPackedF32, ResizeCubicRowsPackedS16},
    {ResizeCubicRowsPlaneU8, ResizeCubicRowsPlaneU16, ResizeCubicRowsPlaneF32, ResizeCubicRowsPlaneS16},
    {ResizeLanczos3RowsPackedByFactorU8, ResizeLanczos3RowsPackedByFactorU16, ResizeLanczos3RowsPackedByFactorF32},
    {ResizeLanczos3RowsPlaneByFactorU8, ResizeLanczos3RowsPlaneByFactorU16, ResizeLanczos3RowsPlaneByFactorF32},
    {ResizeLanczos3RowsPackedU8, ResizeLanczos3RowsPackedU16, ResizeLanczos3RowsPackedF32, ResizeLanczos3RowsPackedS16},
    {ResizeLanczos3RowsPlaneU8, ResizeLanczos3RowsPlaneU16, ResizeLanczos3RowsPlaneF32, ResizeLanczos3RowsPlaneS16},
};
