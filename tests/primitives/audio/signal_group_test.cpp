// Argument checks and dispatch of the signal primitive group.
#include "tests/primitives/audio/audio_test_support.h"

namespace {

// Several calls carry two faults at once, such as a null source with a count of 0, and expect
// StatusNullPointer, which pins the order of the checks. Every call here expects a refusal, so the
// small buffers only have to supply non-null addresses.
TEST(SignalGroup, NullPointersComeBeforeSizesInEveryTier) {
  int16_t s16[4] = {};
  int32_t s32[4] = {};
  float f32[4] = {};
  uint8_t b[12] = {};
  int8_t s8[4] = {};
  for (int t = 0; t < 6; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(kCopyBytes[t](nullptr, b, 0), StatusNullPointer);
    EXPECT_EQ(kCopyBytes[t](b, nullptr, 4), StatusNullPointer);
    EXPECT_EQ(kCopyBytes[t](b, b + 4, 0), StatusBadSize);
    EXPECT_EQ(kCopy32[t](b, b, -1), StatusBadSize);
    EXPECT_EQ(kCopy16[t](nullptr, b, -1), StatusNullPointer);
    EXPECT_EQ(kFill32[t](1, nullptr, 0), StatusNullPointer);
    EXPECT_EQ(kFill32[t](1, reinterpret_cast<uint32_t*>(s32), 0), StatusBadSize);
    EXPECT_EQ(kS16ToF32[t](nullptr, f32, 0, 15), StatusNullPointer);
    EXPECT_EQ(kS16ToF32[t](s16, f32, 0, 15), StatusBadSize);
    EXPECT_EQ(kS32ToF32[t](s32, nullptr, -3, 0), StatusNullPointer);
    EXPECT_EQ(kF32ToS16[t](f32, s16, 0, 1, -15), StatusBadSize);
    EXPECT_EQ(kF32ToS32[t](nullptr, s32, 4, 1, 0), StatusNullPointer);
    EXPECT_EQ(kF32ToS8[t](f32, nullptr, 4, 1, 0), StatusNullPointer);
    EXPECT_EQ(kS32ToS16[t](s32, s16, -1, 8), StatusBadSize);
    EXPECT_EQ(kS32ToS24[t](s32, nullptr, 1, 8), StatusNullPointer);
    EXPECT_EQ(kS24ToS32[t](b, s32, 0), StatusBadSize);
    EXPECT_EQ(kS16ToS32[t](nullptr, s32, 0), StatusNullPointer);
    EXPECT_EQ(kS16ToS8[t](s16, s8, 0, 1, 8), StatusBadSize);
    EXPECT_EQ(kAddS16[t](s16, nullptr, 1), StatusNullPointer);
    EXPECT_EQ(kAddF32[t](f32, f32 + 1, 0), StatusBadSize);
    EXPECT_EQ(kMulConst[t](0, nullptr, 4, 0), StatusNullPointer);
    EXPECT_EQ(kMulConst[t](0, s32, 0, 0), StatusBadSize);
    EXPECT_EQ(kF32ToS24[t](f32, b, 0, 0), StatusBadSize);
  }
}

// The calls fix the order: the interleaved source pointer, then both counts, then the plane array,
// then its entries. A null array with zero channels is therefore StatusBadSize, and only with
// counts 2 and 3 does it become StatusNullPointer.
TEST(SignalGroup, PlanarChecksTestCountsBeforeThePlaneArray) {
  int16_t s16[6] = {};
  uint8_t s24[18] = {};
  float p0[3], p1[3];
  float* planes[2] = {p0, nullptr};
  float* good[2] = {p0, p1};
  for (int t = 0; t < 6; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(kDeintS16[t](nullptr, nullptr, 0, 3), StatusNullPointer);
    EXPECT_EQ(kDeintS16[t](s16, nullptr, 0, 3), StatusBadSize);
    EXPECT_EQ(kDeintS24[t](s24, nullptr, 2, 0), StatusBadSize);
    EXPECT_EQ(kDeintS24[t](s24, nullptr, 2, 3), StatusNullPointer);
    EXPECT_EQ(kDeintS16[t](s16, planes, 2, 3), StatusNullPointer);  // the last plane
    EXPECT_EQ(kIntS16[t](good, 2, 3, nullptr), StatusNullPointer);
    EXPECT_EQ(kIntS24[t](planes, 2, 3, s24), StatusNullPointer);
    EXPECT_EQ(kIntS16[t](nullptr, 0, 3, s16), StatusBadSize);
    // Two planes of three frames use all six samples of s16, the one call in this test that passes
    // every check.
    EXPECT_EQ(kDeintS16[t](s16, good, 2, 3), StatusOk);
  }
}

TEST(SignalGroup, DecimationChecksInOrder) {
  uint32_t src[4] = {}, dst[4];
  // The -7 is a value no decimation could report, so it shows whether a refused call touched the
  // output count.
  int32_t count = -7, phase = 0;
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(kDecimate[t](src, 0, dst, nullptr, 3, &phase), StatusNullPointer);
    EXPECT_EQ(kDecimate[t](src, 0, dst, &count, 3, &phase), StatusBadSize);
    EXPECT_EQ(kDecimate[t](src, 4, dst, &count, 0, &phase), StatusBadFactor);
    // The phase must lie in 0 to factor - 1, so with factor 3 both 3 and -1 are refused.
    phase = 3;
    EXPECT_EQ(kDecimate[t](src, 4, dst, &count, 3, &phase), StatusBadPhase);
    phase = -1;
    EXPECT_EQ(kDecimate[t](src, 4, dst, &count, 3, &phase), StatusBadPhase);
    EXPECT_EQ(count, -7);  // nothing written by a failed check
    // Restored so that the next tier meets the factor check with a valid phase.
    phase = 0;
  }
}

TEST(SignalGroup, StubsRunTheVariantOfTheCurrentTier) {
  // With the tier still 0 the stub gives tier 0's answer, NaN included;
  // set to a vector tier it gives that tier's.
  const float planeValues[1] = {std::numeric_limits<float>::quiet_NaN()};
  const float* planes[1] = {planeValues};
  // 123 is neither expected answer, so a stub that writes nothing fails.
  int16_t out = 123;
  ASSERT_EQ(ProcessorTier.load(), 0);
  EXPECT_EQ(InterleaveF32ToS16(planes, 1, 1, &out), StatusOk);
  EXPECT_EQ(out, 0);
  ProcessorTier.store(4);
  EXPECT_EQ(InterleaveF32ToS16(planes, 1, 1, &out), StatusOk);
  // The tier is global, so it goes back to 0 for later tests. The check above is an EXPECT because
  // an ASSERT would return early and skip this reset.
  ProcessorTier.store(0);
  EXPECT_EQ(out, 32767);
}

}  // namespace
