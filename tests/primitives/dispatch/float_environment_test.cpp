/*
 * Exercises the x87 and SSE control registers through masked updates, then through one abstract
 * control word that is translated to the hardware layout. The registers outlive a test, so the
 * fixture saves both and writes them back under full masks. A last group checks NaN and finite
 * classification.
 */
#include "primitives/dispatch/float_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Restores both control registers, whatever a test did.
class FloatEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    m_x87 = GetX87ControlWord();
    m_sse = GetSseControl();
  }
  void TearDown() override {
    UpdateX87ControlWord(m_x87, 0xFFFF);
    UpdateSseControl(m_sse, 0xFFFFFFFFu);
  }
  uint32_t m_x87 = 0, m_sse = 0;
};

TEST_F(FloatEnvironment, RegistersUpdateUnderTheirMasks) {
  const uint32_t before = GetSseControl();
  // An update returns the value from before the change, as the reset below does too.
  EXPECT_EQ(UpdateSseControl(0x6000, 0x6000), before);  // round toward zero
  EXPECT_EQ(GetSseControl() & 0x6000u, 0x6000u);
  EXPECT_EQ(ResetSseControl() & 0x6000u, 0x6000u);
  EXPECT_EQ(GetSseControl(), 0x1F80u);
  const uint32_t cw = GetX87ControlWord();
  EXPECT_EQ(UpdateX87ControlWord(0x0C00, 0x0C00), cw);
  EXPECT_EQ(GetX87ControlWord(), cw | 0x0C00u);
}

TEST_F(FloatEnvironment, AbstractControlWord) {
  // Round down, 53-bit precision, every exception masked.
  const uint32_t all = FloatMaskInvalid | FloatMaskDenormal | FloatMaskZeroDivide | FloatMaskOverflow |
                       FloatMaskUnderflow | FloatMaskInexact;
  const uint32_t got = SetFloatControl(0x100 | 0x10000 | all, FloatRoundingField | FloatPrecisionField | all);
  EXPECT_EQ(got & (FloatRoundingField | FloatPrecisionField | all), 0x100u | 0x10000u | all);
  // In the x87 layout, 0x0400 is round down, 0x0200 is 53-bit precision and 0x3F masks the six
  // exceptions; the mask 0x0F3F drops the other bits.
  EXPECT_EQ(GetX87ControlWord() & 0x0F3Fu, 0x0400u | 0x0200u | 0x3Fu);
  const uint32_t chop = SetFloatControl(0x300, FloatRoundingField);
  EXPECT_EQ(chop & FloatRoundingField, 0x300u);
  EXPECT_EQ(chop & FloatPrecisionField, 0x10000u);  // the rest stays
  ClearFloatStatus();
  EXPECT_EQ(GetFloatStatus(), 0u);
}

TEST(FloatClassification, NanAndFinite) {
  EXPECT_TRUE(IsNanDouble(std::nan("")));
  EXPECT_FALSE(IsNanDouble(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsFiniteDouble(-std::numeric_limits<double>::infinity()));
  // Denormals and negative zero are finite, so a test on the exponent must reject just its
  // all-ones value.
  EXPECT_TRUE(IsFiniteDouble(std::numeric_limits<double>::denorm_min()));
  EXPECT_TRUE(IsFiniteDouble(-0.0));
  // Every current x86-64 processor supports denormals-are-zero.
  EXPECT_TRUE(HasDenormalsAreZero());
}

}  // namespace
