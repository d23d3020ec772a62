// The filter's tier entries and general kernels: checks, the reciprocal's
// stated halves, the choice between vector and scalar paths, and saturation
// at the edge of the 32-bit sums.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/tiers/filter/filter_tiers.h"

namespace {

struct Layout {
  int32_t bytesPerPixel;
  const PrimitiveDispatchTable<FilterImageFn>* table;
  FilterImageKernelFn* general[4];
};

const Layout kLayouts[] = {
    {4,
     &FilterImage32Table,
     {FilterImage32Kernel_T1, FilterImage32Kernel_T2, FilterImage32Kernel_T3, FilterImage32Kernel_T4}},
    {3,
     &FilterImage24Table,
     {FilterImage24Kernel_T1, FilterImage24Kernel_T2, FilterImage24Kernel_T3, FilterImage24Kernel_T4}},
    {1,
     &FilterImage8Table,
     {FilterImage8Kernel_T1, FilterImage8Kernel_T2, FilterImage8Kernel_T3, FilterImage8Kernel_T4}},
};

TEST(FilterTierEntries, ChecksComeInTierZerosOrder) {
  const int32_t one = 1;
  uint8_t src[64] = {}, dst[64] = {};
  struct Case {
    const uint8_t* src;
    int32_t srcStep, dstStep, width, divisor;
    PrimitiveStatus status;
  };
  const Case cases[] = {
      {nullptr, 16, 16, 0, 1, StatusNullPointer},  // a null pointer before a zero width
      {src, 16, 16, 0, 0, StatusBadSize},          // a zero width before a zero divisor
      {src, -16, 16, 2, 0, StatusZeroDivisor},     // a zero divisor before a negative step
      {src, -16, 16, 2, 1, StatusBadStep},
  };
  for (const Layout& l : kLayouts) {
    for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
      for (const Case& c : cases) {
        EXPECT_EQ(l.table->slots[tier](c.src, c.srcStep, dst, c.dstStep, c.width, 1, &one, 1, 1, 0, 0, c.divisor),
                  c.status);
      }
      // Steps of exactly the bytes the rows need are accepted, one byte less is not.
      const int32_t b = l.bytesPerPixel, width = 4;
      const int32_t k3[3] = {0, 1, 0};
      const uint8_t* origin = src + b;  // the window starts one pixel to the left
      EXPECT_EQ(l.table->slots[tier](origin, b * (width + 2), dst, b * width, width, 2, k3, 3, 1, 1, 0, 1), StatusOk);
      EXPECT_EQ(l.table->slots[tier](origin, b * (width + 2) - 1, dst, b * width, width, 2, k3, 3, 1, 1, 0, 1),
                StatusBadStep);
      EXPECT_EQ(l.table->slots[tier](origin, b * (width + 2), dst, b * width - 1, width, 2, k3, 3, 1, 1, 0, 1),
                StatusBadStep);
    }
  }
}

// One filtered byte of a source whose bytes all hold `value`, through a kernel
// wide enough for the vector path (width 16) or a 1 x 1 kernel (scalar path).
uint8_t FilterUniform(FilterImageFn* filter, int32_t b, uint8_t value, const std::vector<int32_t>& kernel, int32_t kw,
                      int32_t kh, int32_t divisor) {
  const int32_t width = 16;
  std::vector<uint8_t> src(static_cast<size_t>(b) * (width + kw - 1) * kh, value);
  std::vector<uint8_t> dst(static_cast<size_t>(b) * width, 0xA5);
  const int32_t step = b * (width + kw - 1);
  EXPECT_EQ(filter(src.data() + (kh - 1) * step + (kw - 1) * b, step, dst.data(), b * width, width, 1, kernel.data(),
                   kw, kh, 0, 0, divisor),
            StatusOk);
  for (uint8_t byte : dst) EXPECT_EQ(byte, dst[0]);
  return dst[0];
}

TEST(FilterTierEntries, ReciprocalHalvesOfFourteenRoundByTheSinglePrecisionProduct) {
  struct Case {
    uint8_t value;
    int32_t weight;
    uint8_t tiers, tier0;
  };
  // 91 / 14 and 7 x 13 / 14 are 6.5: the single-precision reciprocal lies just above 1/14.
  const Case cases[] = {{91, 1, 7, 6}, {77, 1, 6, 6}, {105, 1, 8, 8}, {7, 13, 7, 6}};
  for (const Layout& l : kLayouts) {
    for (const Case& c : cases) {
      EXPECT_EQ(FilterUniform(l.table->slots[0], l.bytesPerPixel, c.value, {c.weight}, 1, 1, 14), c.tier0);
      for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
        EXPECT_EQ(FilterUniform(l.table->slots[tier], l.bytesPerPixel, c.value, {c.weight}, 1, 1, 14), c.tiers);
        EXPECT_EQ(FilterUniform(l.table->slots[tier], l.bytesPerPixel, c.value, {0, c.weight, 0}, 3, 1, 14), c.tiers);
      }
    }
  }
}

TEST(FilterTierEntries, SumsAtTheTopOfTheRangeSaturateOnTheVectorPathToo) {
  // 516 taps of 32766 and three of 688 on bytes of 127: a sum of 2^31 - 8,
  // which is 2^31 in single precision.
  std::vector<int32_t> kernel(3 * 173, 32766);
  kernel[0] = kernel[1] = kernel[2] = 688;
  for (const Layout& l : kLayouts) {
    for (int32_t divisor : {1, 16}) {
      EXPECT_EQ(FilterUniform(l.table->slots[0], l.bytesPerPixel, 127, kernel, 3, 173, divisor), 255);
      for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
        EXPECT_EQ(FilterUniform(l.table->slots[tier], l.bytesPerPixel, 127, kernel, 3, 173, divisor), 255)
            << "tier " << tier << " divisor " << divisor;
      }
    }
  }
  // The same magnitude negated with divisor -1.
  for (auto& k : kernel) k = -k;
  for (const Layout& l : kLayouts) {
    for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
      EXPECT_EQ(FilterUniform(l.table->slots[tier], l.bytesPerPixel, 127, kernel, 3, 173, -1), 255);
    }
  }
}

TEST(FilterGeneralKernel, WithoutAWorkBufferTheScalarPathGivesTheSameImage) {
  std::mt19937 rng(9);
  const int32_t divisors[] = {1, 2, 8, 9, 14, -3, -16};
  for (const Layout& l : kLayouts) {
    const int32_t b = l.bytesPerPixel;
    for (int32_t divisor : divisors) {
      const int32_t width = 21, height = 3, kw = 5, kh = 3;
      std::vector<int32_t> kernel(kw * kh);
      for (auto& k : kernel) k = static_cast<int32_t>(rng() % 401) - 120;
      const int32_t step = b * (width + kw - 1) + 3;
      std::vector<uint8_t> src(static_cast<size_t>(step) * (height + kh - 1));
      for (auto& s : src) s = static_cast<uint8_t>(rng());
      const uint8_t* origin = src.data() + (kh - 1) * step + (kw - 1) * b;
      std::vector<float> work(4 * kw * kh + b * width + 8);
      float* aligned = work.data();
      while (reinterpret_cast<uintptr_t>(aligned) & 15) ++aligned;
      for (FilterImageKernelFn* general : l.general) {
        std::vector<uint8_t> vector(b * width * height), scalar(vector.size());
        EXPECT_EQ(general(origin, step, vector.data(), b * width, width, height, kernel.data(), kw, kh, 0, 0, divisor,
                          aligned),
                  StatusOk);
        EXPECT_EQ(general(origin, step, scalar.data(), b * width, width, height, kernel.data(), kw, kh, 0, 0, divisor,
                          nullptr),
                  StatusOk);
        EXPECT_EQ(vector, scalar) << "bytes per pixel " << b << " divisor " << divisor;
      }
    }
  }
}

TEST(FilterVectorDriver, DeclinesWhatItCannotComputeWithoutWriting) {
  uint8_t src[4 * 40] = {}, dst[4 * 20];
  const int32_t fits[3] = {32766, -32767, 1}, tooLarge[3] = {32767, 1, 1}, tooSmall[3] = {1, 1, -32768};
  alignas(16) float work[64];
  FilterImageKernelFn* const drivers[] = {FilterImage32Vector_T1, FilterImage32Vector_T3, FilterImage24Vector_T2,
                                          FilterImage24Vector_T4, FilterImage8Vector_T1,  FilterImage8Vector_T3};
  const int32_t bytes[] = {4, 4, 3, 3, 1, 1}, least[] = {4, 4, 5, 5, 16, 16};
  for (int i = 0; i < 6; ++i) {
    const int32_t b = bytes[i], w = least[i];
    auto run = [&](const int32_t* k, int32_t kw, int32_t width, float* buffer) {
      std::fill(std::begin(dst), std::end(dst), 0xA5);
      return drivers[i](src + 2 * b, b * (width + 2), dst, b * width, width, 1, k, kw, 1, 2, 0, 3, buffer);
    };
    EXPECT_EQ(run(fits, 3, w, work), StatusOk);
    EXPECT_EQ(run(fits, 3, w - 1, work), StatusBadSize);
    EXPECT_EQ(run(fits, 2, w, work), StatusBadSize);
    EXPECT_EQ(dst[0], 0xA5);
    EXPECT_EQ(run(fits, 3, w, nullptr), StatusNotApplicable);
    EXPECT_EQ(run(tooLarge, 3, w, work), StatusNotApplicable);
    // The first coefficient is checked last, and still sends the image away.
    EXPECT_EQ(run(tooSmall, 3, w, work), StatusNotApplicable);
    EXPECT_EQ(dst[0], 0xA5);
  }
}

}  // namespace
