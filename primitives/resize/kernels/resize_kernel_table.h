#pragma once
// The interior kernels of one processor tier in 13 groups; within a group
// the member is chosen by `SampleTypeCode` (U8, U16, F32, S16). The groups
// used by resize by factor alone have no S16 member.
#include "primitives/resize/kernels/resize_interior_kernels.h"

using CubicRowsPackedByFactorFn = CubicRowsPackedFn;  // fractions in place of the weights
using CubicRowsPlaneByFactorFn = CubicRowsPlaneFn;

struct ResizeKernelTable {
  NearestRowsCh3Fn nearestCh3[4];
  NearestRowsFn nearestCh1[4];
  NearestRowsFn nearestCh4[4];
  LinearRowsPackedFn linearPacked[4];
  LinearRowsPlaneFn linearPlane[4];
  CubicRowsPackedByFactorFn cubicPackedByFactor[3];
  CubicRowsPlaneByFactorFn cubicPlaneByFactor[3];
  CubicRowsPackedFn cubicPacked[4];
  CubicRowsPlaneFn cubicPlane[4];
  Lanczos3RowsPackedByFactorFn lanczos3PackedByFactor[3];
  Lanczos3RowsPlaneByFactorFn lanczos3PlaneByFactor[3];
  Lanczos3RowsPackedFn lanczos3Packed[4];
  Lanczos3RowsPlaneFn lanczos3Plane[4];
};

// Tier 0.
extern const ResizeKernelTable ResizeKernelTableT0;

// Tiers 1 and 2 (SSE2 row passes; slots 30, 32 and 33 hold one build serving both).
extern const ResizeKernelTable ResizeKernelTableT1;
extern const ResizeKernelTable ResizeKernelTableT2;

// Tier 3, and the one table of tiers 4 and 5 (tier 5 runs the tier-4 code).
extern const ResizeKernelTable ResizeKernelTable_T3;
extern const ResizeKernelTable ResizeKernelTable_T4to5;
