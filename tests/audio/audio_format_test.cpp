/*
 * Checks the arithmetic on K_AUD_PROPS audio descriptions: validity, conversion between time,
 * samples and bytes, sample widths, merging a request with a line's format, and translation to and
 * from Windows wave records. Each test builds its descriptions by value and shares no state with
 * the others, so order does not matter. Throughout, a negative bit depth means float samples and a
 * channel count of -1 a description without audio.
 */
#include "audio/audio_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The initialiser is positional, so the arguments must stay in the struct's field order.
K_AUD_PROPS P(int32_t ch, int32_t rate, int32_t bits, int32_t split = 0) { return {ch, rate, bits, split}; }

TEST(AudioFormat, ValidityAndComparison) {
  const K_AUD_PROPS none = P(-1, 0, 0), noneWithRate = P(-1, 48000, 0), full = P(2, 48000, 16);
  // The second argument asks for a complete format: -1 channels with a rate passes only when it is
  // false.
  EXPECT_FALSE(IsAudioPropsValid(nullptr, false));
  EXPECT_FALSE(IsAudioPropsValid(&none, true));
  EXPECT_FALSE(IsAudioPropsValid(&none, false));
  EXPECT_TRUE(IsAudioPropsValid(&noneWithRate, false));
  EXPECT_FALSE(IsAudioPropsValid(&noneWithRate, true));
  EXPECT_TRUE(IsAudioPropsValid(&full, true));
  // A rate alone is not enough to convert: one second at 48000 gives 0 here, not 48000.
  EXPECT_EQ(AudioSamplesFromTime(&noneWithRate, 10000000), 0);
  EXPECT_EQ(AudioBytesFromSamples(&noneWithRate, 10), 0);
  EXPECT_EQ(AudioTimeFromSamples(&noneWithRate, 10), 0);

  // Differs from full only in the split field, which the comparison ignores.
  const K_AUD_PROPS split = P(2, 48000, 16, 5);
  EXPECT_TRUE(CompareAudioProps(&full, &split));
  EXPECT_TRUE(CompareAudioProps(nullptr, nullptr));
  EXPECT_FALSE(CompareAudioProps(&full, nullptr));
  const K_AUD_PROPS other = P(2, 44100, 16);
  EXPECT_FALSE(CompareAudioProps(&full, &other));
}

TEST(AudioFormat, SizesRoundSymmetrically) {
  const K_AUD_PROPS f48 = P(2, 48000, 16), f44 = P(1, 44100, 16), s24 = P(2, 48000, 24);
  // Times are in 100 ns units and round to nearest, the same way on both sides of zero: 104 *
  // 48000 / 10000000 = 0.499 gives 0, 105 gives 0.504 and so 1.
  const struct {
    int64_t t, samples;
  } cases[] = {{10000000, 48000}, {1, 0}, {-104, 0}, {-105, -1}, {104, 0}, {105, 1}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(AudioSamplesFromTime(&f48, c.t), c.samples) << c.t;
  // 10000000 / 44100 = 226.76, rounded up.
  EXPECT_EQ(AudioTimeFromSamples(&f44, 1), 227);
  // Byte counts use the packed width: 10 samples * 2 channels * 3 bytes.
  EXPECT_EQ(AudioBytesFromSamples(&s24, 10), 60);
  EXPECT_EQ(AudioBytesFromTime(&f48, 10000000), 192000);
  // Saturation instead of a wrapped product.
  EXPECT_EQ(AudioBytesFromSamples(&f48, INT64_MAX / 2), INT64_MAX);
  EXPECT_EQ(SaturateToInt64(1e300), INT64_MAX);
  EXPECT_EQ(SaturateToInt64(-1e300), INT64_MIN);
  EXPECT_EQ(SaturateToInt64(std::nan("")), 0);
}

TEST(AudioFormat, Widths) {
  // Packed width rounds bits up to whole bytes; stored width differs only for 3-byte samples,
  // which take 4.
  const struct {
    int32_t bits, packed, stored;
  } cases[] = {{16, 2, 2}, {24, 3, 4}, {20, 3, 4}, {32, 4, 4}, {-32, 4, 4}, {8, 1, 1}, {-64, 8, 8}, {0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(StorageBytesPerSample(c.bits, false), c.packed) << c.bits;
    EXPECT_EQ(StorageBytesPerSample(c.bits, true), c.stored) << c.bits;
  }
}

TEST(AudioFormat, ResolveOutput) {
  const K_AUD_PROPS line = P(2, 48000, 16);
  // Zero channels and rate are filled from the line, while the split value is the request's own.
  const K_AUD_PROPS floatReq = P(0, 0, -32, 7);
  K_AUD_PROPS r = ResolveOutputAudioProps(&floatReq, &line);
  EXPECT_EQ(r.nBitsPerSample, 16);
  EXPECT_EQ(r.nChannels, 2);
  EXPECT_EQ(r.nSamplesPerSec, 48000);
  EXPECT_EQ(r.nTrackSplitBits, 7);
  r = ResolveOutputAudioProps(nullptr, &line);
  EXPECT_TRUE(CompareAudioProps(&r, &line));
  r = ResolveOutputAudioProps(nullptr, nullptr);
  EXPECT_EQ(r.nChannels, 0);
  // A request for no audio keeps its -1, and its zero rate is not filled from the line.
  const K_AUD_PROPS negative = P(-1, 0, 0);
  r = ResolveOutputAudioProps(&negative, &line);
  EXPECT_EQ(r.nChannels, -1);
  EXPECT_EQ(r.nSamplesPerSec, 0);
}

TEST(AudioFormat, WaveRecords) {
  const K_AUD_PROPS f = P(2, 48000, -32);
  const WAVEFORMATEX w = WaveFormatFromAudioProps(&f);
  EXPECT_EQ(w.wFormatTag, 1);
  EXPECT_EQ(w.wBitsPerSample, 32);
  EXPECT_EQ(w.nBlockAlign, 8);
  EXPECT_EQ(w.nAvgBytesPerSec, 384000u);
  EXPECT_EQ(w.cbSize, 0);
  // An all-ones mask asks for a default, 3 for stereo; the explicit 0x3F0 below passes through
  // unchanged.
  const WAVEFORMATEXTENSIBLE x = WaveFormatExtensibleFromAudioProps(&f, 0xFFFFFFFFu);
  EXPECT_EQ(x.Format.wFormatTag, 0xFFFE);
  EXPECT_EQ(x.Format.cbSize, 22);
  EXPECT_EQ(x.Samples.wValidBitsPerSample, 32);
  EXPECT_EQ(x.dwChannelMask, 3u);
  EXPECT_EQ(x.SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);

  // 20 valid bits travel in a 24-bit container, so a block is 6 * 3 = 18 bytes.
  const K_AUD_PROPS b20 = P(6, 96000, 20);
  const WAVEFORMATEXTENSIBLE y = WaveFormatExtensibleFromAudioProps(&b20, 0x3F0);
  EXPECT_EQ(y.Format.wBitsPerSample, 24);
  EXPECT_EQ(y.Samples.wValidBitsPerSample, 20);
  EXPECT_EQ(y.Format.nBlockAlign, 18);
  EXPECT_EQ(y.dwChannelMask, 0x3F0u);
  EXPECT_EQ(y.SubFormat, KSDATAFORMAT_SUBTYPE_PCM);

  // An unusable description yields a zero tag and drops even the mask passed in.
  const K_AUD_PROPS bad = P(-1, 48000, 16);
  const WAVEFORMATEXTENSIBLE z = WaveFormatExtensibleFromAudioProps(&bad, 3);
  EXPECT_EQ(z.Format.wFormatTag, 0);
  EXPECT_EQ(z.dwChannelMask, 0u);
}

TEST(AudioFormat, PropsFromWaveRecords) {
  const K_AUD_PROPS f = P(2, 48000, -32);
  WAVEFORMATEXTENSIBLE x = WaveFormatExtensibleFromAudioProps(&f, 3);
  // The header holds an unsigned 32, so the sign of -32 has to come from the SubFormat behind it.
  K_AUD_PROPS r = AudioPropsFromWaveFormat(&x.Format);
  EXPECT_EQ(r.nChannels, 2);
  EXPECT_EQ(r.nSamplesPerSec, 48000);
  EXPECT_EQ(r.nBitsPerSample, -32);
  EXPECT_EQ(r.nTrackSplitBits, 0);

  const K_AUD_PROPS pcm = P(2, 44100, 16);
  WAVEFORMATEX w = WaveFormatFromAudioProps(&pcm);
  EXPECT_EQ(AudioPropsFromWaveFormat(&w).nBitsPerSample, 16);
  // A plain record tagged IEEE float reads as float too.
  w.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  w.wBitsPerSample = 32;
  EXPECT_EQ(AudioPropsFromWaveFormat(&w).nBitsPerSample, -32);
  EXPECT_EQ(AudioPropsFromWaveFormat(nullptr).nChannels, 0);
}

}  // namespace
