/*
 * Public entries of the super-sampling resize, each a one-line forward to a constant dispatch
 * table. A caller first asks for the work buffer size, allocates that many bytes, then calls the
 * resize entry for its channel count with the same image sizes. The tables hold the per-tier
 * variants in ascending tier order; the entries neither check nor change an argument, so checks
 * and status codes come from what the table calls.
 */
#include "primitives/resize/super_sample.h"
#include "primitives/tiers/resize/supersample_tiers.h"

// Six tier slots but four functions: tiers 1 and 2 share one variant, and so do 4 and 5. The size
// reported for a tier has to suit the resize variant run on that same tier, so change both
// together. constinit has the table filled before any dynamic initialiser runs.
constinit const PrimitiveDispatchTable<GetSuperSampleBufferSizeFn> GetSuperSampleBufferSizeTable =
    MakeDispatchTable("GetSuperSampleBufferSize", GetSuperSampleBufferSize_T0, GetSuperSampleBufferSize_T1to2,
                      GetSuperSampleBufferSize_T1to2, GetSuperSampleBufferSize_T3, GetSuperSampleBufferSize_T4to5,
                      GetSuperSampleBufferSize_T4to5);
// Unlike the size query, the resize has its own function in each tier slot.
constinit const PrimitiveDispatchTable<ResizeSuperSampleFn> ResizeSuperSample32Table =
    MakeDispatchTable("ResizeSuperSample32", ResizeSuperSample32_T0, ResizeSuperSample32_T1, ResizeSuperSample32_T2,
                      ResizeSuperSample32_T3, ResizeSuperSample32_T4, ResizeSuperSample32_T5);
constinit const PrimitiveDispatchTable<ResizeSuperSampleFn> ResizeSuperSample24Table =
    MakeDispatchTable("ResizeSuperSample24", ResizeSuperSample24_T0, ResizeSuperSample24_T1, ResizeSuperSample24_T2,
                      ResizeSuperSample24_T3, ResizeSuperSample24_T4, ResizeSuperSample24_T5);
constinit const PrimitiveDispatchTable<ResizeSuperSampleFn> ResizeSuperSample8Table =
    MakeDispatchTable("ResizeSuperSample8", ResizeSuperSample8_T0, ResizeSuperSample8_T1, ResizeSuperSample8_T2,
                      ResizeSuperSample8_T3, ResizeSuperSample8_T4, ResizeSuperSample8_T5);

// channels has to match the resize entry called afterwards: 4, 3 or 1 for the 32, 24 and 8 forms.
PrimitiveStatus GetSuperSampleBufferSize(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                                         uint32_t channels, uint32_t* size) {
  return GetSuperSampleBufferSizeTable(srcWidth, srcHeight, dstWidth, dstHeight, channels, size);
}

PrimitiveStatus ResizeSuperSample32(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                    uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                    void* workBuffer) {
  return ResizeSuperSample32Table(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer);
}

PrimitiveStatus ResizeSuperSample24(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                    uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                    void* workBuffer) {
  return ResizeSuperSample24Table(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer);
}

PrimitiveStatus ResizeSuperSample8(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                   uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                   void* workBuffer) {
  return ResizeSuperSample8Table(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer);
}
