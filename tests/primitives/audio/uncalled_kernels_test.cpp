// Kernels that no entry calls: half precision, unsigned and double-precision
// float-to-integer members, in every vector tier.
#include <cmath>
#include <algorithm>
#include <cfloat>
#include <limits>

#include "primitives/audio/float_to_int_kernels.h"
#include "primitives/audio/int_to_float_kernels.h"
#include "tests/primitives/audio/audio_test_support.h"

namespace {

// Pastes the suffixes _T1 to _T5 onto a kernel name, so index t in these tables selects variant
// T(t + 1). The six-entry tables of the entry points start at tier 0 instead, so the two kinds of
// index differ by one.
#define ZT_FIVE(name) \
  { name##_T1, name##_T2, name##_T3, name##_T4, name##_T5 }
const std::array<ConvertF16ToS16KernelFn*, 5> kF16ToS16 = ZT_FIVE(ConvertF16ToS16ScaledTruncOrEvenKernel);
const std::array<ConvertF16ToF32KernelFn*, 5> kF16ToF32 = ZT_FIVE(ConvertF16ToF32Kernel);
const std::array<ConvertS16ToF16KernelFn*, 5> kS16ToF16 = ZT_FIVE(ConvertS16ToF16TruncOrEvenKernel);
const std::array<ConvertF32ToF16KernelFn*, 5> kF32ToF16 = ZT_FIVE(ConvertF32ToF16TruncOrEvenKernel);
const std::array<ConvertF32ToU16FlagKernelFn*, 5> kU16Flag = ZT_FIVE(ConvertF32ToU16ScaledTruncOrEvenKernel);
const std::array<ConvertF32ToU8FlagKernelFn*, 5> kU8Flag = ZT_FIVE(ConvertF32ToU8ScaledTruncOrEvenKernel);
const std::array<ConvertF64ToS32FlagKernelFn*, 5> kF64Flag = ZT_FIVE(ConvertF64ToS32ScaledTruncOrEvenKernel);
const std::array<ConvertF32ToU16AwayKernelFn*, 5> kU16Away = ZT_FIVE(ConvertF32ToU16ScaledRoundAwayKernel);
const std::array<ConvertF64ToS32AwayKernelFn*, 5> kF64Away = ZT_FIVE(ConvertF64ToS32ScaledRoundAwayKernel);
const std::array<ConvertS64ToS32ScaledKernelFn*, 5> kS64ToS32 = ZT_FIVE(ConvertS64ToS32ScaledKernel);
#undef ZT_FIVE

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

class UncalledKernels : public MxcsrTest {};

TEST_F(UncalledKernels, HalfPrecisionToS16) {
  // Each code is scaled by 2^-scale, rounded and saturated to 16 bits. mode0 is the result of
  // truncation, mode1 that of rounding halves to even. For 0x0180 the value is 384 * 2^-24, and
  // scale -15 makes it 0.75, hence 0 and 1. 0x0100 gives exactly 0.5 and so 0 in both modes. NaN
  // becomes 0 whatever the scale, and infinities saturate even at scale 40.
  struct Case {
    uint16_t code;
    int32_t scale;
    int16_t mode0, mode1;
  };
  const Case cases[] = {{0x3C00, -15, 32767, 32767}, {0xBC00, -15, -32768, -32768},
                        {0x0000, -15, 0, 0},         {0x8000, -15, 0, 0},
                        {0x0001, -15, 0, 0},         {0x0100, -15, 0, 0},
                        {0x0180, -15, 0, 1},         {0x03FF, -15, 1, 2},
                        {0x83FF, -15, -1, -2},       {0x7E00, -15, 0, 0},
                        {0x7C00, -15, 32767, 32767}, {0x3E00, 0, 1, 2},
                        {0x4100, 0, 2, 2},           {0x3800, 0, 0, 0},
                        {0x7BFF, 16, 0, 1},          {0x7BFF, 17, 0, 0},
                        {0x7800, -16, 32767, 32767}, {0xFC00, 40, -32768, -32768},
                        {0x7C00, 17, 32767, 32767},  {0x7E00, -200, 0, 0}};
  for (int t = 0; t < 5; ++t) {
    for (const Case& c : cases) {
      int16_t a, b;
      kF16ToS16[t](&c.code, &a, 1, 0, c.scale);
      kF16ToS16[t](&c.code, &b, 1, 1, c.scale);
      EXPECT_EQ(a, c.mode0) << std::hex << c.code << " s=" << std::dec << c.scale;
      EXPECT_EQ(b, c.mode1) << std::hex << c.code << " s=" << std::dec << c.scale;
    }
  }
}

TEST_F(UncalledKernels, HalfPrecisionToAndFromFloat) {
  // The results are compared as bits because NaN never equals itself and -0 equals +0. The
  // signalling NaN 0x7C01 comes out quiet with its payload moved up 13 bits, giving 0x7FC02000,
  // and the smallest subnormal 0x0001 becomes 2^-24.
  const uint16_t codes[] = {0x0001, 0x8000, 0x7C00, 0xFC00, 0x7C01, 0xFE00, 0x3C00, 0x7BFF};
  const uint32_t want[] = {0x33800000u, 0x80000000u, 0x7F800000u, 0xFF800000u,
                           0x7FC02000u, 0xFFC00000u, 0x3F800000u, 0x477FE000u};
  for (int t = 0; t < 5; ++t) {
    float out[8];
    kF16ToF32[t](codes, out, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Bits(out[i]), want[i]) << i;

    // Above 2048 half precision steps by 2. 2049 lies midway between 2048 and 2050 and goes to the
    // even code 0x6800, while 2051 rounds up to 0x6802 in mode 1 and is cut to 0x6801 in mode 0.
    // 32767 rounds to 32768 (0x7800) or is cut to 32752 (0x77FF).
    const int16_t ints[] = {0, -1, 2049, 2051, 32767, -32768};
    const uint16_t w1[] = {0x0000, 0xBC00, 0x6800, 0x6802, 0x7800, 0xF800};
    const uint16_t w0[] = {0x0000, 0xBC00, 0x6800, 0x6801, 0x77FF, 0xF800};
    uint16_t h[6];
    kS16ToF16[t](ints, h, 6, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(h[i], w1[i]) << i;
    kS16ToF16[t](ints, h, 6, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(h[i], w0[i]) << i;

    // 65504 is the largest finite half. Mode 1 sends 65520, the midpoint to 65536, to infinity,
    // whereas mode 0 holds every finite overflow at 0x7BFF and keeps infinity for infinite input.
    // The NaN codes also depend on the mode: 0x7FFF against 0x7E00, with the sign kept. At the low
    // end 2^-25 is half of the smallest subnormal and ties to 0, and 1.5 * 2^-25 becomes 1 only in
    // mode 1.
    const float fl[] = {65504.0f, 65520.0f, 1e9f,           kInf, -kInf, FromBits(0x7FC00000u), FromBits(0xFFC00000u),
                        0x1p-24f, 0x1p-25f, 1.5f * 0x1p-25f};
    const uint16_t f1[] = {0x7BFF, 0x7C00, 0x7C00, 0x7C00, 0xFC00, 0x7FFF, 0xFFFF, 0x0001, 0x0000, 0x0001};
    const uint16_t f0[] = {0x7BFF, 0x7BFF, 0x7BFF, 0x7C00, 0xFC00, 0x7E00, 0xFE00, 0x0001, 0x0000, 0x0000};
    uint16_t g[10];
    kF32ToF16[t](fl, g, 10, 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(g[i], f1[i]) << i;
    kF32ToF16[t](fl, g, 10, 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(g[i], f0[i]) << i;
  }
}

TEST_F(UncalledKernels, UnsignedAndDoubleMembers) {
  for (int t = 0; t < 5; ++t) {
    // Halves go to even, so 0.5 gives 0 while 1.5 and 2.5 both give 2. Negative input and NaN end
    // at 0, and anything above the range ends at 65535.
    const float u16in[] = {0.5f, 1.5f, 2.5f, 65535.5f, 70000.0f, 3e9f, -3.0f, -0.0f, kNaN, kInf, -kInf};
    const uint16_t u16want[] = {0, 2, 2, 65535, 65535, 65535, 0, 0, 0, 65535, 0};
    uint16_t u16[11];
    kU16Flag[t](u16in, u16, 11, 1, 0);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(u16[i], u16want[i]) << i;
    // Scale -16 multiplies by 65536, so 0.5 gives 32768 and 1.0 gives 65536, which saturates to
    // 65535.
    const float half[] = {0.5f, 1.0f};
    kU16Flag[t](half, u16, 2, 1, -16);
    EXPECT_EQ(u16[0], 32768);
    EXPECT_EQ(u16[1], 65535);
    // Halves move away from zero here. 0.49999997f must stay 0 although adding 0.5f to it in
    // single precision rounds to 1.0f, so a plain add and truncate would fail this case.
    const float away[] = {0.5f, 2.5f, 0.49999997f, 65534.5f, -0.5f, kNaN};
    const uint16_t awayWant[] = {1, 3, 0, 65535, 0, 0};
    kU16Away[t](away, u16, 6, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u16[i], awayWant[i]) << i;

    const float u8in[] = {254.5f, 255.5f, -0.6f, kNaN, kInf};
    const uint8_t u8want[] = {254, 255, 0, 0, 255};
    uint8_t u8[5];
    kU8Flag[t](u8in, u8, 5, 1, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(u8[i], u8want[i]) << i;

    // The first two inputs lie half a unit outside the 32-bit range and must saturate, not wrap.
    // NaN gives 0 in this family.
    const double d[] = {2147483647.5, -2147483648.5, -3e9, std::nan(""), INFINITY, -INFINITY};
    const int32_t dwant[] = {INT32_MAX, INT32_MIN, INT32_MIN, 0, INT32_MAX, INT32_MIN};
    int32_t o[6];
    kF64Flag[t](d, o, 6, 1, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(o[i], dwant[i]) << i;
    // This family differs from the one above: NaN gives INT32_MAX, and the double just below 0.5
    // gives 1, which is what adding 0.5 in double precision yields. Code that swaps one family for
    // the other changes these results.
    const double da[] = {2.5, -2.5, -0.5, -0.0, 2147483646.5, std::nan(""), 0.49999999999999994, -0.49999999999999994};
    const int32_t dawant[] = {3, -3, -1, 0, INT32_MAX, INT32_MAX, 1, -1};
    int32_t oa[8];
    kF64Away[t](da, oa, 8, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(oa[i], dawant[i]) << i;
    // 640 / 2^8 is 2.5, a tie that separates the two families: 2 to even, 3 away from zero.
    const double scaled = 640.0;
    kF64Flag[t](&scaled, o, 1, 1, 8);
    EXPECT_EQ(o[0], 2);
    kF64Away[t](&scaled, o, 1, 8);
    EXPECT_EQ(o[0], 3);
    EXPECT_EQ(_mm_getcsr() & 1u, 0u);  // the invalid flag raised by NaN is withdrawn

    // A shift of 1 halves the input with ties away from zero, so 3 gives 2 and 1 gives 1.
    // 4294967296 halves to 2^31, one past the range, and saturates.
    const int64_t s64[] = {3, -3, 1, -1, 4294967296LL, -4294967298LL};
    const int32_t s64want[] = {2, -2, 1, -1, INT32_MAX, INT32_MIN};
    int32_t r[6];
    kS64ToS32[t](s64, r, 6, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r[i], s64want[i]) << i;
  }
}

}  // namespace

#include "primitives/audio/copy_fill_kernels.h"
#include "primitives/audio/decimate_kernels.h"
#include "primitives/audio/width_convert_kernels.h"

namespace {

#define ZT_FIVE(name) \
  { name##_T1, name##_T2, name##_T3, name##_T4, name##_T5 }

// Every further kernel of every tier against the element-wise definition,
// on random data at odd offsets and lengths around its blocks.
TEST_F(UncalledKernels, ConversionFamiliesMatchTheirDefinition) {
  const std::array<ConvertS8ToF32KernelFn*, 5> s8f = ZT_FIVE(ConvertS8ToF32Kernel);
  const std::array<ConvertU8ToF32KernelFn*, 5> u8f = ZT_FIVE(ConvertU8ToF32Kernel);
  const std::array<ConvertS16ToF32KernelFn*, 5> s16f = ZT_FIVE(ConvertS16ToF32AnyAlignKernel);
  const std::array<ConvertU16ToF32KernelFn*, 5> u16f = ZT_FIVE(ConvertU16ToF32Kernel);
  const std::array<ConvertS32ToF32KernelFn*, 5> s32f = ZT_FIVE(ConvertS32ToF32Kernel);
  const std::array<ConvertS32ToF64KernelFn*, 5> s32d = ZT_FIVE(ConvertS32ToF64Kernel);
  const std::array<ConvertF32ToF64KernelFn*, 5> f32d = ZT_FIVE(ConvertF32ToF64Kernel);
  const std::array<ConvertF64ToF32KernelFn*, 5> f64f = ZT_FIVE(ConvertF64ToF32Kernel);
  const std::array<ConvertS16ToF64ScaledKernelFn*, 5> s16ds = ZT_FIVE(ConvertS16ToF64ScaledKernel);
  const std::array<ConvertS24ToF32KernelFn*, 5> s24f = ZT_FIVE(ConvertS24ToF32Kernel);
  const std::array<ConvertS8ToS16KernelFn*, 5> s8s16 = ZT_FIVE(ConvertS8ToS16Kernel);
  const std::array<ConvertS32ToS16KernelFn*, 5> narrow = ZT_FIVE(NarrowS32ToS16Kernel);
  std::mt19937 rng(9);
  for (int t = 0; t < 5; ++t) {
    for (int n : {1, 3, 7, 16, 33}) {
      for (int off : {0, 1, 4}) {
        // One block of random bytes serves as input to all the integer kernels below, each reading
        // it at its own sample width. The widest read is 33 samples of 4 bytes from offset 4, far
        // inside the 592 bytes.
        std::vector<uint8_t> raw(64 * 9 + 16);
        for (auto& v : raw) v = uint8_t(rng());
        const uint8_t* in = raw.data() + off;
        Guarded<float> f(n, off * 2);
        s8f[t](reinterpret_cast<const int8_t*>(in), f.get(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(f.at(i), float(int8_t(in[i])));
        u8f[t](in, f.get(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(f.at(i), float(in[i]));
        // With off at 1 the samples are not aligned, so the reference copies the bytes out instead
        // of dereferencing a cast pointer.
        auto at16 = [&](int i) {
          int16_t v;
          std::memcpy(&v, in + 2 * i, 2);
          return v;
        };
        auto at32 = [&](int i) {
          int32_t v;
          std::memcpy(&v, in + 4 * i, 4);
          return v;
        };
        s16f[t](reinterpret_cast<const int16_t*>(in), f.get(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(f.at(i), float(at16(i)));
        u16f[t](reinterpret_cast<const uint16_t*>(in), f.get(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(f.at(i), float(uint16_t(at16(i))));
        s32f[t](reinterpret_cast<const int32_t*>(in), f.get(), n);
        // Values beyond 2^24 may not fit a float exactly, so the reference cast rounds as well and
        // must round the same way as the kernel.
        for (int i = 0; i < n; ++i) ASSERT_EQ(f.at(i), float(at32(i)));
        s24f[t](in, f.get(), n);
        for (int i = 0; i < n; ++i) {
          // The low two bytes are unsigned and only the top byte carries the sign. It is
          // multiplied, not shifted, because shifting a negative value left is undefined before
          // C++20. Bytes FF FF FF give 65535 | -65536, which is -1.
          int32_t v = in[3 * i] | (in[3 * i + 1] << 8) | (int32_t(int8_t(in[3 * i + 2])) * 65536);
          ASSERT_EQ(f.at(i), float(v));
        }
        EXPECT_TRUE(f.Intact());
        Guarded<double> d(n, off * 4);
        s32d[t](reinterpret_cast<const int32_t*>(in), d.get(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(d.at(i), double(at32(i)));
        const double m = 0x1p-15;
        s16ds[t](reinterpret_cast<const int16_t*>(in), d.get(), n, &m);
        for (int i = 0; i < n; ++i) ASSERT_EQ(d.at(i), at16(i) * m);
        std::vector<float> fl(n);
        // The factor 1.5 adds a fraction of one half to odd samples, and the product still fits a
        // float exactly.
        for (int i = 0; i < n; ++i) fl[i] = float(at16(i)) * 1.5f;
        f32d[t](fl.data(), d.get(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(d.at(i), double(fl[i]));
        EXPECT_TRUE(d.Intact());
        Guarded<int16_t> s(n, off);
        s8s16[t](reinterpret_cast<const int8_t*>(in), s.get(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(s.at(i), int8_t(in[i]));
        narrow[t](reinterpret_cast<const int32_t*>(in), s.get(), n);
        // A random 32-bit value lands in the 16-bit range about once in 65536 draws, so nearly all
        // of these samples test saturation.
        for (int i = 0; i < n; ++i) ASSERT_EQ(s.at(i), std::clamp(at32(i), -32768, 32767));
        EXPECT_TRUE(s.Intact());
      }
    }
    // Narrowing never yields an infinity or a NaN for these inputs: large values and infinities
    // stop at the largest finite float of their sign, and NaN becomes FLT_MAX.
    const double wide[] = {1e300, -1e300, std::nan(""), 0.1, INFINITY, -INFINITY};
    float out[6];
    f64f[t](wide, out, 6);
    EXPECT_EQ(out[0], FLT_MAX);
    EXPECT_EQ(out[1], -FLT_MAX);
    EXPECT_EQ(out[2], FLT_MAX);
    EXPECT_EQ(out[3], 0.1f);
    EXPECT_EQ(out[4], FLT_MAX);
    EXPECT_EQ(out[5], -FLT_MAX);
  }
}

TEST_F(UncalledKernels, FillAndDecimateFamiliesOfOtherUnitSizes) {
  const std::array<FillSamples16KernelFn*, 5> f16 = ZT_FIVE(FillSamples16Kernel);
  const std::array<FillSamples64KernelFn*, 5> f64 = ZT_FIVE(FillSamples64Kernel);
  const std::array<FillSamples128KernelFn*, 5> f128 = ZT_FIVE(FillSamples128Kernel);
  const std::array<DecimateKernelFn*, 5> d16 = ZT_FIVE(DecimateSamples16Kernel);
  const std::array<DecimateKernelFn*, 5> d64 = ZT_FIVE(DecimateSamples64Kernel);
  const std::array<DecimateKernelFn*, 5> d128 = ZT_FIVE(DecimateSamples128Kernel);
  const std::array<DecimateFactor2KernelFn*, 5> d16f2 = ZT_FIVE(DecimateSamples16Factor2Kernel);
  const std::array<DecimateFactor2KernelFn*, 5> d64f2 = ZT_FIVE(DecimateSamples64Factor2Kernel);
  const std::array<DecimateFactor2KernelFn*, 5> d128f2 = ZT_FIVE(DecimateSamples128Factor2Kernel);
  for (int t = 0; t < 5; ++t) {
    for (int n : {1, 5, 17, 70}) {
      for (int off : {0, 1, 2, 8}) {
        // The buffers are declared in bytes so that a unit of 2, 8 or 16 bytes can start at an
        // address that is not a multiple of its size.
        Guarded<uint8_t> a(2 * n, off), b(8 * n, off), c(16 * n, off);
        f16[t](0xBEEF, a.get(), n);
        f64[t](0x0123456789ABCDEFull, b.get(), n);
        f128[t](0x1111222233334444ull, 0x5555666677778888ull, c.get(), n);
        // Units are stored low byte first, so 0xBEEF appears as EF, BE.
        for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(a.at(i), uint8_t(0xBEEF >> (8 * (i % 2))));
        for (int i = 0; i < 8 * n; ++i) ASSERT_EQ(b.at(i), uint8_t(0x0123456789ABCDEFull >> (8 * (i % 8))));
        for (int i = 0; i < 16 * n; ++i) {
          // The first argument of the 128-bit fill supplies bytes 0 to 7 of each unit, the second
          // bytes 8 to 15.
          uint64_t half = i % 16 < 8 ? 0x1111222233334444ull : 0x5555666677778888ull;
          ASSERT_EQ(c.at(i), uint8_t(half >> (8 * (i % 8))));
        }
        EXPECT_TRUE(a.Intact() && b.Intact() && c.Intact());
      }
    }
    // Runs one kernel over every valid starting phase at several lengths and compares it with a
    // simple loop. An ASSERT failing inside returns from this lambda only, so the remaining
    // kernels are still checked.
    auto check = [&](auto kernel, int size, int factor) {
      for (int len : {1, 9, 40, 130}) {
        for (int phase0 = 0; phase0 < factor; ++phase0) {
          std::vector<uint8_t> src(size_t(len) * size);
          // 13 is odd, so the byte pattern repeats only after 256 bytes and a unit taken from a
          // nearby wrong position does not match.
          for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 13 + 1);
          Guarded<uint8_t> dst(size_t(len) * size, 4);
          int32_t count = -1, phase = phase0;
          // The factor 2 kernels take no factor argument. The branch must be constexpr, since the
          // call for the other signature would not compile for this kernel type.
          if constexpr (std::is_same_v<decltype(kernel), DecimateFactor2KernelFn*>) {
            kernel(src.data(), len, dst.get(), &count, &phase);
          } else {
            kernel(src.data(), len, dst.get(), &count, factor, &phase);
          }
          int k = 0;
          int p = phase0;
          // The kept units are at phase0, phase0 + factor and so on. With length 9, factor 3 and
          // phase 1 these are 1, 4 and 7, and p ends at 10.
          for (; p < len; p += factor, ++k) {
            for (int j = 0; j < size; ++j) ASSERT_EQ(dst.at(size_t(k) * size + j), src[size_t(p) * size + j]);
          }
          EXPECT_EQ(count, k);
          // The returned phase is where the next kept unit falls in the following buffer, which
          // lets a stream continue across calls: 10 - 9 gives 1. If the buffer ends before the
          // first kept unit, as with length 1, factor 5 and phase 3, the count is 0 and the phase
          // drops to 2.
          EXPECT_EQ(phase, p - len);
          EXPECT_TRUE(dst.Intact());
        }
      }
    };
    check(d16[t], 2, 3);
    check(d64[t], 8, 5);
    check(d128[t], 16, 2);
    check(d16f2[t], 2, 2);
    check(d64f2[t], 8, 2);
    check(d128f2[t], 16, 2);
  }
}

TEST_F(UncalledKernels, LongWideningRunsStreamAndStayExact) {
  // 700,000 samples pass the streaming threshold of every tier.
  std::vector<int16_t> src(700000);
  for (size_t i = 0; i < src.size(); ++i) src[i] = int16_t(i * 2654435761u >> 16);
  // The extra element lets the output start 4 bytes into the buffer, so the kernels cannot count
  // on a vector-aligned destination.
  std::vector<int32_t> dst(src.size() + 1);
  // This goes through the status-returning entry table, which has six tiers, not through the
  // five-variant kernel tables.
  for (int t = 0; t < 6; ++t) {
    ASSERT_EQ(kS16ToS32[t](src.data(), dst.data() + 1, int32_t(src.size())), StatusOk);
    for (size_t i = 0; i < src.size(); ++i) ASSERT_EQ(dst[i + 1], src[i]) << t << " " << i;
  }
}

#undef ZT_FIVE

}  // namespace

namespace {

// Every half-precision code, in blocks and singly, against an exact
// reference formed in double precision.
TEST_F(UncalledKernels, EveryHalfPrecisionCodeDecodesExactly) {
  std::vector<uint16_t> codes(65536);
  for (int c = 0; c < 65536; ++c) codes[c] = uint16_t(c);
  // Exact value of a finite code; exponent 31 is handled by the callers. A zero exponent means a
  // subnormal, m * 2^-24, otherwise the hidden bit adds 1024. 0x3C00 has exponent 15 and gives
  // 1024 * 2^-10 = 1, and 0x7BFF gives 2047 * 2^5 = 65504.
  auto value = [](uint16_t c) {
    int e = (c >> 10) & 31, m = c & 1023;
    double v = e == 0 ? std::ldexp(m, -24) : std::ldexp(1024 + m, e - 25);
    return (c & 0x8000) ? -v : v;
  };
  std::vector<float> f(65536);
  std::vector<int16_t> s(65536);
  for (int t = 0; t < 5; ++t) {
    kF16ToF32[t](codes.data(), f.data(), 65536);
    for (int c = 0; c < 65536; ++c) {
      int e = (c >> 10) & 31;
      if (e == 31) {
        if (c & 1023) {
          ASSERT_TRUE(std::isnan(f[c]));
          // Builds the expected NaN from its parts: the sign moves up 16 bits, the payload 13, and
          // the quiet bit is set whether or not the code had it.
          ASSERT_EQ(Bits(f[c]), (uint32_t(c & 0x8000) << 16) | 0x7FC00000u | (uint32_t(c & 1023) << 13)) << c;
        } else {
          ASSERT_EQ(f[c], (c & 0x8000) ? -kInf : kInf);
        }
      } else {
        ASSERT_EQ(double(f[c]), value(uint16_t(c))) << c;
        // The comparison above accepts +0 for -0, so the sign needs its own check.
        ASSERT_EQ(std::signbit(f[c]), bool(c & 0x8000));
      }
    }
    for (int32_t scale : {-15, -1, 0, 3, 16}) {
      for (int32_t mode : {0, 1}) {
        kF16ToS16[t](codes.data(), s.data(), 65536, mode, scale);
        for (int c = 0; c < 65536; ++c) {
          int e = (c >> 10) & 31;
          int want;
          if (e == 31) {
            want = (c & 1023) ? 0 : ((c & 0x8000) ? -32768 : 32767);
          } else {
            double y = std::ldexp(value(uint16_t(c)), -scale);
            // nearbyint follows the current rounding mode, so mode 1 is a fair reference only
            // while that is the default, nearest with ties to even.
            double r = mode == 0 ? std::trunc(y) : std::nearbyint(y);
            want = int(std::clamp(r, -32768.0, 32767.0));
          }
          ASSERT_EQ(s[c], want) << t << " code " << c << " s=" << scale << " mode " << mode;
        }
      }
    }
  }
}

// Every 16-bit sample to half precision and back: IEEE rounding of the
// chosen mode, exact up to 2048.
TEST_F(UncalledKernels, EverySixteenBitSampleEncodesAsIeeeRounding) {
  std::vector<int16_t> x(65536);
  for (int i = 0; i < 65536; ++i) x[i] = int16_t(i - 32768);
  std::vector<uint16_t> h(65536);
  std::vector<float> back(65536);
  for (int t = 0; t < 5; ++t) {
    for (int32_t mode : {0, 1}) {
      kS16ToF16[t](x.data(), h.data(), 65536, mode);
      kF16ToF32[t](h.data(), back.data(), 65536);
      for (int i = 0; i < 65536; ++i) {
        double v = x[i];
        double a = std::fabs(v);
        // ilogb of 0 is a special value and not an exponent, so zero is kept away from it.
        int exp = a < 1 ? 0 : std::ilogb(a);
        // Half precision holds 11 significant bits, so neighbours in [2^exp, 2^(exp + 1)) are
        // 2^(exp - 10) apart. Below 1024 the spacing is finer than 1 and integers are exact, so a
        // unit of 1 suffices. For 2051 the unit is 2 and q is 1025.5, which gives 2050 truncated
        // and 2052 rounded to even.
        double unit = exp < 10 ? 1.0 : std::ldexp(1.0, exp - 10);
        double q = a / unit;
        double r = (mode == 0 ? std::trunc(q) : std::nearbyint(q)) * unit;
        // Widening a half to float is exact, so any difference seen here comes from the encoding,
        // provided the decoder of the same tier passes its own test above.
        ASSERT_EQ(double(back[i]), v < 0 ? -r : r) << t << " " << x[i] << " mode " << mode;
      }
      // F32 to half of the same integers gives the same codes.
      std::vector<float> xf(x.begin(), x.end());
      std::vector<uint16_t> h2(65536);
      kF32ToF16[t](xf.data(), h2.data(), 65536, mode);
      for (int i = 0; i < 65536; ++i) {
        if (mode == 0 || std::fabs(double(x[i])) < 65520) {
          ASSERT_EQ(h2[i], h[i]) << t << " " << x[i];
        }
      }
    }
  }
}

}  // namespace
