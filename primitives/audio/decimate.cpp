// Sample decimation, tier 0.
#include "primitives/audio/decimate_kernels.h"
#include "primitives/audio/signal_group.h"
#include "primitives/audio/sample_access.h"

PrimitiveStatus DecimateSamples32_T0(const uint32_t* src, int32_t length, uint32_t* dst, int32_t* dstCount,
                                     int32_t factor, int32_t* phase) {
  PrimitiveStatus st = CheckDecimateArgs(src, length, dst, dstCount, factor, phase);
  if (st != StatusOk) return st;
  if (factor == 1) {
    // A block whose byte size passes the i32 range is refused by the copy;
    // its status is the entry's, and nothing is reported as written.
    st = CopySamples32_T0(src, dst, length);
    if (st == StatusOk) *dstCount = length;
    return st;
  }
  int64_t p = *phase;
  int32_t k = 0;
  for (; p < length; p += factor) StoreAt<uint32_t>(dst, k++, LoadAt<uint32_t>(src, p));
  *phase = int32_t(p - length);
  *dstCount = k;
  return StatusOk;
}
