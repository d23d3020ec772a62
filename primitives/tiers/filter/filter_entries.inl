// The filter's tier entries: the checks of tier 0 in its order, one work
// buffer (packed kernel plus one row of sums), the general kernel. Included
// once by each tier's filter source.

namespace {

template <int B>
PrimitiveStatus FilterEntry(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                            int32_t anchorX, int32_t anchorY, int32_t divisor, FilterImageKernelFn* general) {
  if (!src || !dst || !kernel) return StatusNullPointer;
  if (width < 1 || height < 1 || kernelWidth < 1 || kernelHeight < 1) return StatusBadSize;
  if (divisor == 0) return StatusZeroDivisor;
  // In 64 bits: a wide picture with a wide kernel must not wrap past the check.
  if (srcStep < int64_t{B} * (int64_t{width} + kernelWidth - 1) || dstStep < int64_t{B} * width) {
    return StatusBadStep;
  }
  int64_t n = 4 * int64_t{kernelWidth} * kernelHeight + int64_t{B} * width;
  if (B != 4) n = (n + 3) & ~int64_t{3};
  // A block too large to count in 32 bits is a failed allocation: the scalar path runs.
  float* work = n <= INT32_MAX ? AllocFloatVector(static_cast<int32_t>(n)) : nullptr;
  general(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY, divisor,
          work);
  FreeBuffer(work);
  return StatusOk;
}

}  // namespace

PrimitiveStatus ZT_FT(FilterImage32)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                     int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                                     int32_t anchorX, int32_t anchorY, int32_t divisor) {
  return FilterEntry<4>(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY,
                        divisor, ZT_FT(FilterImage32Kernel));
}

PrimitiveStatus ZT_FT(FilterImage24)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                     int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                                     int32_t anchorX, int32_t anchorY, int32_t divisor) {
  return FilterEntry<3>(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY,
                        divisor, ZT_FT(FilterImage24Kernel));
}

PrimitiveStatus ZT_FT(FilterImage8)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                    int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                                    int32_t anchorX, int32_t anchorY, int32_t divisor) {
  return FilterEntry<1>(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY,
                        divisor, ZT_FT(FilterImage8Kernel));
}
