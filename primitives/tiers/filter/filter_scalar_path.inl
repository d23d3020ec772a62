// The general kernels: the vector path when it applies, else every output
// byte from its 32-bit wrapping sum. Both paths normalise alike: identity,
// shift rounded half to even, or the single-precision reciprocal. Included
// once by each tier's filter source.

namespace {

class ScalarDivision {
 public:
  explicit ScalarDivision(int32_t divisor) {
    if (divisor == 1) {
      m_mode = Mode::kIdentity;
    } else if (divisor > 0 && (divisor & (divisor - 1)) == 0) {
      m_mode = Mode::kShift;
      while ((int32_t{1} << m_shift) != divisor) ++m_shift;
      m_half = int32_t{1} << (m_shift - 1);
    } else {
      m_mode = Mode::kReciprocal;
      m_scale = 1.0f / static_cast<float>(divisor);
    }
  }

  uint8_t operator()(int32_t sum) const {
    if (m_mode == Mode::kIdentity) return static_cast<uint8_t>(sum < 0 ? 0 : (sum > 255 ? 255 : sum));
    if (m_mode == Mode::kShift) {
      if (sum <= 0) return 0;
      const int32_t q = sum >> m_shift, r = sum & ((m_half << 1) - 1);
      const int32_t v = q + ((r + m_half - 1 + (q & 1)) >> m_shift);
      return static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    const float f = static_cast<float>(sum) * m_scale;
    if (f >= 255.0f) return 255;
    if (f <= 0.5f) return 0;
    const double exact = f;
    int32_t n = static_cast<int32_t>(exact + 0.5);
    if (n - exact == 0.5 && (n & 1)) --n;
    return static_cast<uint8_t>(n);
  }

 private:
  enum class Mode { kIdentity, kShift, kReciprocal } m_mode;
  int32_t m_shift = 0;
  int32_t m_half = 0;
  float m_scale = 1.0f;
};

template <int B>
void ScalarFilter(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight, int32_t anchorX, int32_t anchorY,
                  int32_t divisor) {
  const ScalarDivision divide(divisor);
  const uint8_t* origin =
      src + (int64_t{anchorY} - kernelHeight + 1) * srcStep + int64_t{B} * (int64_t{anchorX} - kernelWidth + 1);
  const int32_t* last = kernel + static_cast<ptrdiff_t>(kernelWidth) * kernelHeight - 1;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* windowRow = origin + static_cast<ptrdiff_t>(y) * srcStep;
    uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
    for (int32_t x = 0; x < width * B; ++x) {
      // The window walked forwards meets the kernel walked backwards.
      uint32_t sum = 0;
      const int32_t* k = last;
      for (int32_t i = 0; i < kernelHeight; ++i) {
        const uint8_t* w = windowRow + static_cast<ptrdiff_t>(i) * srcStep + x;
        for (int32_t j = 0; j < kernelWidth; ++j, --k) sum += static_cast<uint32_t>(*k) * w[B * j];
      }
      out[x] = divide(static_cast<int32_t>(sum));
    }
  }
}

template <int B>
PrimitiveStatus GeneralKernel(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                              int32_t anchorX, int32_t anchorY, int32_t divisor, float* work,
                              FilterImageKernelFn* vector) {
  if (vector(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY, divisor,
             work) >= 0) {
    return StatusOk;
  }
  ScalarFilter<B>(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY,
                  divisor);
  return StatusOk;
}

}  // namespace

PrimitiveStatus ZT_FT(FilterImage32Kernel)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                           int32_t width, int32_t height, const int32_t* kernel, int32_t kernelWidth,
                                           int32_t kernelHeight, int32_t anchorX, int32_t anchorY, int32_t divisor,
                                           float* work) {
  return GeneralKernel<4>(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX,
                          anchorY, divisor, work, ZT_FT(FilterImage32Vector));
}

PrimitiveStatus ZT_FT(FilterImage24Kernel)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                           int32_t width, int32_t height, const int32_t* kernel, int32_t kernelWidth,
                                           int32_t kernelHeight, int32_t anchorX, int32_t anchorY, int32_t divisor,
                                           float* work) {
  return GeneralKernel<3>(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX,
                          anchorY, divisor, work, ZT_FT(FilterImage24Vector));
}

PrimitiveStatus ZT_FT(FilterImage8Kernel)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                          int32_t width, int32_t height, const int32_t* kernel, int32_t kernelWidth,
                                          int32_t kernelHeight, int32_t anchorX, int32_t anchorY, int32_t divisor,
                                          float* work) {
  return GeneralKernel<1>(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX,
                          anchorY, divisor, work, ZT_FT(FilterImage8Vector));
}
