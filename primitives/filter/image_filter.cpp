/*
 * Computes the plain C++ filter that fills slot 0 of the dispatch tables, with one loop for 4, 3
 * and 1 channels. The _T0 functions only add the channel count; Filter checks the arguments, sums
 * coefficient times sample for each channel and lets a Divider round and saturate the sum. Results
 * go straight into dst, so dst must not overlap samples that later pixels still read.
 */
#include <cstddef>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/filter/image_filter.h"

namespace {

// How a sum becomes a byte, chosen once per call from the divisor.
struct Divider {
  // The divisor must not be 0, which Filter rejects beforehand. A divisor of 8 gives shift 3;
  // negative ones take the reciprocal path, since shifting needs a positive power of two.
  explicit Divider(int32_t divisor) : reciprocal(1.0 / divisor) {
    if (divisor == 1) {
      mode = Mode::kOne;
    } else if (divisor > 0 && (divisor & (divisor - 1)) == 0) {
      mode = Mode::kShift;
      while ((1 << shift) != divisor) ++shift;
    } else {
      mode = Mode::kReciprocal;
    }
  }

  uint8_t operator()(int32_t s) const {
    switch (mode) {
      case Mode::kOne:
        return static_cast<uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
      case Mode::kShift: {
        if (s <= 0) return 0;
        // Ties go to the even quotient: with divisor 2, s = 5 gives q = 2 and r = half, so it
        // stays 2, while s = 7 gives q = 3 and becomes 4.
        const int32_t q = s >> shift, r = s & ((1 << shift) - 1), half = 1 << (shift - 1);
        const int32_t v = (r > half || (r == half && (q & 1))) ? q + 1 : q;
        return static_cast<uint8_t>(v > 255 ? 255 : v);
      }
      case Mode::kReciprocal:
        break;
    }
    const double v = s * reciprocal;
    if (v >= 255.0) return 255;
    // Covers negative quotients and the tie at 0.5, whose even neighbour is 0.
    if (v <= 0.5) return 0;
    int32_t n = TruncateToInt32(v + 0.5);
    // Adding 0.5 sends a tie up, so an odd result steps back: s = -5 with divisor -2 gives v =
    // 2.5, n = 3 and then 2.
    if (n - v == 0.5 && (n & 1)) --n;
    return static_cast<uint8_t>(n);
  }

  enum class Mode { kOne, kShift, kReciprocal } mode;
  int shift = 0;
  double reciprocal;
};

PrimitiveStatus Filter(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                       int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                       int32_t anchorX, int32_t anchorY, int32_t divisor, int32_t n) {
  if (!src || !dst || !kernel) return StatusNullPointer;
  if (width < 1 || height < 1 || kernelWidth < 1 || kernelHeight < 1) return StatusBadSize;
  if (divisor == 0) return StatusZeroDivisor;
  // In 64 bits: a wide picture with a wide kernel must not wrap past the check.
  if (srcStep < static_cast<int64_t>(n) * (static_cast<int64_t>(width) + kernelWidth - 1) ||
      dstStep < static_cast<int64_t>(n) * width) {
    // Rows of 100 pixels of 4 bytes with a kernel 3 wide need a srcStep of at least 408 and a
    // dstStep of at least 400. Negative steps fail as well.
    return StatusBadStep;
  }
  const Divider divide(divisor);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStep;
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t c = 0; c < n; ++c) {
        // Two's-complement wrap-around, as the 32-bit sum of the reference.
        uint32_t sum = 0;
        for (int32_t i = 0; i < kernelHeight; ++i) {
          // The kernel is applied flipped: its first coefficient meets the sample at (x + anchorX,
          // y + anchorY), and later ones move left and up. A 3x3 kernel with both anchors at 1
          // therefore reads one pixel beyond the picture on each side.
          const uint8_t* row = src + (static_cast<ptrdiff_t>(y) + anchorY - i) * srcStep;
          const int32_t* k = kernel + static_cast<ptrdiff_t>(i) * kernelWidth;
          for (int32_t j = 0; j < kernelWidth; ++j) {
            const uint8_t sample = row[(static_cast<ptrdiff_t>(x) + anchorX - j) * n + c];
            sum += static_cast<uint32_t>(k[j]) * sample;
          }
        }
        d[static_cast<ptrdiff_t>(x) * n + c] = divide(static_cast<int32_t>(sum));
      }
    }
  }
  return StatusOk;
}

}  // namespace

PrimitiveStatus FilterImage32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                                 int32_t anchorX, int32_t anchorY, int32_t divisor) {
  return Filter(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY, divisor,
                4);
}

PrimitiveStatus FilterImage24_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                                 int32_t anchorX, int32_t anchorY, int32_t divisor) {
  return Filter(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY, divisor,
                3);
}

PrimitiveStatus FilterImage8_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                                int32_t anchorX, int32_t anchorY, int32_t divisor) {
  return Filter(src, srcStep, dst, dstStep, width, height, kernel, kernelWidth, kernelHeight, anchorX, anchorY, divisor,
                1);
}
