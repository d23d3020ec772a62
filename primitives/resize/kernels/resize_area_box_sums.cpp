// Box sums of the float one-channel integer-ratio area average: a block
// column of Y rows summed in one double chain and rounded once, X column
// sums and the scale in one more chain and one more rounding.
#include <cstddef>
#include <cstring>

#include "primitives/resize/kernels/resize_area_average_kernels.h"

namespace {

float LoadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

template <int X, int Y>
void SumBoxRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows,
                double scale, float* buffer) {
  const uint8_t* block = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(dst);
  const int32_t groups = srcCols / X;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t k = 0; k < srcCols; ++k) {
      double sum = 0.0;
      for (int y = 0; y < Y; ++y)
        sum += LoadFloat(block + static_cast<ptrdiff_t>(y) * srcStep + static_cast<ptrdiff_t>(k) * 4);
      buffer[k] = static_cast<float>(sum);
    }
    for (int32_t g = 0; g < groups; ++g) {
      double sum = 0.0;
      for (int x = 0; x < X; ++x) sum += buffer[g * X + x];
      const float v = static_cast<float>(sum * scale);
      std::memcpy(out + static_cast<ptrdiff_t>(g) * 4, &v, 4);
    }
    out += dstStep;
    block += static_cast<ptrdiff_t>(Y) * srcStep;
  }
}

}  // namespace

const int32_t SumBoxFactorIndex[17] = {-1, -1, 0, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, 3};

const SumBoxRowsFn SumBoxRowsTable[16] = {
    SumBoxRows<2, 2>,  SumBoxRows<4, 2>,  SumBoxRows<8, 2>,  SumBoxRows<16, 2>,  SumBoxRows<2, 4>, SumBoxRows<4, 4>,
    SumBoxRows<8, 4>,  SumBoxRows<16, 4>, SumBoxRows<2, 8>,  SumBoxRows<4, 8>,   SumBoxRows<8, 8>, SumBoxRows<16, 8>,
    SumBoxRows<2, 16>, SumBoxRows<4, 16>, SumBoxRows<8, 16>, SumBoxRows<16, 16>,
};
