// The vector path of the filter: the kernel checked and packed into 16-bit
// coefficient blocks in the work buffer, then per output row one accumulation
// call per kernel row and one normalisation. Included once by each tier's
// filter source.

namespace {

struct VectorDivision {
  float scale = 1.0f;
  int32_t shift = 0;
};

inline VectorDivision VectorDivisionOf(int32_t divisor) {
  VectorDivision d;
  if (divisor > 1 && (divisor & (divisor - 1)) == 0) {
    while ((int32_t{1} << d.shift) != divisor) ++d.shift;
  } else if (divisor != 1) {
    d.scale = 1.0f / static_cast<float>(divisor);
  }
  return d;
}

// 16-bit coefficients that pmaddwd can use; both extremes of the 16-bit range are refused.
inline bool FitsVector(int32_t c) { return c >= -32767 && c <= 32766; }

inline void PutBlock(int16_t* block, int32_t u, int32_t w) {
  for (int k = 0; k < 4; ++k) {
    block[2 * k] = static_cast<int16_t>(u);
    block[2 * k + 1] = static_cast<int16_t>(w);
  }
}

template <int B>
PrimitiveStatus VectorFilter(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                             int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                             int32_t anchorX, int32_t anchorY, int32_t divisor, float* work, int32_t leastWidth,
                             FilterAccumulateRowFn* accumulate) {
  if (kernelWidth < 3 || width < leastWidth) return StatusBadSize;
  const VectorDivision division = VectorDivisionOf(divisor);
  const uint8_t* origin =
      src + (int64_t{anchorY} - kernelHeight + 1) * srcStep + int64_t{B} * (int64_t{anchorX} - kernelWidth + 1);
  if (!work) return StatusNotApplicable;

  // Group g holds kernel row kernelHeight - 1 - g, its taps from the last
  // coefficient back to the first: the window meets the kernel turned by a half turn.
  int16_t* packed = reinterpret_cast<int16_t*>(work);
  const ptrdiff_t blocksPerRow = (kernelWidth + 1) / 2;
  for (int32_t g = 0; g < kernelHeight; ++g) {
    const int32_t* k = kernel + static_cast<ptrdiff_t>(kernelHeight - 1 - g) * kernelWidth;
    int16_t* block = packed + 8 * blocksPerRow * g;
    for (int32_t p = 0; p < kernelWidth / 2; ++p, block += 8) {
      const int32_t u = k[kernelWidth - 1 - 2 * p], w = k[kernelWidth - 2 - 2 * p];
      if (!FitsVector(u) || !FitsVector(w)) return StatusNotApplicable;
      PutBlock(block, u, w);
    }
    if (kernelWidth & 1) {
      if (!FitsVector(k[0])) return StatusNotApplicable;
      PutBlock(block, k[0], 0);
    }
  }

  int32_t* acc = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(work) +
                                            16 * static_cast<ptrdiff_t>(kernelWidth) * kernelHeight);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* window = origin + static_cast<ptrdiff_t>(y) * srcStep;
    for (int32_t g = 0; g < kernelHeight; ++g) {
      accumulate(window + static_cast<ptrdiff_t>(g) * srcStep, acc, width, packed + 8 * blocksPerRow * g, kernelWidth,
                 g);
    }
    ZT_FT(FilterNormalizeRow)
    (acc, B * width, dst + static_cast<ptrdiff_t>(y) * dstStep, division.scale, division.shift);
  }
  return StatusOk;
}

}  // namespace

PrimitiveStatus ZT_FT(FilterImage32Vector)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                           int32_t width, int32_t height, const int32_t* kernel, int32_t kernelWidth,
                                           int32_t kernelHeight, int32_t anchorX, int32_t anchorY, int32_t divisor,
                                           float* work) {
  return VectorFilter<4>(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY,
                         divisor, work, 4, ZT_FT(FilterAccumulateRow32));
}

PrimitiveStatus ZT_FT(FilterImage24Vector)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                           int32_t width, int32_t height, const int32_t* kernel, int32_t kernelWidth,
                                           int32_t kernelHeight, int32_t anchorX, int32_t anchorY, int32_t divisor,
                                           float* work) {
  return VectorFilter<3>(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY,
                         divisor, work, 5, ZT_FT(FilterAccumulateRow24));
}

PrimitiveStatus ZT_FT(FilterImage8Vector)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                          int32_t width, int32_t height, const int32_t* kernel, int32_t kernelWidth,
                                          int32_t kernelHeight, int32_t anchorX, int32_t anchorY, int32_t divisor,
                                          float* work) {
  return VectorFilter<1>(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY,
                         divisor, work, 16, ZT_FT(FilterAccumulateRow8));
}
