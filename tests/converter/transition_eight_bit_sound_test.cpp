// A fade whose first sound is unsigned 8-bit (centred on 128) at another
// rate than the second's: that sound, brought to the second's rate, is
// cross-faded in along the gain ramp like sound of any other depth. The
// levels expected are worked out here from the formula x = (b - 128) / 128.
#include <cmath>

#include "transition_test_support.h"

namespace {

struct TransitionEightBitSound : TransitionTestBase {};

// Both channels at one level each: 8-bit bytes, or 16-bit values.
std::vector<uint8_t> Levels8(int32_t frames, uint8_t left, uint8_t right) {
  std::vector<uint8_t> v(static_cast<size_t>(frames) * 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = i % 2 ? right : left;
  return v;
}
std::vector<int16_t> Levels16(int32_t frames, int16_t left, int16_t right) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = i % 2 ? right : left;
  return v;
}

TEST_F(TransitionEightBitSound, EightBitFirstSoundOfAnotherRateIsCrossFaded) {
  struct Case {
    int32_t first, second, secondBits;
  } const cases[] = {{44100, 48000, 16}, {32000, 96000, 16}, {48000, 44100, 16}, {8000, 48000, 8}};
  constexpr double kStep = 0.15, kPosition = 0.3;
  constexpr int32_t kEdge = 64;
  const uint8_t first[2] = {0xC0, 0x30};  // x = 0.5 and -0.625
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " into " << c.second << " of " << c.secondBits << " bits");
    const int32_t n1 = c.first / 25, n2 = c.second / 25;
    const std::vector<uint8_t> s1 = Levels8(n1, first[0], first[1]);
    // The second sound on the full scale: x = 0.25 and -0.125.
    const double second[2] = {0.25, -0.125};
    const std::vector<int16_t> s2 = Levels16(n2, 8192, -4096);
    const std::vector<uint8_t> s2of8 = Levels8(n2, 160, 112);
    TransitionConverter conv;
    ComPtr<IZTFrame> a = Make(VideoOf(eZTCC_RGB32, 4, 2), nullptr, AudioOf(2, 8, c.first), n1, s1.data());
    ComPtr<IZTFrame> b =
        Make(VideoOf(eZTCC_RGB32, 4, 2), nullptr, AudioOf(2, c.secondBits, c.second), n2,
             c.secondBits == 8 ? static_cast<const void*>(s2of8.data()) : static_cast<const void*>(s2.data()));
    ComPtr<IZTFrame> made;
    ASSERT_EQ(conv.Make(u"eight", a.Get(), b.Get(), kPosition, made.Put(), u"fade", u"step=0.15"), S_OK);
    int32_t samples = 0;
    const K_AUD_PROPS out = PropsOf(made.Get(), &samples).audProps;
    EXPECT_EQ(out.nSamplesPerSec, c.second);
    EXPECT_EQ(out.nBitsPerSample, c.secondBits);
    ASSERT_EQ(samples, n2);
    ZT_FRAME_INFO info{};
    made->ZTAllGet(&info);
    ASSERT_EQ(info.cbAudio, n2 * 2 * (c.secondBits / 8));
    double worst = 0;
    for (int32_t i = kEdge; i < n2 - kEdge; ++i) {
      const double w = std::max(0.0, (1.0 - kPosition) - kStep * i / n2);
      for (int ch = 0; ch < 2; ++ch) {
        const double expected = second[ch] * (1.0 - w) + (first[ch] - 128.0) / 128.0 * w;
        const size_t at = static_cast<size_t>(i) * 2 + ch;
        const double got = c.secondBits == 8 ? (reinterpret_cast<const uint8_t*>(info.lpAudio)[at] - 128.0) / 128.0
                                             : reinterpret_cast<const int16_t*>(info.lpAudio)[at] / 32768.0;
        worst = std::max(worst, std::fabs(got - expected));
      }
    }
    EXPECT_LE(worst, 0.02);
    // Position 0: the first frame's own sound, as it came.
    ComPtr<IZTFrame> start;
    ASSERT_EQ(conv.Make(u"ends", a.Get(), b.Get(), 0.0, start.Put(), u"fade"), S_OK);
    ZT_FRAME_INFO own{};
    start->ZTAllGet(&own);
    ASSERT_EQ(own.cbAudio, static_cast<int32_t>(s1.size()));
    const auto* p = reinterpret_cast<const uint8_t*>(own.lpAudio);
    EXPECT_EQ(std::vector<uint8_t>(p, p + own.cbAudio), s1);
  }
}

}  // namespace
