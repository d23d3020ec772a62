// Tier-check rows of the 2-D filter: the source carries the border the kernel reaches.
#include <algorithm>
#include <cmath>
#include <vector>

#include "primitives/filter/image_filter.h"
#include "primitives/tier_check/row_builders.h"

namespace tier_check {
namespace {

// The kernel is stored row by row, kernelWidth entries to a row, and the anchor counts from 0.
struct FilterSetup {
  const char* what;
  int32_t kernelWidth, kernelHeight, anchorX, anchorY, divisor;
  std::vector<int32_t> kernel;
};

// Static, because the rows keep references to these setups and use them long after FilterRows has
// returned.
const std::vector<FilterSetup>& Setups() {
  static const std::vector<FilterSetup> setups = {
      {"copy", 1, 1, 0, 0, 1, {1}},
      {"box", 3, 3, 1, 1, 9, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"sharpen", 3, 3, 1, 1, 1, {0, -1, 0, -1, 5, -1, 0, -1, 0}},
      {"pow2", 3, 3, 1, 1, 16, {1, 2, 1, 2, 4, 2, 1, 2, 1}},
      {"negative", 2, 3, 0, 2, -3, {4, -1, 2, -7, 3, 1}},
      {"wide", 5, 1, 4, 0, 14, {1, 2, 3, 4, 5}},
      // What frame conversion passes: sharpening and softening, 3 x 3 and 3 x 1.
      {"sharpen10", 3, 3, 1, 1, 42, {-1, -1, -1, -1, 50, -1, -1, -1, -1}},
      {"soften36", 3, 3, 1, 1, 28, {1, 2, 1, 2, 16, 2, 1, 2, 1}},
      {"row8", 3, 1, 1, 0, 26, {-1, 28, -1}},
      // Kernel widths of every pass sequence, extreme 16-bit coefficients, and
      // coefficients the vector path refuses.
      {"w4", 4, 2, 1, 1, 7, {3, -2, 5, 1, -1, 4, 2, 2}},
      {"w7", 7, 1, 3, 0, 30, {1, 3, 5, 7, 5, 3, 1}},
      {"w13", 13, 2, 6, 1, 32, {1, 0, 2, 0, 3, 0, 4, 0, 3, 0, 2, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"extremes", 3, 2, 2, 1, 65536, {32766, -32767, 32766, -32767, 32766, -32767}},
      {"refused", 3, 3, 0, 0, -60, {1, 2, 1, 2, 32767, 2, 1, 2, 1}},
      {"wraps", 3, 1, 1, 0, 1, {-2147483647 - 1, 65537, 2147483647}},
  };
  return setups;
}

// A power of two shares no bit with its predecessor: 16 & 15 is 0, while 42 & 41 is 40. 1 counts
// as one; zero and negatives do not.
bool IsPowerOfTwo(int32_t d) { return d > 0 && (d & (d - 1)) == 0; }

// Tiers 1 to 5 divide by any divisor but 1 and the powers of two with the
// single-precision reciprocal: tier 0's status, and every byte from the exact
// wrapped sum by that rule.
template <int32_t N>
PrimitiveStatus SinglePrecisionModel(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                     int32_t height, const int32_t* kernel, int32_t kw, int32_t kh, int32_t ax,
                                     int32_t ay, int32_t divisor) {
  const FilterImageFn* tier0 = N == 4 ? FilterImage32_T0 : (N == 3 ? FilterImage24_T0 : FilterImage8_T0);
  // Tier 0 supplies checks and status; on success its bytes are all overwritten below.
  const PrimitiveStatus status = tier0(src, srcStep, dst, dstStep, width, height, kernel, kw, kh, ax, ay, divisor);
  if (status != StatusOk) return status;
  const float scale = 1.0f / static_cast<float>(divisor);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width * N; ++x) {
      // Unsigned, so that extreme coefficients wrap modulo 2^32; signed overflow would be
      // undefined. The sum is read as signed again before scaling.
      uint32_t sum = 0;
      for (int32_t i = 0; i < kh; ++i) {
        for (int32_t j = 0; j < kw; ++j) {
          // The kernel is applied flipped: entry (i, j) reads ay - i rows down and ax - j pixels
          // across, N bytes to a pixel, so channels never mix.
          sum += static_cast<uint32_t>(kernel[i * kw + j]) *
                 src[static_cast<ptrdiff_t>(y + ay - i) * srcStep + static_cast<ptrdiff_t>(ax - j) * N + x];
        }
      }
      const float f = static_cast<float>(static_cast<int32_t>(sum)) * scale;
      // The limits are tested first, which keeps the cast in range. In between, ties go to the
      // even value in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
      dst[static_cast<ptrdiff_t>(y) * dstStep + x] =
          f >= 255.0f ? 255 : (f <= 0.5f ? 0 : static_cast<uint8_t>(std::nearbyint(f)));
    }
  }
  return StatusOk;
}

Outcome RunFilter(FilterImageFn* filter, int32_t n, const FilterSetup& f, const TierCase& c) {
  CaseBuffers b(c);
  // Clamped for the buffer sizes only; the filter gets the case's own width and height.
  const int32_t w = std::max(c.width, 1), h = std::max(c.height, 1);
  GuardedBuffer& src = b.Input(static_cast<int64_t>(n) * (w + f.kernelWidth - 1), h + f.kernelHeight - 1);
  GuardedBuffer& dst = b.Output(Layout::Bytes(n));
  // Skips the border above and to the left. For "negative", 2 x 3 with anchor (0, 2), that is 3 -
  // 1 - 2 = 0 rows and 2 - 1 - 0 = 1 pixel, since the kernel reads rows y to y + 2 and columns x -
  // 1 to x.
  const uint8_t* origin = src.Origin() + static_cast<ptrdiff_t>(f.kernelHeight - 1 - f.anchorY) * src.Step() +
                          (f.kernelWidth - 1 - f.anchorX) * n;
  return b.Finish(filter(origin, src.Step(), dst.Origin(), dst.Step(), c.width, c.height, f.kernel.data(),
                         f.kernelWidth, f.kernelHeight, f.anchorX, f.anchorY, f.divisor));
}

TierCheckRow FilterRow(const std::string& name, const PrimitiveDispatchTable<FilterImageFn>& table, int32_t n,
                       FilterImageFn* model, const FilterSetup& f) {
  TierCheckRow row{name + "_" + f.what, RealSlots(table),
                   [&table, n, &f](int32_t tier, const TierCase& c) { return RunFilter(table.slots[tier], n, f, c); }};
  row.cases = PositiveStepCases();  // negative steps are refused
  // Divisors such as 9, 42 or -3 are held to the model; 1, 16 and 65536 are compared with tier 0
  // itself.
  if (f.divisor != 1 && !IsPowerOfTwo(f.divisor)) {
    row.model = [model, n, &f](int32_t, const TierCase& c) { return RunFilter(model, n, f, c); };
  }
  return row;
}

std::vector<TierCheckRow> FilterRows() {
  std::vector<TierCheckRow> rows;
  // Each setup runs at 4, 3 and 1 bytes per pixel, and the number given must match both the table
  // and the model's template argument.
  for (const FilterSetup& f : Setups()) {
    rows.push_back(FilterRow("FilterImage32", FilterImage32Table, 4, SinglePrecisionModel<4>, f));
    rows.push_back(FilterRow("FilterImage24", FilterImage24Table, 3, SinglePrecisionModel<3>, f));
    rows.push_back(FilterRow("FilterImage8", FilterImage8Table, 1, SinglePrecisionModel<1>, f));
  }
  return rows;
}

}  // namespace
TIER_CHECK_ROWS(FilterRows);
}  // namespace tier_check
