/*
 * Declares row kernels for nearest, linear, cubic and Lanczos-3 resizing, named by sample type and
 * channel layout. One macro pastes a build suffix onto the names that are compiled separately, and
 * it is expanded once per build. Kernels absent from that macro are declared singly at the end
 * under the joint suffix, so a kernel has either two builds or one, never both. The defining
 * sources and the tables have to follow the same split, or a name fails to compile or link.
 */
#pragma once
// The interior resize kernels of tiers 3 to 5: the tier-3 build (suffix _T3),
// the build that tiers 4 and 5 share (_T4to5) and the kernels that are one
// build held by both tables (_T3to5). Their tables are declared beside the
// tier-0 table, in resize_kernel_table.h.
#include "primitives/resize/kernels/resize_by_factor_kernels.h"
#include "primitives/resize/kernels/resize_interior_kernels.h"

// S16 appears in linear and in the plain cubic and Lanczos-3 forms, but has no nearest or
// by-factor kernel. The plain F32 cubic and the one- and three-channel nearest kernels are left
// out because they are declared once below. The last entry carries no semicolon; the line that
// expands the macro supplies it.
#define ZT_RSZ_DECLARE_TIER_BUILD(sfx)                                            \
  ZT_DECLARE_NEAREST(ResizeNearestRowsU8Ch4##sfx);                                \
  ZT_DECLARE_NEAREST(ResizeNearestRowsU16Ch4##sfx);                               \
  ZT_DECLARE_NEAREST(ResizeNearestRowsF32Ch4##sfx);                               \
  ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedU8##sfx);                        \
  ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedU16##sfx);                       \
  ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedF32##sfx);                       \
  ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedS16##sfx);                       \
  ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneU8##sfx);                          \
  ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneU16##sfx);                         \
  ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneF32##sfx);                         \
  ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneS16##sfx);                         \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorU8##sfx);                  \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorU16##sfx);                 \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorF32##sfx);                 \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorU8##sfx);                    \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorU16##sfx);                   \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorF32##sfx);                   \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedU8##sfx);                          \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedU16##sfx);                         \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedS16##sfx);                         \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneU8##sfx);                            \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneU16##sfx);                           \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneS16##sfx);                           \
  ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorU8##sfx);  \
  ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorU16##sfx); \
  ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorF32##sfx); \
  ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorU8##sfx);    \
  ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorU16##sfx);   \
  ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorF32##sfx);   \
  ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedU8##sfx);                    \
  ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedU16##sfx);                   \
  ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedF32##sfx);                   \
  ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedS16##sfx);                   \
  ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneU8##sfx);                      \
  ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneU16##sfx);                     \
  ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneF32##sfx);                     \
  ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneS16##sfx)

// The suffix is pasted with ##, so it must be written out literally with its underscore:
// ResizeLinearRowsPackedU8 becomes ResizeLinearRowsPackedU8_T3.
ZT_RSZ_DECLARE_TIER_BUILD(_T3);
// An edit to a kernel of this build reaches tiers 4 and 5 together; no separate _T4 or _T5 name is
// declared here.
ZT_RSZ_DECLARE_TIER_BUILD(_T4to5);

// One build for tiers 3 to 5: scalar copies, and the float weight-table
// cubic whose passes need nothing beyond SSE2.
ZT_DECLARE_NEAREST_CH3(ResizeNearestRowsU8Ch3_T3to5);
ZT_DECLARE_NEAREST_CH3(ResizeNearestRowsU16Ch3_T3to5);
ZT_DECLARE_NEAREST_CH3(ResizeNearestRowsF32Ch3_T3to5);
ZT_DECLARE_NEAREST(ResizeNearestRowsU8Ch1_T3to5);
ZT_DECLARE_NEAREST(ResizeNearestRowsU16Ch1_T3to5);
ZT_DECLARE_NEAREST(ResizeNearestRowsF32Ch1_T3to5);
// Only the plain float cubic is joint: ResizeCubicRowsPackedByFactorF32 still has a _T3 and a
// _T4to5 build. Since tier 3 runs this code too, it must stay within tier 3's instruction set.
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedF32_T3to5);
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneF32_T3to5);
