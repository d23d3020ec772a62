/*
 * Declares, for one tier suffix at a time, the functions and constant tables that the tier sources
 * define, and holds no code of its own. Each group macro pastes its suffix onto a fixed list of
 * names, ZT_RWS_TIER_DECLS joins the groups, and the last line expands them for _T1. The headers
 * of higher tiers include this one and add their own suffixes, so a kernel set can name the
 * members of several tiers. Changing a signature here changes it for each suffix the macro is
 * expanded with.
 */
#pragma once
// Resize with shift in tiers 1 to 5: the single-precision bodies every tier
// builds again (edge passes, weight generators, border kernels), the SSE2
// row and box summers of the area-average mode, and each tier's kernel set.
// Inside a tier source (ZT_RWS_TIER 1 to 5), ZT_RWS_T(name) is the build of
// the tier being compiled.
#include <cstdint>

#include "primitives/dispatch/tier_names.h"
#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_border_kernels.h"
#include "primitives/resize/resize_edge_passes.h"
#include "primitives/resize/resize_with_shift_kernel_set.h"

// ZT_RWS_TIER is read where ZT_RWS_T is used, not where it is defined. That lets
// resize_with_shift_entries_t4.cpp include the headers first, then build one body twice, with the
// tier set to 4 and then to 5.
#define ZT_RWS_T(name) ZT_TIER_NAME(name, ZT_RWS_TIER)

// All six share one signature, so passing a pass of the wrong pixel size is not a type error. The
// pixels are reached through a non-const pointer and there is no separate source.
#define ZT_RWS_EDGE_DECLS(suffix)                                                                                      \
  void BlendResizeEdges32##suffix(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0, \
                                  double edgeX1, double edgeY0, double edgeY1);                                        \
  void FadeResizeEdges32##suffix(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,  \
                                 double edgeX1, double edgeY0, double edgeY1);                                         \
  void BlendResizeEdges24##suffix(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0, \
                                  double edgeX1, double edgeY0, double edgeY1);                                        \
  void FadeResizeEdges24##suffix(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,  \
                                 double edgeX1, double edgeY0, double edgeY1);                                         \
  void BlendResizeEdges8##suffix(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,  \
                                 double edgeX1, double edgeY0, double edgeY1);                                         \
  void FadeResizeEdges8##suffix(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,   \
                                double edgeX1, double edgeY0, double edgeY1);

// The signature carries no capacity for weights, so the caller has to provide enough room for the
// kernel it picks.
#define ZT_RWS_WEIGHT_DECLS(suffix)                                                             \
  void MakeLagrangeCubicWeights##suffix(const float* fractions, int32_t count, float* weights); \
  void MakeBSplineCubicWeights##suffix(const float* fractions, int32_t count, float* weights);  \
  void MakeCatmullRomWeights##suffix(const float* fractions, int32_t count, float* weights);    \
  void MakeCubicB05C03Weights##suffix(const float* fractions, int32_t count, float* weights);   \
  void MakeLanczos3Weights##suffix(const float* fractions, int32_t count, float* weights);

// Samples arrive as void, so only the name ties a summer to its sample type. Sums are unsigned,
// signed or float to match. A uint32_t holds at most 65537 full-scale 16-bit samples (65537 *
// 65535 = 2^32 - 1). Only the Ch3 forms take a pixelStride. The order Ch1, Ch4, Ch3 is also that
// of the AreaAverageSummers initialiser in box_sums_t2.cpp, where U8 and U16 entries of equal
// shape could be swapped unnoticed.
#define ZT_RWS_ROW_SUM_DECLS(suffix)                                                                         \
  void SumRowsU8Ch1##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums);  \
  void SumRowsU8Ch4##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums);  \
  void SumRowsU8Ch3##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums,   \
                            int32_t pixelStride);                                                            \
  void SumRowsU16Ch1##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums); \
  void SumRowsU16Ch4##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums); \
  void SumRowsU16Ch3##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums,  \
                             int32_t pixelStride);                                                           \
  void SumRowsS16Ch1##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums);  \
  void SumRowsS16Ch4##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums);  \
  void SumRowsS16Ch3##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums,   \
                             int32_t pixelStride);                                                           \
  void SumRowsF32Ch1##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums);    \
  void SumRowsF32Ch4##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums);    \
  void SumRowsF32Ch3##suffix(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums,     \
                             int32_t pixelStride);

// The square summers keep scale and buffer so that they fit SumBoxRowsFn beside the unequal ones;
// tier 2's ignore both. In the table they sit at entries 0, 5, 10 and 15: 8x8 has index 2 both
// ways, 4 * 2 + 2 = 10. The extern matters: a namespace-scope const is otherwise local to its
// source, so the defining source must see this declaration first.
#define ZT_RWS_BOX_DECLS(suffix)                                                                              \
  void SumBoxRows2x2##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,   \
                             int32_t rows, double scale, float* buffer);                                      \
  void SumBoxRows4x4##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,   \
                             int32_t rows, double scale, float* buffer);                                      \
  void SumBoxRows8x8##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,   \
                             int32_t rows, double scale, float* buffer);                                      \
  void SumBoxRows16x16##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, \
                               int32_t rows, double scale, float* buffer);                                    \
  extern const SumBoxRowsFn SumBoxRowsTable##suffix[16];                                                      \
  extern const AreaAverageSummers AreaAverageSummers##suffix;

// Linear strips are listed for float samples only; tiers 3 to 5 take the integer ones from the
// _T3to5 declarations.
#define ZT_RWS_BORDER_DECLS(suffix)                                         \
  ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPackedF32##suffix);     \
  ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlaneF32##suffix);       \
  ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedU8##suffix);        \
  ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedU16##suffix);       \
  ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedS16##suffix);       \
  ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedF32##suffix);       \
  ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneU8##suffix);          \
  ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneU16##suffix);         \
  ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneS16##suffix);         \
  ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneF32##suffix);         \
  ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedU8##suffix);  \
  ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedU16##suffix); \
  ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedS16##suffix); \
  ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedF32##suffix); \
  ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneU8##suffix);    \
  ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneU16##suffix);   \
  ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneS16##suffix);   \
  ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneF32##suffix);

// Tier 4 does not use this list but ZT_RWS_T4_TIER_DECLS, because its float cubic and Lanczos-3
// strips are named _T4to5. A group added here has to be added there as well.
#define ZT_RWS_TIER_DECLS(suffix) \
  ZT_RWS_EDGE_DECLS(suffix)       \
  ZT_RWS_WEIGHT_DECLS(suffix)     \
  ZT_RWS_ROW_SUM_DECLS(suffix)    \
  ZT_RWS_BOX_DECLS(suffix)        \
  ZT_RWS_BORDER_DECLS(suffix)     \
  extern const ResizeWithShiftKernelSet ResizeWithShiftKernels##suffix;

// No semicolon follows, since the expansion already ends with one.
ZT_RWS_TIER_DECLS(_T1)
