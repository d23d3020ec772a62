#pragma once
// The kernels one processor tier hands the resize-with-shift driver: the
// driver itself (tables, bands, carving, the order of calls) is one body for
// every tier. Border kernels are indexed by kernel member (0 U8, 1 U16,
// 2 F32, 3 S16).
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_border_kernels.h"
#include "primitives/resize/kernels/resize_kernel_table.h"

using ResizeWeightMakerFn = void (*)(const float* fractions, int32_t count, float* weights);
using MoveSamplesFn = PrimitiveStatus (*)(const void* src, void* dst, int32_t n);

struct ResizeWithShiftKernelSet {
  const ResizeKernelTable* interior;
  BorderLinearPackedFn linearPacked[4];
  BorderLinearPlaneFn linearPlane[4];
  BorderCubicPackedFn cubicPacked[4];
  BorderCubicPlaneFn cubicPlane[4];
  BorderLanczos3PackedFn lanczos3Packed[4];
  BorderLanczos3PlaneFn lanczos3Plane[4];
  ResizeWeightMakerFn cubicWeights[4];  // modes 4 to 7: Lagrange, B-spline, Catmull-Rom, B 0.5 / C 0.3
  ResizeWeightMakerFn lanczos3Weights;
  // The linear weight tables are moved down to their first inner entry
  // (so vector kernels find it aligned) rather than offset.
  MoveSamplesFn moveSamples32;
  MoveSamplesFn moveSamples16;
  const AreaAverageSummers* area;
};

extern const ResizeWithShiftKernelSet ResizeWithShiftKernelsT0;
