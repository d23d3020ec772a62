// The kernel set and the three resize-by-factor entries of one tier
// (ZT_RBF_TIER): tier 0's entry form over the tier's interior table and
// Lanczos-3 weight generator (ZT_RBF_INTERIOR_TABLE, named by the tier
// source) and its nine area-average kernels.
#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_tiers.h"

constinit const ResizeByFactorKernelSet ZT_RBF_T(ResizeByFactorKernels) = {
    &ZT_RBF_INTERIOR_TABLE,
    ZT_RBF_T(MakeLanczos3Weights),
    &ZT_RBF_T(DownscaleAreaAverageKernels),
};

#define ZT_RBF_ENTRY(bits, bytes)                                                                                      \
  PrimitiveStatus ZT_RBF_T(ResizeByFactor##bits)(const uint8_t* src, ImageSize srcSize, int32_t srcStep,               \
                                                 ImageRect srcRoi, uint8_t* dst, int32_t dstStep, ImageSize dstSize,   \
                                                 double xFactor, double yFactor, int32_t interpolation) {              \
    return RunResizeByFactorEntry(ZT_RBF_T(ResizeByFactorKernels), bytes, src, srcSize, srcStep, srcRoi, dst, dstStep, \
                                  dstSize, xFactor, yFactor, interpolation);                                           \
  }

ZT_RBF_ENTRY(32, 4)
ZT_RBF_ENTRY(24, 3)
ZT_RBF_ENTRY(8, 1)
