#include "primitives/resize/kernels/resize_kernel_table.h"

// The 16-bit nearest kernels copy bit patterns, so they serve S16 too.
const ResizeKernelTable ResizeKernelTableT0 = {
    {ResizeNearestRowsU8Ch3, ResizeNearestRowsU16Ch3, ResizeNearestRowsF32Ch3, ResizeNearestRowsU16Ch3},
    {ResizeNearestRowsU8Ch1, ResizeNearestRowsU16Ch1, ResizeNearestRowsF32Ch1, ResizeNearestRowsU16Ch1},
    {ResizeNearestRowsU8Ch4, ResizeNearestRowsU16Ch4, ResizeNearestRowsF32Ch4, ResizeNearestRowsU16Ch4},
    {ResizeLinearRowsPackedU8, ResizeLinearRowsPackedU16, ResizeLinearRowsPackedF32, ResizeLinearRowsPackedS16},
    {ResizeLinearRowsPlaneU8, ResizeLinearRowsPlaneU16, ResizeLinearRowsPlaneF32, ResizeLinearRowsPlaneS16},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {ResizeCubicRowsPackedU8, ResizeCubicRowsPackedU16, ResizeCubicRowsPackedF32, ResizeCubicRowsPackedS16},
    {ResizeCubicRowsPlaneU8, ResizeCubicRowsPlaneU16, ResizeCubicRowsPlaneF32, ResizeCubicRowsPlaneS16},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {ResizeLanczos3RowsPackedU8, ResizeLanczos3RowsPackedU16, ResizeLanczos3RowsPackedF32,
     ResizeLanczos3RowsPackedS16},
    {ResizeLanczos3RowsPlaneU8, ResizeLanczos3RowsPlaneU16, ResizeLanczos3RowsPlaneF32, ResizeLanczos3RowsPlaneS16},
};
