#pragma once
// Resize by factor in tiers 1 to 5: each tier's nine area-average downscale
// kernels, and the kernel set of its entries for the two drivers. Inside a tier source
// (ZT_RBF_TIER 1 to 5), ZT_RBF_T(name) is the build of the tier being
// compiled. Tier 5 runs the tier-4 build under its own names.
#include "primitives/dispatch/tier_names.h"
#include "primitives/resize/area_average_downscale.h"
#include "primitives/resize/resize_by_factor_entry.h"

#define ZT_RBF_T(name) ZT_TIER_NAME(name, ZT_RBF_TIER)

#define ZT_RBF_TIER_DECLS(suffix)                                               \
  ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageU8Ch1##suffix);                 \
  ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageU8Ch4##suffix);                 \
  ZT_DECLARE_DOWNSCALE_AREA_CH3(DownscaleAreaAverageU8Ch3##suffix);             \
  ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageU16Ch1##suffix);                \
  ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageU16Ch4##suffix);                \
  ZT_DECLARE_DOWNSCALE_AREA_CH3(DownscaleAreaAverageU16Ch3##suffix);            \
  ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageF32Ch1##suffix);                \
  ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageF32Ch4##suffix);                \
  ZT_DECLARE_DOWNSCALE_AREA_CH3(DownscaleAreaAverageF32Ch3##suffix);            \
  extern const DownscaleAreaAverageKernels DownscaleAreaAverageKernels##suffix; \
  extern const ResizeByFactorKernelSet ResizeByFactorKernels##suffix;

ZT_RBF_TIER_DECLS(_T1)
ZT_RBF_TIER_DECLS(_T2)
ZT_RBF_TIER_DECLS(_T3)
ZT_RBF_TIER_DECLS(_T4)
// Tier 5's kernel set is tier 4's entries built again; its kernels are second
// names of tier 4's.
extern const ResizeByFactorKernelSet ResizeByFactorKernels_T5;
ZT_TIER5_NAME(DownscaleAreaAverageU8Ch1, DownscaleAreaAverageU8Ch1_T4);
ZT_TIER5_NAME(DownscaleAreaAverageU8Ch4, DownscaleAreaAverageU8Ch4_T4);
ZT_TIER5_NAME(DownscaleAreaAverageU8Ch3, DownscaleAreaAverageU8Ch3_T4);
ZT_TIER5_NAME(DownscaleAreaAverageU16Ch1, DownscaleAreaAverageU16Ch1_T4);
ZT_TIER5_NAME(DownscaleAreaAverageU16Ch4, DownscaleAreaAverageU16Ch4_T4);
ZT_TIER5_NAME(DownscaleAreaAverageU16Ch3, DownscaleAreaAverageU16Ch3_T4);
ZT_TIER5_NAME(DownscaleAreaAverageF32Ch1, DownscaleAreaAverageF32Ch1_T4);
ZT_TIER5_NAME(DownscaleAreaAverageF32Ch4, DownscaleAreaAverageF32Ch4_T4);
ZT_TIER5_NAME(DownscaleAreaAverageF32Ch3, DownscaleAreaAverageF32Ch3_T4);
ZT_TIER5_NAME(DownscaleAreaAverageKernels, DownscaleAreaAverageKernels_T4);
