/*
 * Routes the three picture filters to the build for the processor tier in use. A call goes from a
 * public entry to its constant table, which holds six builds in tier order from 0 to 5, and the
 * status of the chosen build comes back unchanged. The entries check no argument, so null
 * pointers, sizes, steps and the divisor are judged by the build itself.
 */
#include "primitives/filter/image_filter.h"
#include "primitives/tiers/filter/filter_tiers.h"

// The position in the list is the tier number, so swapping two builds would run one on a processor
// tier it was not meant for. constinit makes the compiler fill the table, so initializers of other
// globals can already use it.
constinit const PrimitiveDispatchTable<FilterImageFn> FilterImage32Table =
    MakeDispatchTable("FilterImage32", FilterImage32_T0, FilterImage32_T1, FilterImage32_T2, FilterImage32_T3,
                      FilterImage32_T4, FilterImage32_T5);
constinit const PrimitiveDispatchTable<FilterImageFn> FilterImage24Table =
    MakeDispatchTable("FilterImage24", FilterImage24_T0, FilterImage24_T1, FilterImage24_T2, FilterImage24_T3,
                      FilterImage24_T4, FilterImage24_T5);
// The three tables share one function type, so the compiler would accept a build for the wrong
// channel count here.
constinit const PrimitiveDispatchTable<FilterImageFn> FilterImage8Table =
    MakeDispatchTable("FilterImage8", FilterImage8_T0, FilterImage8_T1, FilterImage8_T2, FilterImage8_T3,
                      FilterImage8_T4, FilterImage8_T5);

PrimitiveStatus FilterImage32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                              int32_t anchorX, int32_t anchorY, int32_t divisor) {
  return FilterImage32Table(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX,
                            anchorY, divisor);
}

PrimitiveStatus FilterImage24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                              int32_t anchorX, int32_t anchorY, int32_t divisor) {
  return FilterImage24Table(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX,
                            anchorY, divisor);
}

PrimitiveStatus FilterImage8(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                             int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                             int32_t anchorX, int32_t anchorY, int32_t divisor) {
  return FilterImage8Table(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX,
                           anchorY, divisor);
}
