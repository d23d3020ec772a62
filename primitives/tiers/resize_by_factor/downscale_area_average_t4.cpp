// Area-average downscale kernels of resize by factor, tier 4, and tier 5's
// names for them (tier 5 runs tier 4's code).
#define ZT_RBF_TIER 4
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_tiers.h"
#include "primitives/tiers/resize_by_factor/downscale_area_average.inl"

#define ZT_RBF_T5_MEMBERS(suffix)                                                                                \
    ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverage##suffix##Ch1_T5)                                              \
    {                                                                                                            \
        return DownscaleAreaAverage##suffix##Ch1_T4(origin, dst, srcStep, dstStep, srcSpan, width, height,       \
                                                    invXFactor, invYFactor, areaScale, ratioKind, regionRows);   \
    }                                                                                                            \
    ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverage##suffix##Ch4_T5)                                              \
    {                                                                                                            \
        return DownscaleAreaAverage##suffix##Ch4_T4(origin, dst, srcStep, dstStep, srcSpan, width, height,       \
                                                    invXFactor, invYFactor, areaScale, ratioKind, regionRows);   \
    }                                                                                                            \
    ZT_DECLARE_DOWNSCALE_AREA_CH3(DownscaleAreaAverage##suffix##Ch3_T5)                                          \
    {                                                                                                            \
        return DownscaleAreaAverage##suffix##Ch3_T4(origin, dst, srcStep, dstStep, srcSpan, width, height,       \
                                                    invXFactor, invYFactor, areaScale, pixelStride, ratioKind,   \
                                                    regionRows);                                                 \
    }

ZT_RBF_T5_MEMBERS(U8)
ZT_RBF_T5_MEMBERS(U16)
ZT_RBF_T5_MEMBERS(F32)

constinit const DownscaleAreaAverageKernels DownscaleAreaAverageKernels_T5 = {
    {DownscaleAreaAverageU8Ch1_T5, DownscaleAreaAverageU16Ch1_T5, DownscaleAreaAverageF32Ch1_T5},
    {DownscaleAreaAverageU8Ch4_T5, DownscaleAreaAverageU16Ch4_T5, DownscaleAreaAverageF32Ch4_T5},
    {DownscaleAreaAverageU8Ch3_T5, DownscaleAreaAverageU16Ch3_T5, DownscaleAreaAverageF32Ch3_T5},
};
