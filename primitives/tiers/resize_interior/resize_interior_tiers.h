/*
 * Gives the tier 1 and tier 2 sources one set of prototypes for nearest, linear, cubic and
 * Lanczos-3 resizing. One macro per kernel family lists the names, a combining macro expands the
 * families for a suffix, and two expansions produce the _T1 and _T2 sets; three one-plane cubics
 * follow under the joint suffix. The Lanczos-3 passes are declared beside the kernels: a
 * horizontal pass turns a source row into a row of floats, and a vertical pass blends six such
 * rows into a destination row. A tier source defines ZT_RSZ_TIER and then names its own build
 * through ZT_RSZ_T.
 */
#pragma once
// The interior kernels of tiers 1 and 2 and the row passes that the kernels
// of another family call (the by-factor Lanczos-3 passes hand their inner
// columns to the plain Lanczos-3 passes). A build serving both tiers carries
// the suffix _T1to2 and is compiled once, with the tier-1 flags.
#include <cstdint>

#include "primitives/dispatch/tier_names.h"
#include "primitives/resize/kernels/resize_by_factor_kernels.h"
#include "primitives/resize/kernels/resize_interior_kernels.h"

// Tiers 3 to 5 share their one- and three-channel copies, but here all nine nearest kernels are
// built for each tier, and S16 has none. Each entry ends in its own semicolon, so this macro and
// the family macros below are expanded without one.
#define ZT_RSZ_NEAREST_DECLS(suffix)                       \
  ZT_DECLARE_NEAREST_CH3(ResizeNearestRowsU8Ch3##suffix);  \
  ZT_DECLARE_NEAREST_CH3(ResizeNearestRowsU16Ch3##suffix); \
  ZT_DECLARE_NEAREST_CH3(ResizeNearestRowsF32Ch3##suffix); \
  ZT_DECLARE_NEAREST(ResizeNearestRowsU8Ch1##suffix);      \
  ZT_DECLARE_NEAREST(ResizeNearestRowsU16Ch1##suffix);     \
  ZT_DECLARE_NEAREST(ResizeNearestRowsF32Ch1##suffix);     \
  ZT_DECLARE_NEAREST(ResizeNearestRowsU8Ch4##suffix);      \
  ZT_DECLARE_NEAREST(ResizeNearestRowsU16Ch4##suffix);     \
  ZT_DECLARE_NEAREST(ResizeNearestRowsF32Ch4##suffix);

// Linear covers all four sample types, S16 included, and has no separate by-factor form in this
// header.
#define ZT_RSZ_LINEAR_DECLS(suffix)                            \
  ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedU8##suffix);  \
  ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedU16##suffix); \
  ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedF32##suffix); \
  ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedS16##suffix); \
  ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneU8##suffix);    \
  ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneU16##suffix);   \
  ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneF32##suffix);   \
  ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneS16##suffix);

// By-factor cubic exists for U8, U16 and F32 only; S16 cubic is available just in the weight-table
// form below.
#define ZT_RSZ_CUBIC_BY_FACTOR_DECLS(suffix)                         \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorU8##suffix);  \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorU16##suffix); \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorF32##suffix); \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorU8##suffix);    \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorU16##suffix);   \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorF32##suffix);

// The packed form is built per tier for all four sample types, but of the one-plane form only U16
// is. Listing U8, F32 or S16 planes here as well would declare _T1 and _T2 names that the joint
// _T1to2 build does not define.
#define ZT_RSZ_CUBIC_DECLS(suffix)                           \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedU8##suffix);  \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedU16##suffix); \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedF32##suffix); \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedS16##suffix); \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneU16##suffix);

#define ZT_RSZ_LANCZOS3_DECLS(suffix)                              \
  ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedU8##suffix);  \
  ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedU16##suffix); \
  ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedF32##suffix); \
  ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedS16##suffix); \
  ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneU8##suffix);    \
  ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneU16##suffix);   \
  ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneF32##suffix);   \
  ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneS16##suffix);

// Like the by-factor cubic, this family stops at three sample types, while the plain Lanczos-3
// family above has four.
#define ZT_RSZ_LANCZOS3_BY_FACTOR_DECLS(suffix)                                      \
  ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorU8##suffix);  \
  ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorU16##suffix); \
  ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorF32##suffix); \
  ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorU8##suffix);    \
  ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorU16##suffix);   \
  ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorF32##suffix);

// The plain Lanczos-3 horizontal and vertical passes of one sample type.
#define ZT_RSZ_LANCZOS3_PASS_DECLS(Type, T, suffix)                                                                    \
  void Lanczos3HorizontalPass##Type##Ch1##suffix(const T* srcRow, const int32_t* columnOffsets,                        \
                                                 const float* columnWeights, float* rowBuffer, int32_t dstWidth);      \
  void Lanczos3HorizontalPass##Type##Ch4##suffix(const T* srcRow, const int32_t* columnOffsets,                        \
                                                 const float* columnWeights, float* rowBuffer, int32_t dstWidth);      \
  void Lanczos3HorizontalPass##Type##Ch3##suffix(const T* srcRow, int32_t pixelChannels, const int32_t* columnOffsets, \
                                                 const float* columnWeights, float* rowBuffer, int32_t dstWidth);      \
  void Lanczos3VerticalPass##Type##suffix(T* dstRow, int32_t count, const float* tapWeights, const float* tapRow0,     \
                                          const float* tapRow1, const float* tapRow2, const float* tapRow3,            \
                                          const float* tapRow4, const float* tapRow5);                                 \
  void Lanczos3VerticalPass##Type##Ch3of4##suffix(T* dstRow, int32_t dstWidth, const float* tapWeights,                \
                                                  const float* tapRow0, const float* tapRow1, const float* tapRow2,    \
                                                  const float* tapRow3, const float* tapRow4, const float* tapRow5);

// In the pass lines the first argument is pasted into the function name and the second is the C++
// type of the samples, so the two must match: (U16, uint16_t, _T2) gives
// Lanczos3VerticalPassU16_T2, which writes uint16_t. A new family macro takes effect only once it
// is listed here.
#define ZT_RSZ_TIER_DECLS(suffix)                   \
  ZT_RSZ_NEAREST_DECLS(suffix)                      \
  ZT_RSZ_LINEAR_DECLS(suffix)                       \
  ZT_RSZ_CUBIC_BY_FACTOR_DECLS(suffix)              \
  ZT_RSZ_CUBIC_DECLS(suffix)                        \
  ZT_RSZ_LANCZOS3_DECLS(suffix)                     \
  ZT_RSZ_LANCZOS3_BY_FACTOR_DECLS(suffix)           \
  ZT_RSZ_LANCZOS3_PASS_DECLS(U8, uint8_t, suffix)   \
  ZT_RSZ_LANCZOS3_PASS_DECLS(U16, uint16_t, suffix) \
  ZT_RSZ_LANCZOS3_PASS_DECLS(S16, int16_t, suffix)  \
  ZT_RSZ_LANCZOS3_PASS_DECLS(F32, float, suffix)

// Each expansion declares 42 kernels and 20 passes, the latter being five passes for each of four
// sample types. A kernel added to a family macro therefore gets a name in both tiers, and each of
// those names needs a definition once something refers to it.
ZT_RSZ_TIER_DECLS(_T1)
ZT_RSZ_TIER_DECLS(_T2)

// The one-plane cubic kernels of U8, F32 and S16 serve both tiers.
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneU8_T1to2);
// No _T1 or _T2 name is declared for this kernel, so a table of either tier has to spell out the
// joint suffix. Tier 1 runs the same code, which must therefore stay within tier 1's instruction
// set even when it is called for tier 2.
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneF32_T1to2);
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneS16_T1to2);

// Inside a tier source (ZT_RSZ_TIER 1 or 2), ZT_RSZ_T(name) is the build of
// the tier being compiled.
#define ZT_RSZ_T(name) ZT_TIER_NAME(name, ZT_RSZ_TIER)
