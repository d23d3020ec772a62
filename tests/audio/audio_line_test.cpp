#include "audio/audio_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "support/sine_fit.h"

namespace {

K_AUD_PROPS P(int32_t ch, int32_t rate, int32_t bits) { return {ch, rate, bits, 0}; }

std::vector<int16_t> Tone16(int frames, int ch, double freq, double rate, double amp, int64_t first = 0) {
  std::vector<int16_t> v(size_t(frames) * ch);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < ch; ++c)
      v[size_t(i) * ch + c] =
          int16_t(std::lround(amp * 32767.0 * std::sin(2 * M_PI * freq * double(first + i) / rate)));
  return v;
}

int16_t Nearest16(double v) {
  const double r = std::nearbyint(v);
  return int16_t(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
}

std::vector<float> ReadFloat(KAudioBuffer2& line) {
  const int64_t n = line.GetSampleCount();
  std::vector<float> out(size_t(n) * line.Format().nChannels);
  EXPECT_EQ(line.ReadAudio(nullptr, out.data(), n, 0, 0, false), n);
  return out;
}

std::vector<double> Channel0(const std::vector<float>& v, int ch, size_t from, size_t count) {
  std::vector<double> x;
  for (size_t i = from; i < from + count && i * ch < v.size(); ++i) x.push_back(v[i * ch]);
  return x;
}

TEST(AudioLine, PutAdoptsAndConverts) {
  KAudioBuffer2 line;
  const K_AUD_PROPS s16 = P(2, 48000, 16);
  std::vector<int16_t> data(480, 0);
  data[0] = -32768;
  data[1] = 32767;
  EXPECT_EQ(line.PutAudio(&s16, data.data(), 960, false, false), 240);
  EXPECT_EQ(line.StoredWidth(), 2);

  KAudioBuffer2 fl;
  const K_AUD_PROPS f32 = P(2, 48000, -32);
  ASSERT_EQ(fl.SetFormat(&f32, 0), S_OK);
  EXPECT_EQ(fl.PutAudio(&s16, data.data(), 960, false, false), 240);
  const float* c0 = reinterpret_cast<const float*>(fl.ChannelData(0));
  const float* c1 = reinterpret_cast<const float*>(fl.ChannelData(1));
  EXPECT_EQ(c0[0], -1.0f);
  EXPECT_EQ(c1[0], 1.0f);
}

TEST(AudioLine, DepthPairsAgainstExactArithmetic) {
  // Each incoming depth into a 16-bit and a float line, values chosen across the range.
  const int32_t s16v[] = {-32768, -12345, -1, 0, 1, 255, 32767};
  for (int32_t x : s16v) {
    const int16_t in = int16_t(x);
    const K_AUD_PROPS f16 = P(1, 48000, 16), fl = P(1, 48000, -32);
    KAudioBuffer2 a;
    a.SetFormat(&fl, 0);
    a.PutAudio(&f16, &in, 2, false, false);
    EXPECT_EQ(reinterpret_cast<const float*>(a.ChannelData(0))[0], float((x + 0.5) / 32767.5)) << x;
    // Back out as 16-bit: the inverse.
    int16_t out = 0;
    const K_AUD_PROPS req = P(1, 48000, 16);
    EXPECT_EQ(a.ReadAudio(&req, &out, 1, 0, 0, false), 1);
    EXPECT_EQ(out, in) << x;
    // 16-bit line changed to 24-bit: x * 2^-15.
    KAudioBuffer2 b;
    b.PutAudio(&f16, &in, 2, false, false);
    const K_AUD_PROPS f24 = P(1, 48000, 24);
    EXPECT_EQ(b.ChangeFormat(&f24), 1);
    EXPECT_EQ(b.Format().nBitsPerSample, 24);
    EXPECT_EQ(reinterpret_cast<const float*>(b.ChannelData(0))[0], float(x * std::ldexp(1.0, -15))) << x;
    const K_AUD_PROPS f32i = P(1, 48000, 32);
    b.ChangeFormat(&f32i);
    EXPECT_EQ(b.Format().nBitsPerSample, 24);  // same stored width: nothing new recorded
  }
  // 24-bit in: (x + 0.5) / 8388607.5 into float (within one float step),
  // x / 256 to nearest into 16-bit.
  const int32_t s24v[] = {-8388608, -65536, -1, 0, 256, 8388607};
  for (int32_t x : s24v) {
    const uint8_t in[3] = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16)};
    const K_AUD_PROPS f24 = P(1, 48000, 24), fl = P(1, 48000, -32), f16 = P(1, 48000, 16);
    KAudioBuffer2 a, b;
    a.SetFormat(&fl, 0);
    a.PutAudio(&f24, in, 3, false, false);
    const float want = float((x + 0.5) / 8388607.5);
    EXPECT_NEAR(reinterpret_cast<const float*>(a.ChannelData(0))[0], want, std::fabs(want) * 1.2e-7) << x;
    b.SetFormat(&f16, 0);
    b.PutAudio(&f24, in, 3, false, false);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(b.ChannelData(0))[0], Nearest16(x / 256.0)) << x;
  }
  // 32-bit integer in: x * 2^-31 into float, x / 65536 to nearest into 16-bit.
  const int32_t s32v[] = {INT32_MIN, -65536 * 3, 0, 65536 * 100, INT32_MAX};
  for (int32_t x : s32v) {
    const K_AUD_PROPS f32 = P(1, 48000, 32), fl = P(1, 48000, -32), f16 = P(1, 48000, 16);
    KAudioBuffer2 a, b;
    a.SetFormat(&fl, 0);
    a.PutAudio(&f32, &x, 4, false, false);
    EXPECT_EQ(reinterpret_cast<const float*>(a.ChannelData(0))[0], float(x * std::ldexp(1.0, -31)));
    b.SetFormat(&f16, 0);
    b.PutAudio(&f32, &x, 4, false, false);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(b.ChannelData(0))[0], Nearest16(x / 65536.0)) << x;
  }
  // Float in, 16-bit line: x * 32768, nearest even, saturated.
  const struct {
    float x;
    int16_t y;
  } fcases[] = {{1.0f, 32767}, {-1.0f, -32768}, {0.5f, 16384}, {2.5f / 32768, 2}, {3.5f / 32768, 4}, {-2.0f, -32768}};
  for (const auto& c : fcases) {
    const K_AUD_PROPS fl = P(1, 48000, -32), f16 = P(1, 48000, 16);
    KAudioBuffer2 b;
    b.SetFormat(&f16, 0);
    b.PutAudio(&fl, &c.x, 4, false, false);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(b.ChannelData(0))[0], c.y) << c.x;
  }
}

TEST(AudioLine, ReadFormats) {
  const K_AUD_PROPS f16 = P(2, 48000, 16);
  KAudioBuffer2 line;
  const int16_t in[4] = {-32768, 32767, 1000, -1000};
  line.PutAudio(&f16, in, 8, false, false);
  // 24-bit: x * 256.
  uint8_t b24[12];
  const K_AUD_PROPS r24 = P(0, 0, 24);
  ASSERT_EQ(line.ReadAudio(&r24, b24, 2, 0, 0, false), 2);
  const int32_t v = int32_t(uint32_t(b24[3]) << 8 | uint32_t(b24[4]) << 16 | uint32_t(b24[5]) << 24) >> 8;
  EXPECT_EQ(v, 32767 * 256);
  // 32-bit: x * 65536; planar: channel by channel.
  int32_t b32[4];
  const K_AUD_PROPS r32 = P(0, 0, 32);
  ASSERT_EQ(line.ReadAudio(&r32, b32, 2, 0, 0, true), 2);
  EXPECT_EQ(b32[0], -32768 * 65536);
  EXPECT_EQ(b32[1], 1000 * 65536);
  EXPECT_EQ(b32[2], 32767 * 65536);
  // A short line zeroes the rest of the destination.
  std::vector<int16_t> big(2000, 0x5555);
  EXPECT_EQ(line.ReadAudio(nullptr, big.data(), 1000, 0, 0, false), 2);
  EXPECT_EQ(big[3], -1000);
  for (size_t i = 4; i < big.size(); ++i) ASSERT_EQ(big[i], 0) << i;
  // Another rate: -1, nothing written.
  const K_AUD_PROPS r44 = P(0, 44100, 16);
  EXPECT_EQ(line.ReadAudio(&r44, big.data(), 2, 0, 0, false), -1);
  EXPECT_EQ(line.GetReadSize(&r44, 2), 0);
  EXPECT_EQ(line.GetReadSize(&r24, -1), 12);
  void* p = nullptr;
  EXPECT_EQ(line.ReadAudioAlloc(&r32, &p, -1, 0, 0, false), 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<int32_t*>(p)[3], -1000 * 65536);
  // Reading four channels folds into two; reading one mixes to one.
  int16_t mono[2];
  const K_AUD_PROPS r1 = P(1, 0, 0);
  EXPECT_EQ(line.ReadAudio(&r1, mono, 2, 0, 2, false), 2);
  EXPECT_EQ(mono[0], -1);
}

TEST(AudioLine, ChannelFoldingAndSilence) {
  const K_AUD_PROPS f6 = P(6, 48000, 16), f2 = P(2, 48000, 16), f1 = P(1, 48000, 16);
  const int16_t six[6] = {1, 2, 4, 8, 16, 32};
  KAudioBuffer2 mix, plain;
  mix.SetFormat(&f2, 0);
  plain.SetFormat(&f2, 0);
  mix.PutAudio(&f6, six, 12, false, true);
  plain.PutAudio(&f6, six, 12, false, false);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(mix.ChannelData(0))[0], 1 + 4 + 8 + 16);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(mix.ChannelData(1))[0], 2 + 4 + 8 + 32);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(plain.ChannelData(0))[0], 1);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(plain.ChannelData(1))[0], 2);
  const int16_t mono[3] = {7, 7, 7};
  EXPECT_EQ(plain.PutAudio(&f1, mono, 6, false, false), 4);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(plain.ChannelData(0))[3], 7);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(plain.ChannelData(1))[3], 0);
}

TEST(AudioLine, RemoveFlushResetAndNoAudio) {
  const K_AUD_PROPS f = P(1, 48000, 16);
  KAudioBuffer2 line;
  std::vector<int16_t> d(60, 3);
  line.PutAudio(&f, d.data(), 120, false, false);
  EXPECT_EQ(line.RemoveSamples(100), 60);
  line.PutAudio(&f, d.data(), 120, false, false);
  EXPECT_EQ(line.RemoveSamples(-1), 60);
  EXPECT_EQ(line.GetSampleCount(), 0);
  line.PutAudio(&f, d.data(), 120, false, false);
  EXPECT_EQ(line.GetDuration(), 12500);
  EXPECT_DOUBLE_EQ(line.GetDurationSeconds(), 60.0 / 48000);
  line.FlushAndShrink();
  EXPECT_TRUE(line.HasChannels());
  EXPECT_EQ(line.HasData(), 0);
  line.Reset();
  EXPECT_FALSE(line.HasChannels());

  const K_AUD_PROPS none = P(-1, 0, 0);
  EXPECT_EQ(line.ChangeFormat(&none), S_OK);
  EXPECT_EQ(line.PutAudio(&f, d.data(), 120, false, false), HRESULT(0x80070032u));
  EXPECT_EQ(line.RemoveSamples(5), 0);
  EXPECT_EQ(line.ChangeFormat(nullptr), HRESULT(-1));
  EXPECT_EQ(line.ChangeFormat(&f), S_OK);
  EXPECT_EQ(line.PutAudio(&f, d.data(), 120, false, false), 60);
}

TEST(AudioLine, RefusesWhatItHasNoRuleFor) {
  KAudioBuffer2 line;
  const K_AUD_PROPS f = P(2, 48000, 16);
  std::vector<int16_t> d(20, 1);
  line.PutAudio(&f, d.data(), 40, false, false);
  const struct {
    K_AUD_PROPS f;
    int64_t bytes;
  } cases[] = {{P(2, 48000, 40), 10}, {P(2, 48000, -64), 32}, {P(129, 48000, 16), 258},
               {P(2, 48000, 16), -4}, {P(0, 48000, 16), 4},   {P(2, 0, 16), 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(line.PutAudio(&c.f, d.data(), c.bytes, false, false), E_INVALIDARG);
    EXPECT_EQ(line.GetSampleCount(), 10);
  }
  EXPECT_EQ(line.PutAudio(nullptr, d.data(), 4, false, false), E_INVALIDARG);
  const K_AUD_PROPS r40 = P(0, 0, 40);
  uint8_t out[20];
  EXPECT_EQ(line.ReadAudio(&r40, out, 2, 0, 0, false), E_INVALIDARG);
  // Past the block limit: E_OUTOFMEMORY, nothing appended.
  EXPECT_EQ(line.PutAudio(&f, nullptr, int64_t(1) << 40, false, false), E_OUTOFMEMORY);
  EXPECT_EQ(line.GetSampleCount(), 10);
  // Null data appends silence.
  EXPECT_EQ(line.PutAudio(&f, nullptr, 8, false, false), 12);
}

// A line of many channels at an extreme rate: a frame's worth of audio put
// into it would take more than the block limit in all planes together
// (33 planes of 343 MB each here), though each plane alone stays below it.
// Refused before anything is allocated, what the line holds kept.
TEST(AudioLine, PutsPastTheLimitOfAllPlanesTogetherAreRefused) {
  KAudioBuffer2 line;
  const K_AUD_PROPS wide = P(33, 2147483647, 20), in = P(2, 48000, 16);
  ASSERT_EQ(line.SetFormat(&wide, 0), S_OK);
  std::vector<int16_t> frame(1920 * 2, 100);
  EXPECT_EQ(line.PutAudio(&in, frame.data(), int64_t(frame.size()) * 2, false, true), E_OUTOFMEMORY);
  EXPECT_EQ(line.PutAudio(&in, nullptr, int64_t(frame.size()) * 2, false, true), E_OUTOFMEMORY);
  EXPECT_EQ(line.GetSampleCount(), 0);
  EXPECT_LT(line.HasData(), 1 << 20);
  // The same line takes what fits.
  EXPECT_GT(line.PutAudio(&in, frame.data(), 8, false, true), 0);
}

// Rate matching through the line.
TEST(AudioLine, EqualRatesAreBitExactWithoutDelay) {
  const K_AUD_PROPS f = P(2, 44100, 16);
  std::vector<int16_t> tone = Tone16(1000, 2, 997.0, 44100, 0.7);
  KAudioBuffer2 line;
  const K_AUD_PROPS same = P(2, 44100, 16);
  line.SetFormat(&same, 0);
  line.PutAudio(&f, tone.data(), int64_t(tone.size()) * 2, false, false);
  std::vector<int16_t> out(tone.size());
  ASSERT_EQ(line.ReadAudio(nullptr, out.data(), 1000, 0, 0, false), 1000);
  EXPECT_EQ(out, tone);
}

TEST(AudioLine, RandomPiecesEqualOnePiece) {
  const K_AUD_PROPS in = P(1, 44100, 16);
  const K_AUD_PROPS lineFmt = P(1, 48000, -32);
  std::vector<int16_t> tone = Tone16(44100, 1, 1000.0, 44100, 0.5);
  KAudioBuffer2 whole, pieces;
  whole.SetFormat(&lineFmt, 0);
  pieces.SetFormat(&lineFmt, 0);
  whole.PutAudio(&in, tone.data(), int64_t(tone.size()) * 2, false, false);
  std::mt19937 rng(7);
  size_t at = 0;
  while (at < tone.size()) {
    const size_t k = std::min(tone.size() - at, size_t(1 + rng() % 900));
    pieces.PutAudio(&in, tone.data() + at, int64_t(k) * 2, false, false);
    // An empty put between pieces leaves no seam.
    EXPECT_EQ(pieces.PutAudio(&in, tone.data(), 0, false, false), pieces.GetSampleCount());
    at += k;
  }
  // The last 32 input samples wait for more input either way.
  const int64_t expected = int64_t(std::llround((44100 - 32) * 48000.0 / 44100));
  EXPECT_NEAR(double(whole.GetSampleCount()), double(expected), 2.0);
  ASSERT_EQ(whole.GetSampleCount(), pieces.GetSampleCount());
  const float* a = reinterpret_cast<const float*>(whole.ChannelData(0));
  const float* b = reinterpret_cast<const float*>(pieces.ChannelData(0));
  for (int64_t i = 0; i < whole.GetSampleCount(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << i;
}

TEST(AudioLine, ToneThroughRateMatchingKeepsFrequencyAndLevel) {
  // 1 kHz, 16-bit, 44.1 kHz put in random pieces into a 48 kHz float line.
  const double amp = 0.5;
  const K_AUD_PROPS in = P(2, 44100, 16);
  const K_AUD_PROPS lineFmt = P(2, 48000, -32);
  std::vector<int16_t> tone = Tone16(2 * 44100, 2, 1000.0, 44100, amp);
  KAudioBuffer2 line;
  line.SetFormat(&lineFmt, 0);
  std::mt19937 rng(11);
  size_t at = 0;
  while (at < tone.size() / 2) {
    const size_t k = std::min(tone.size() / 2 - at, size_t(1 + rng() % 1500));
    line.PutAudio(&in, tone.data() + 2 * at, int64_t(k) * 4, false, false);
    at += k;
  }
  const std::vector<float> out = ReadFloat(line);
  const SineFit fit = FitSine(Channel0(out, 2, 48000 / 2, 48000), 48000);
  EXPECT_NEAR(fit.frequency, 1000.0, 0.5);
  // The 16-bit input itself is amp * 32767 / 32768 on the (x + 0.5) / 32767.5 scale.
  const double inputAmp = amp * 32767.0 / 32767.5;
  EXPECT_NEAR(ToDb(fit.amplitude / (0.98 * inputAmp)), 0.0, 0.05);
  EXPECT_LT(fit.residualDb, -60.0);
}

TEST(AudioLine, ChangeFormatConvertsRateAndChannels) {
  const K_AUD_PROPS f = P(1, 48000, 16);
  std::vector<int16_t> tone = Tone16(4800, 1, 1000.0, 48000, 0.5);
  KAudioBuffer2 line;
  line.PutAudio(&f, tone.data(), int64_t(tone.size()) * 2, false, false);
  const K_AUD_PROPS to = P(2, 44100, 0);
  const HRESULT n = line.ChangeFormat(&to);
  EXPECT_NEAR(double(n), (4800 - 32) * 44100.0 / 48000, 2.0);
  EXPECT_EQ(line.Format().nSamplesPerSec, 44100);
  EXPECT_EQ(line.Format().nChannels, 2);
  EXPECT_EQ(line.Format().nBitsPerSample, 16);
  const int16_t* c1 = reinterpret_cast<const int16_t*>(line.ChannelData(1));
  for (int i = 0; i < n; ++i) ASSERT_EQ(c1[i], 0);
  // A depth change that gives no channel count keeps the channels and the samples.
  const K_AUD_PROPS depthOnly = P(0, 0, -32);
  EXPECT_EQ(line.ChangeFormat(&depthOnly), n);
  EXPECT_EQ(line.ChannelCount(), 2);
  EXPECT_EQ(line.Format().nBitsPerSample, -32);
}

// A line holding samples is asked for a depth it cannot store (packed
// widths above 4 bytes): refused, the line as it was, and a later
// put of exactly the bytes its record names reads none beyond them (the
// put below reads from a block of exactly that size, so under ASan a read
// past it is caught).
TEST(AudioLine, ChangeFormatRefusesDepthsTheLineCannotStore) {
  const K_AUD_PROPS s16 = P(2, 48000, 16);
  std::vector<int16_t> first(2 * 240);
  for (size_t i = 0; i < first.size(); ++i) first[i] = int16_t(int(i) * 37 - 9000);
  const int32_t refused[] = {33, 40, 64, -64};
  for (const int32_t lineBits : {16, -32}) {
    for (const int32_t bits : refused) {
      SCOPED_TRACE(testing::Message() << "line " << lineBits << " bits, asked " << bits);
      KAudioBuffer2 line;
      const K_AUD_PROPS own = P(2, 48000, lineBits);
      ASSERT_EQ(line.SetFormat(&own, 0), S_OK);
      ASSERT_EQ(line.PutAudio(&s16, first.data(), int64_t(first.size()) * 2, false, true), 240);
      const std::vector<float> before = lineBits == 16 ? std::vector<float>{} : ReadFloat(line);
      for (const K_AUD_PROPS& to : {P(2, 48000, bits), P(64, 192000, bits), P(0, 0, bits)}) {
        EXPECT_EQ(line.ChangeFormat(&to), E_INVALIDARG);
        EXPECT_EQ(line.Format().nChannels, 2);
        EXPECT_EQ(line.Format().nSamplesPerSec, 48000);
        EXPECT_EQ(line.Format().nBitsPerSample, lineBits);
        EXPECT_EQ(line.GetSampleCount(), 240);
      }
      // 1,920 stereo samples, a frame of 40 ms, in a block of just their size.
      std::vector<int16_t> frame(2 * 1920);
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = int16_t(int(i % 4000) * 13 - 26000);
      EXPECT_EQ(line.PutAudio(&s16, frame.data(), int64_t(frame.size()) * 2, false, true), 240 + 1920);
      if (lineBits == 16) {
        std::vector<int16_t> all(2 * (240 + 1920));
        ASSERT_EQ(line.ReadAudio(nullptr, all.data(), 240 + 1920, 0, 0, false), 240 + 1920);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), all.begin() + first.size()));
      } else {
        const std::vector<float> all = ReadFloat(line);
        ASSERT_EQ(all.size(), size_t(2 * (240 + 1920)));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), all.begin()));
        // The 16-bit samples on the float scale: (x + 0.5) / 32767.5.
        for (size_t i = 0; i < frame.size(); ++i)
          ASSERT_FLOAT_EQ(all[before.size() + i], float((frame[i] + 0.5) / 32767.5)) << i;
      }
    }
  }
}

// Unsigned 8-bit sound against the formula, written out here: a byte b is
// x = (b - 128) / 128; x goes out as 128 + 128 x, rounded and clamped to
// 0..255. Every byte in, every 16-bit value out, floats across the range
// out, the round trip and the silence of a short read.
double FromByte(uint8_t b) { return (double(b) - 128.0) / 128.0; }
uint8_t ToByte(double x) {
  if (std::isnan(x)) return 128;
  const double y = std::round(128.0 + 128.0 * x);
  return uint8_t(y < 0 ? 0 : y > 255 ? 255 : y);
}

TEST(AudioLine, EightBitSamplesFollowTheFormula) {
  const K_AUD_PROPS u8 = P(1, 48000, 8), s16 = P(1, 48000, 16), fl = P(1, 48000, -32);
  std::vector<uint8_t> bytes(256);
  for (int b = 0; b < 256; ++b) bytes[size_t(b)] = uint8_t(b);
  for (const K_AUD_PROPS& own : {s16, fl}) {
    SCOPED_TRACE(own.nBitsPerSample);
    KAudioBuffer2 line;
    ASSERT_EQ(line.SetFormat(&own, 0), S_OK);
    ASSERT_EQ(line.PutAudio(&u8, bytes.data(), 256, false, false), 256);
    for (int b = 0; b < 256; ++b) {
      const double x = FromByte(uint8_t(b));
      if (own.nBitsPerSample == 16) {
        ASSERT_EQ(reinterpret_cast<const int16_t*>(line.ChannelData(0))[b], int16_t(x * 32768.0)) << b;
      } else {
        ASSERT_EQ(reinterpret_cast<const float*>(line.ChannelData(0))[b], float(x)) << b;
      }
    }
    // Read back as 8-bit (interleaved and planar): the bytes put, then
    // silence (128) for what the line does not hold.
    for (const bool planar : {false, true}) {
      std::vector<uint8_t> back(300, 0x11);
      EXPECT_EQ(line.ReadAudio(&u8, back.data(), 300, 0, 0, planar), 256);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
      EXPECT_TRUE(std::all_of(back.begin() + 256, back.end(), [](uint8_t v) { return v == 128; }));
    }
  }
  // Every 16-bit value out as 8-bit (x = v / 32768).
  std::vector<int16_t> all(65536);
  for (int v = -32768; v < 32768; ++v) all[size_t(v + 32768)] = int16_t(v);
  KAudioBuffer2 wide;
  ASSERT_EQ(wide.PutAudio(&s16, all.data(), int64_t(all.size()) * 2, false, false), 65536);
  for (const bool planar : {false, true}) {
    std::vector<uint8_t> out(all.size());
    ASSERT_EQ(wide.ReadAudio(&u8, out.data(), 65536, 0, 0, planar), 65536);
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(out[i], ToByte(all[i] / 32768.0)) << all[i];
  }
  // Floats out as 8-bit, halves and the clamps included.
  std::vector<float> floats = {-2.0f,        -1.0f,       -1.0f + 1e-7f, -0.5f,        -1.5f / 128,
                               -0.5f / 128,  -0.4f / 128, 0.0f,          -0.0f,        0.4f / 128,
                               0.5f / 128,   1.5f / 128,  0.5f,          126.5f / 128, 127.4f / 128,
                               127.5f / 128, 1.0f,        3.0f,          std::nanf("")};
  for (int i = 0; i <= 2000; ++i) floats.push_back(float(i - 1000) / 997.0f);
  KAudioBuffer2 fline;
  ASSERT_EQ(fline.PutAudio(&fl, floats.data(), int64_t(floats.size()) * 4, false, false), int64_t(floats.size()));
  for (const bool planar : {false, true}) {
    std::vector<uint8_t> out(floats.size());
    ASSERT_EQ(fline.ReadAudio(&u8, out.data(), int64_t(out.size()), 0, 0, planar), int32_t(out.size()));
    for (size_t i = 0; i < floats.size(); ++i) ASSERT_EQ(out[i], ToByte(floats[i])) << floats[i];
  }
}

// A line that adopts 8-bit sound reads it back as it came, takes other
// depths into it, folds channels and changes rate on its 16-bit planes:
// each against the same road fed the formula's 16-bit values.
TEST(AudioLine, EightBitLinesConvertLikeTheirSixteenBitValues) {
  std::mt19937 rng(84);
  std::vector<uint8_t> u(6 * 2000);
  for (uint8_t& b : u) b = uint8_t(rng());
  std::vector<int16_t> as16(u.size());
  for (size_t i = 0; i < u.size(); ++i) as16[i] = int16_t(FromByte(u[i]) * 32768.0);
  struct Case {
    int32_t ch, rate, lineCh, lineRate;
  } const cases[] = {{2, 48000, 2, 48000}, {6, 48000, 2, 48000}, {1, 8000, 2, 48000},
                     {2, 44100, 2, 48000}, {2, 48000, 1, 8000},  {6, 32000, 2, 96000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ch << "ch " << c.rate << " into " << c.lineCh << "ch " << c.lineRate);
    const K_AUD_PROPS in8 = P(c.ch, c.rate, 8), in16 = P(c.ch, c.rate, 16);
    const K_AUD_PROPS own8 = P(c.lineCh, c.lineRate, 8), own16 = P(c.lineCh, c.lineRate, 16);
    KAudioBuffer2 eight, sixteen;
    ASSERT_EQ(eight.SetFormat(&own8, 0), S_OK);
    ASSERT_EQ(sixteen.SetFormat(&own16, 0), S_OK);
    const int64_t frames = int64_t(u.size()) / c.ch;
    for (int64_t at = 0; at < frames; at += 700) {
      const int64_t k = std::min<int64_t>(700, frames - at);
      const HRESULT a = eight.PutAudio(&in8, &u[size_t(at * c.ch)], k * c.ch, false, true);
      const HRESULT b = sixteen.PutAudio(&in16, &as16[size_t(at * c.ch)], k * c.ch * 2, false, true);
      ASSERT_EQ(a, b);
    }
    ASSERT_GT(eight.GetSampleCount(), 0);
    const int64_t n = eight.GetSampleCount();
    std::vector<uint8_t> got(size_t(n) * c.lineCh);
    std::vector<int16_t> ref(size_t(n) * c.lineCh);
    ASSERT_EQ(eight.ReadAudio(nullptr, got.data(), n, 0, 0, false), n);
    ASSERT_EQ(sixteen.ReadAudio(nullptr, ref.data(), n, 0, 0, false), n);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], ToByte(ref[i] / 32768.0)) << i;
    if (c.ch == c.lineCh && c.rate == c.lineRate) {
      EXPECT_TRUE(std::equal(got.begin(), got.end(), u.begin()));
    }
  }
  // A 16-bit line asked for 8-bit keeps its samples and depth (one stored
  // width); an 8-bit line asked for float converts them exactly.
  KAudioBuffer2 line;
  const K_AUD_PROPS s16 = P(2, 48000, 16), u8 = P(2, 48000, 8), fl = P(2, 48000, -32);
  ASSERT_EQ(line.PutAudio(&s16, as16.data(), 400, false, false), 100);
  EXPECT_EQ(line.ChangeFormat(&u8), 100);
  EXPECT_EQ(line.Format().nBitsPerSample, 16);
  EXPECT_EQ(line.PutAudio(&u8, u.data(), 200, false, false), 200);
  std::vector<int16_t> held(400);
  ASSERT_EQ(line.ReadAudio(nullptr, held.data(), 200, 0, 0, false), 200);
  EXPECT_TRUE(std::equal(held.begin(), held.begin() + 200, as16.begin()));
  EXPECT_TRUE(std::equal(held.begin() + 200, held.end(), as16.begin()));
  KAudioBuffer2 e;
  ASSERT_EQ(e.PutAudio(&u8, u.data(), 200, false, false), 100);
  EXPECT_EQ(e.ChangeFormat(&fl), 100);
  EXPECT_EQ(e.Format().nBitsPerSample, -32);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(reinterpret_cast<const float*>(e.ChannelData(1))[i], float(FromByte(u[size_t(2 * i + 1)]))) << i;
}

}  // namespace
// A filter that cannot be made (48,000 to 1 per second) passes a put's
// samples unconverted, so a 1-per-second line gains a frame's 1,602 samples
// per put: many minutes of its own sound. A later change back to 48,000 must
// convert no more than the longest sound a frame may carry, not 77 million
// samples a channel. The silence a caller pre-fills is bounded the same way,
// and the newest samples are the ones kept.
TEST(AudioLine, HeldSoundIsBoundedAtItsOwnRate) {
  const K_AUD_PROPS s16 = P(2, 48000, 16);
  const int64_t kLimit = KAudioBuffer2::kMaxHeldSeconds;
  std::vector<int16_t> frame(2 * 1602);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = int16_t(int(i) * 7 + 1);
  for (const int32_t bits : {16, 24}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    KAudioBuffer2 line;
    const K_AUD_PROPS slow = P(33, 1, bits);
    ASSERT_EQ(line.ChangeFormat(&slow), S_OK);
    for (int put = 0; put < 3; ++put) {
      const HRESULT held = line.PutAudio(&s16, frame.data(), int64_t(frame.size()) * 2, false, true);
      EXPECT_EQ(held, kLimit) << "put " << put;
    }
    EXPECT_EQ(line.GetSampleCount(), kLimit);
    const HRESULT back = line.ChangeFormat(&s16);
    EXPECT_GT(back, 0);
    EXPECT_LE(back, kLimit * 48000 + 1024);
    EXPECT_EQ(line.Format().nSamplesPerSec, 48000);
  }
  // Silence of 400 s put into a 48,000 line, then a marked frame: 110 s
  // remain and end with the frame, sample for sample.
  KAudioBuffer2 line;
  ASSERT_EQ(line.PutAudio(&s16, frame.data(), 4, false, true), 1);
  const HRESULT filled = line.PutAudio(&s16, nullptr, AudioBytesFromSamples(&s16, 400 * 48000), false, true);
  EXPECT_EQ(filled, kLimit * 48000);
  EXPECT_EQ(line.PutAudio(&s16, frame.data(), int64_t(frame.size()) * 2, false, true), kLimit * 48000);
  std::vector<int16_t> all(size_t(2 * kLimit * 48000));
  ASSERT_EQ(line.ReadAudio(nullptr, all.data(), kLimit * 48000, 0, 0, false), kLimit * 48000);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), all.end() - ptrdiff_t(frame.size())));
  EXPECT_TRUE(std::all_of(all.begin(), all.end() - ptrdiff_t(frame.size()), [](int16_t v) { return v == 0; }));
  // A line given more than the limit by SetFormat is cut to it before a
  // rate change converts it.
  KAudioBuffer2 given;
  const K_AUD_PROPS one = P(2, 1, 16);
  ASSERT_EQ(given.SetFormat(&one, 1602), S_OK);
  const HRESULT changed = given.ChangeFormat(&s16);
  EXPECT_GT(changed, 0);
  EXPECT_LE(changed, kLimit * 48000 + 1024);
}
