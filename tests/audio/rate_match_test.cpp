#include "audio/rate_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/audio_line.h"

namespace {

void FillPlane(KChannelsBuffer& b, int ch, const std::vector<int16_t>& v) {
  ASSERT_EQ(b.AllocChannels(int64_t(v.size()) * 2, ch, false), S_OK);
  for (int c = 0; c < ch; ++c) std::memcpy(b.GetChannelData(c, 0), v.data(), v.size() * 2);
}

std::vector<int16_t> Ramp(int n) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = int16_t(std::lround(10000 * std::sin(i * 0.05)));
  return v;
}

TEST(RateMatch, PrepareKeepsOrResetsTheState) {
  RateStateS16 s;
  EXPECT_EQ(ResamplerS16Prepare(s, 48000, 44100, 32), S_OK);
  EXPECT_NE(s.handle, nullptr);
  EXPECT_EQ(s.held, 32);
  EXPECT_EQ(s.position, 32.0);
  EXPECT_EQ(ResamplerS16Prepare(s, 48000, 44100, 32), S_FALSE);
  s.position = 40.5;
  EXPECT_EQ(ResamplerS16Prepare(s, 48000, 32000, 32), S_OK);
  EXPECT_EQ(s.position, 32.0);
  EXPECT_EQ(ResamplerS16Prepare(s, 48000, 48000, 32), S_OK);
  EXPECT_EQ(s.handle, nullptr);
  // A ratio the filter design refuses: E_FAIL, the state stays reset.
  EXPECT_EQ(ResamplerS16Prepare(s, 40000000, 1000, 32), E_FAIL);
  EXPECT_EQ(s.inRate, 0);
}

TEST(RateMatch, FirstCallHoldsBackTheContext) {
  KChannelsBuffer src, dst;
  FillPlane(src, 1, Ramp(4800));
  RateStatesS16 states;
  ASSERT_EQ(ResampleChannelsS16(states, 48000, src, 44100, dst, 0), S_OK);
  const double expected = (4800 - 32) * 44100.0 / 48000;
  EXPECT_NEAR(double(dst.GetChannelBytes() / 2), expected, 2.0);
  // A drain emits what the right-hand context held back.
  KChannelsBuffer none, tail;
  none.SetChannelCount(1);
  ASSERT_EQ(ResampleChannelsS16(states, 48000, none, 44100, tail, 0), S_OK);
  EXPECT_NEAR(double(tail.GetChannelBytes() / 2), 32 * 44100.0 / 48000, 2.0);
}

TEST(RateMatch, ChannelCountsDecideWhatIsConverted) {
  KChannelsBuffer src, dst;
  FillPlane(src, 3, Ramp(2000));
  dst.SetChannelCount(2);
  RateStatesF32 unusedF;
  RateStatesS16 states;
  ASSERT_EQ(ResampleChannelsS16(states, 48000, src, 32000, dst, 0), S_OK);
  EXPECT_EQ(states.size(), 2u);
  EXPECT_EQ(dst.GetChannelCount(), 2);
  KChannelsBuffer wide;
  wide.SetChannelCount(4);
  KChannelsBuffer one;
  FillPlane(one, 1, Ramp(2000));
  RateStatesS16 st2;
  ASSERT_EQ(ResampleChannelsS16(st2, 48000, one, 32000, wide, 0), S_OK);
  const int64_t n = wide.GetChannelBytes() / 2;
  ASSERT_GT(n, 0);
  for (int c = 1; c < 4; ++c)
    for (int64_t i = 0; i < n; ++i) ASSERT_EQ(reinterpret_cast<int16_t*>(wide.GetChannelData(c, 0))[i], 0);
}

// Channels prepared for the same rates read one designed filter; each keeps
// its own window and position, and gives what a channel alone gives.
TEST(RateMatch, ChannelsShareOneFilterAndKeepTheirOwnState) {
  KChannelsBuffer src, dst;
  ASSERT_EQ(src.AllocChannels(3000 * 2, 3, false), S_OK);
  const std::vector<int16_t> ramp = Ramp(3000);
  for (int c = 0; c < 3; ++c) {
    auto* p = reinterpret_cast<int16_t*>(src.GetChannelData(c, 0));
    for (int i = 0; i < 3000; ++i) p[i] = int16_t(ramp[size_t(i)] / (c + 1));
  }
  RateStatesS16 states;
  ASSERT_EQ(ResampleChannelsS16(states, 44100, src, 48000, dst, 0), S_OK);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_NE(states[0]->handle, nullptr);
  EXPECT_EQ(states[1]->handle, states[0]->handle);
  EXPECT_EQ(states[2]->handle, states[0]->handle);
  const int64_t n = dst.GetChannelBytes() / 2;
  for (int c = 0; c < 3; ++c) {
    KChannelsBuffer one, alone;
    ASSERT_EQ(one.AllocChannels(3000 * 2, 1, false), S_OK);
    std::memcpy(one.GetChannelData(0, 0), src.GetChannelData(c, 0), 3000 * 2);
    RateStatesS16 own;
    ASSERT_EQ(ResampleChannelsS16(own, 44100, one, 48000, alone, 0), S_OK);
    ASSERT_EQ(alone.GetChannelBytes() / 2, n);
    EXPECT_EQ(std::memcmp(alone.GetChannelData(0, 0), dst.GetChannelData(c, 0), size_t(n) * 2), 0) << c;
  }
  // A channel moved to other rates designs its own filter; the others keep theirs.
  const ResamplerState* shared = states[0]->handle;
  EXPECT_EQ(ResamplerS16Prepare(*states[1], 48000, 32000, kRateHistory), S_OK);
  EXPECT_NE(states[1]->handle, shared);
  EXPECT_EQ(states[2]->handle, shared);
  // The filter lives while a channel reads it (the sanitizers see a freed one).
  states[0].reset();
  std::vector<int16_t> out(4096);
  int32_t count = 0;
  EXPECT_EQ(ResampleChannelS16(*states[2], 44100, ramp.data(), 1000, 48000, out.data(), 4096, &count, kRateHistory),
            S_OK);
  EXPECT_GT(count, 1000);
}

TEST(RateMatch, OutputIsSizedForEveryRun) {
  // 8 to 192 kHz: the drain writes far more than the n * out / in + 512
  // estimate; the planes are sized by what the run can write.
  KChannelsBuffer src, dst, none, tail;
  FillPlane(src, 1, Ramp(100));
  RateStatesF32 states;
  KChannelsBuffer fsrc;
  src.ConvertS16ToFloat(fsrc, 0, 0, 0);
  ASSERT_EQ(ResampleChannelsF32(states, 8000, fsrc, 192000, dst, 0), S_OK);
  none.SetChannelCount(1);
  ASSERT_EQ(ResampleChannelsF32(states, 8000, none, 192000, tail, 0), S_OK);
  EXPECT_GT(tail.GetChannelBytes() / 4, 512);
  // A filter that cannot be made passes the samples unconverted, into
  // planes sized for them (downsampling far below the estimate).
  KChannelsBuffer big, out;
  FillPlane(big, 1, Ramp(20000));
  RateStatesS16 st;
  ASSERT_EQ(ResampleChannelsS16(st, 40000000, big, 1000, out, 0), S_OK);
  EXPECT_EQ(out.GetChannelBytes(), 40000);
  EXPECT_EQ(std::memcmp(out.GetChannelData(0, 0), big.GetChannelData(0, 0), 40000), 0);
}

TEST(RateMatch, AnHourOfPiecesKeepsCountAndPhase) {
  // An hour of 44.1 kHz mono in random pieces into a 48 kHz line.
  const K_AUD_PROPS in = {1, 44100, -32, 0};
  const K_AUD_PROPS lineFmt = {1, 48000, -32, 0};
  KAudioBuffer2 line;
  line.SetFormat(&lineFmt, 0);
  const int64_t total = int64_t(44100) * 3600;
  const double freq = 441.0;  // an exact number of input samples per period
  uint32_t seed = 1;
  int64_t at = 0, produced = 0;
  std::vector<float> piece;
  std::vector<float> lastSecond;
  while (at < total) {
    seed = seed * 1664525u + 1013904223u;
    const int64_t k = std::min<int64_t>(total - at, 200 + (seed >> 8) % 4000);
    piece.resize(size_t(k));
    for (int64_t i = 0; i < k; ++i) piece[size_t(i)] = float(0.5 * std::sin(2 * M_PI * freq * double(at + i) / 44100));
    line.PutAudio(&in, piece.data(), k * 4, false, false);
    at += k;
    const int64_t n = line.GetSampleCount();
    if (total - at < 2 * 44100) {
      const float* p = reinterpret_cast<const float*>(line.ChannelData(0));
      lastSecond.insert(lastSecond.end(), p, p + n);
    }
    produced += n;
    line.RemoveSamples(-1);
  }
  const double expected = double(total - 32) * 48000.0 / 44100.0;
  EXPECT_NEAR(double(produced), expected, 2.0);
  // Output sample j stands at input time j * 44100 / 48000; the last second
  // follows the analytic tone (with the 0.98 gain) in phase.
  ASSERT_GE(lastSecond.size(), 48000u);
  double worst = 0;
  const int64_t firstIndex = produced - int64_t(lastSecond.size());
  for (size_t i = lastSecond.size() - 48000; i < lastSecond.size(); ++i) {
    const double t = double(firstIndex + int64_t(i)) * 44100.0 / 48000.0;
    const double ref = 0.98 * 0.5 * std::sin(2 * M_PI * freq * t / 44100);
    worst = std::max(worst, std::fabs(lastSecond[i] - ref));
  }
  EXPECT_LT(worst, 0.5 * 0.98 * 0.001);
}

}  // namespace
