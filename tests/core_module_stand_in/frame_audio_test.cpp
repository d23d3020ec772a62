// Audio of frames against a double-precision model of each operation, in
// every sample depth.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "frame_test_support.h"

namespace {

using FrameAudio = FrameTestBase;

// 8-bit samples are unsigned, silence at 128.
constexpr int32_t kDepths[] = {8, 16, 24, 32, -32};
constexpr int kChannels = 3;
constexpr int kSamples = 50;

// Bytes per sample. Both 32-bit integer and float, which the tests name -32, fall through to 4.
int Width(int32_t bits) { return bits == 8 ? 1 : bits == 24 ? 3 : bits == 16 ? 2 : 4; }
// The magnitude of full scale in the units Decode returns: integer codes for the integer depths,
// plain values around 1.0 for float. Dividing by one depth's scale and multiplying by another's
// converts between depths, so 16384 at 16 bits becomes 0.5 in float and 64 at 8 bits.
double Scale(int32_t bits) {
  return bits == 8 ? 128.0 : bits == 16 ? 32768.0 : bits == 24 ? 8388608.0 : bits == 32 ? 2147483648.0 : 1.0;
}
// One byte is enough to describe silence, because a zero sample is all zero bytes in the signed
// and float formats; 8-bit alone has its midpoint at 128.
uint8_t Silence(int32_t bits) { return bits == 8 ? 128 : 0; }

// Gives a sample as a signed double around zero, not normalised: 8-bit 128 gives 0, 16-bit stays
// within -32768 to 32767.
double Decode(const uint8_t* p, int32_t bits) {
  if (bits == -32) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  if (bits == 8) return p[0] - 128.0;
  int64_t v = 0;
  const int w = Width(bits);
  for (int i = 0; i < w; ++i) v |= int64_t{p[i]} << (8 * i);
  // Sign extension by hand, which also serves the 3-byte width: FF FF FF assembles to 16777215,
  // bit 23 is set, and subtracting 16777216 leaves -1.
  if (v & (int64_t{1} << (8 * w - 1))) v -= int64_t{1} << (8 * w);
  return static_cast<double>(v);
}

// The inverse of Decode, and the model's rule for rounding and saturation. Float is stored
// unclipped; integers are rounded and then clamped.
void Encode(uint8_t* p, int32_t bits, double v) {
  if (bits == -32) {
    const float f = static_cast<float>(v);
    std::memcpy(p, &f, 4);
    return;
  }
  const double r = std::round(v);  // half away from zero
  // Clamping comes before the cast, since converting an out-of-range double to an integer is
  // undefined. The top is one below full scale: at 16 bits 40000 becomes 32767, while -40000
  // becomes -32768.
  const int64_t i = static_cast<int64_t>(std::fmin(std::fmax(r, -Scale(bits)), Scale(bits) - 1));
  if (bits == 8) {
    p[0] = static_cast<uint8_t>(i + 128);
    return;
  }
  // Little-endian, low byte first. The unsigned cast keeps the two's complement bits of a negative
  // value, so -2 at 16 bits is written as FE FF.
  for (int k = 0; k < Width(bits); ++k) p[k] = static_cast<uint8_t>(static_cast<uint64_t>(i) >> (8 * k));
}

// Interleaved random samples, repeatable for a given seed. The level is a fraction of full scale;
// the default 0.9 is high enough for a gain above 1 to push integer samples into clipping.
std::vector<uint8_t> Noise(int32_t bits, int channels, int samples, unsigned seed, double level = 0.9) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-level, level);
  std::vector<uint8_t> out(static_cast<size_t>(channels) * samples * Width(bits));
  for (size_t i = 0; i < out.size() / Width(bits); ++i) Encode(&out[i * Width(bits)], bits, d(rng) * Scale(bits));
  return out;
}

// Returns a copy, so a snapshot taken before a call can be compared with the frame afterwards. A
// frame without audio gives an empty vector.
std::vector<uint8_t> AudioBytes(IZTFrame* frame) {
  ZT_FRAME_INFO info;
  EXPECT_EQ(frame->ZTAllGet(&info), S_OK);
  const auto* p = reinterpret_cast<const uint8_t*>(info.lpAudio);
  return p ? std::vector<uint8_t>(p, p + info.cbAudio) : std::vector<uint8_t>{};
}

// Decibels to a linear factor: -6 dB is about 0.501, 0 dB is 1, and minus infinity is exactly 0.
double Amp(double db) { return std::pow(10.0, db / 20.0); }

// Compares decoded samples: exact for integers, to float precision for float.
void ExpectSamples(const std::vector<uint8_t>& got, const std::vector<double>& want, int32_t bits) {
  // The size is checked first because the loop indexes got by want's length. A failed ASSERT
  // leaves this helper only; the calling test goes on.
  ASSERT_EQ(got.size(), want.size() * Width(bits));
  for (size_t i = 0; i < want.size(); ++i) {
    std::vector<uint8_t> w(4);
    // The expected value passes through Encode as well, so it is rounded and clipped as a stored
    // sample is before the two are compared.
    Encode(w.data(), bits, want[i]);
    ASSERT_EQ(Decode(&got[i * Width(bits)], bits), Decode(w.data(), bits)) << "sample " << i;
  }
}

TEST_F(FrameAudio, GainRampsAndSaturates) {
  for (int32_t bits : kDepths) {
    SCOPED_TRACE(bits);
    const std::vector<uint8_t> in = Noise(bits, kChannels, kSamples, 1);
    ComPtr<IZTFrame> f = Make(VideoOf(eZTCC_UYVY, 8, 2), nullptr, AudioOf(kChannels, bits), kSamples, in.data());
    BstrText list(u"0, 2");
    ASSERT_EQ(f->ZTAudioGain(list, -6.0, 9.0), S_OK);
    std::vector<double> want(in.size() / Width(bits));
    for (int s = 0; s < kSamples; ++s)
      for (int c = 0; c < kChannels; ++c) {
        const size_t i = static_cast<size_t>(s) * kChannels + c;
        // The ramp is linear in amplitude, not in decibels, and divides by the sample count, so
        // the end gain is approached but not reached: at s = 49 the factor is about 2.772, against
        // 2.818 for the full 9 dB.
        const double g = Amp(-6.0) + (Amp(9.0) - Amp(-6.0)) * s / kSamples;
        want[i] = Decode(&in[i * Width(bits)], bits) * (c == 1 ? 1.0 : g);
      }
    ExpectSamples(AudioBytes(f.Get()), want, bits);

    // NaN is refused and changes nothing; -inf is silence.
    const std::vector<uint8_t> before = AudioBytes(f.Get());
    EXPECT_EQ(f->ZTAudioGain(nullptr, std::numeric_limits<double>::quiet_NaN(), 0.0), E_INVALIDARG);
    EXPECT_EQ(f->ZTAudioGain(nullptr, 0.0, std::numeric_limits<double>::infinity()), E_INVALIDARG);
    EXPECT_EQ(AudioBytes(f.Get()), before);
    ASSERT_EQ(f->ZTAudioGain(nullptr, -HUGE_VAL, -HUGE_VAL), S_OK);
    // Compared byte by byte, which is stricter than comparing values: a float negative zero would
    // fail here because its top byte is 0x80.
    for (uint8_t b : AudioBytes(f.Get())) ASSERT_EQ(b, Silence(bits));
  }
  // Integers saturate at full scale.
  const int16_t loud[2] = {30000, -30000};
  ComPtr<IZTFrame> f = Make(VideoOf(eZTCC_UYVY, 8, 2), nullptr, AudioOf(1, 16), 2, loud);
  // 12 dB is a factor of about 3.98, taking 30000 to roughly 119400, far past the 16-bit range on
  // both sides.
  ASSERT_EQ(f->ZTAudioGain(nullptr, 12.0, 12.0), S_OK);
  const std::vector<uint8_t> out = AudioBytes(f.Get());
  EXPECT_EQ(Decode(&out[0], 16), 32767);
  EXPECT_EQ(Decode(&out[2], 16), -32768);
}

TEST_F(FrameAudio, MixesWithAGainRamp) {
  for (int32_t bits : kDepths) {
    for (int32_t otherBits : {bits, int32_t{16}}) {
      for (int symmetric : {0, 1}) {
        SCOPED_TRACE(testing::Message() << bits << " with " << otherBits << (symmetric ? " symmetric" : ""));
        const std::vector<uint8_t> mine = Noise(bits, kChannels, kSamples, 2, 0.6);
        // The second source has fewer channels and ten samples fewer than the first, so the mix
        // must also cope with places where it has nothing to add.
        const std::vector<uint8_t> theirs = Noise(otherBits, 2, kSamples - 10, 3, 0.6);
        ComPtr<IZTFrame> a = Make(VideoOf(eZTCC_UYVY, 8, 2), nullptr, AudioOf(kChannels, bits), kSamples, mine.data());
        ComPtr<IZTFrame> b =
            Make(VideoOf(eZTCC_UYVY, 8, 2), nullptr, AudioOf(2, otherBits), kSamples - 10, theirs.data());
        BstrText id(u"__ztcnv");
        // The inverse of Amp, chosen so that the linear gain runs from 0.75 towards 0.25 and is
        // 0.5 at sample 25.
        const double startDb = 20 * std::log10(0.75), endDb = 20 * std::log10(0.25);
        ASSERT_EQ(a->ZTAudioMix(b.Get(), startDb, endDb, symmetric, id), S_OK);
        std::vector<double> want(mine.size() / Width(bits));
        for (int s = 0; s < kSamples; ++s)
          for (int c = 0; c < kChannels; ++c) {
            const size_t i = static_cast<size_t>(s) * kChannels + c;
            const double g = Amp(startDb) + (Amp(endDb) - Amp(startDb)) * s / kSamples;
            const double own = Decode(&mine[i * Width(bits)], bits);
            double other = 0.0;
            if (s < kSamples - 10 && c < 2)
              other = Decode(&theirs[(static_cast<size_t>(s) * 2 + c) * Width(otherBits)], otherBits) /
                      Scale(otherBits) * Scale(bits);
            // The symmetric form is a crossfade, and it fades the frame's own sound even where the
            // other has run out: at s = 45 g is 0.3, so 0.7 of the own sample remains. The plain
            // form leaves the own sample at full level.
            want[i] = symmetric ? own * (1 - g) + other * g : own + other * g;
          }
        ExpectSamples(AudioBytes(a.Get()), want, bits);
      }
    }
  }
  ComPtr<IZTFrame> a = Make(VideoOf(eZTCC_UYVY, 8, 2), nullptr, AudioOf(2, 16, 48000), 10);
  ComPtr<IZTFrame> b = Make(VideoOf(eZTCC_UYVY, 8, 2), nullptr, AudioOf(2, 16, 44100), 10);
  // The two frames differ only in sample rate, and mixing does not resample.
  EXPECT_EQ(a->ZTAudioMix(b.Get(), 0, 0, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(a->ZTAudioMix(b.Get(), std::nan(""), 0, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(a->ZTAudioMix(nullptr, 0, 0, 1, nullptr), E_POINTER);
}

TEST_F(FrameAudio, CopySilenceAndRemap) {
  for (int32_t bits : kDepths) {
    SCOPED_TRACE(bits);
    const int w = Width(bits);
    const std::vector<uint8_t> in = Noise(bits, kChannels, kSamples, 4);
    ComPtr<IZTFrame> a = Make(VideoOf(eZTCC_UYVY, 8, 2), nullptr, AudioOf(kChannels, bits), kSamples, in.data());
    ComPtr<IZTFrame> b = Make(VideoOf(eZTCC_UYVY, 8, 2), nullptr, AudioOf(1, 16, 44100), 7);
    // Without a channel list the target takes the source's whole audio, format and length
    // included, in place of its own mono 44100 Hz samples.
    ASSERT_EQ(a->ZTAudioCopyTo(nullptr, b.Get()), S_OK);
    EXPECT_EQ(AudioBytes(b.Get()), in);
    int32_t samples = 0;
    const K_AUD_PROPS copied = PropsOf(b.Get(), &samples).audProps;
    EXPECT_EQ(copied.nChannels, kChannels);
    EXPECT_EQ(copied.nBitsPerSample, bits);
    EXPECT_EQ(copied.nSamplesPerSec, 48000);
    EXPECT_EQ(samples, kSamples);

    // Listed channels only: channel 1 of a silent target gets a's channel 1.
    ComPtr<IZTFrame> c = Make(VideoOf(eZTCC_UYVY, 8, 2), nullptr, AudioOf(kChannels, bits), kSamples);
    BstrText one(u"1");
    ASSERT_EQ(a->ZTAudioCopyTo(one, c.Get()), S_OK);
    const std::vector<uint8_t> partial = AudioBytes(c.Get());
    for (int s = 0; s < kSamples; ++s)
      for (int ch = 0; ch < kChannels; ++ch) {
        const size_t i = (static_cast<size_t>(s) * kChannels + ch) * w;
        ASSERT_EQ(Decode(&partial[i], bits), ch == 1 ? Decode(&in[i], bits) : 0.0);
      }

    // Remap: output channel k takes input channel M[k]; a channel not there is silent.
    BstrText remap(u"2,0,7");
    ASSERT_EQ(a->ZTAVPropsSet(nullptr, remap), S_OK);
    const std::vector<uint8_t> mapped = AudioBytes(a.Get());
    EXPECT_EQ(PropsOf(a.Get(), &samples).audProps.nChannels, 3);
    EXPECT_EQ(samples, kSamples);
    for (int s = 0; s < kSamples; ++s) {
      const size_t o = static_cast<size_t>(s) * 3 * w, i = static_cast<size_t>(s) * kChannels * w;
      // With the map 2,0,7 output 0 comes from input 2 and output 1 from input 0; input 7 does not
      // exist, so output 2 is silent.
      ASSERT_EQ(Decode(&mapped[o], bits), Decode(&in[i + 2 * w], bits));
      ASSERT_EQ(Decode(&mapped[o + w], bits), Decode(&in[i], bits));
      ASSERT_EQ(Decode(&mapped[o + 2 * w], bits), 0.0);
    }
    // More channels than a frame can have are refused.
    std::u16string many;
    // Each entry names channel 0, which exists, so the refusal is about the number of entries.
    for (int i = 0; i < 129; ++i) many += u"0,";
    BstrText tooMany(many.c_str());
    EXPECT_EQ(a->ZTAVPropsSet(nullptr, tooMany), E_INVALIDARG);

    // Silence of a format, then no audio at all.
    const K_AUD_PROPS stereo = AudioOf(2, bits);
    // The length is given in bytes and the sample count follows from it: at 24 bits 10 * 2 * 3 =
    // 60 bytes make 10 stereo samples.
    ASSERT_EQ(a->ZTAudioSet(&stereo, 10 * 2 * w, 0), S_OK);
    EXPECT_EQ(AudioBytes(a.Get()), std::vector<uint8_t>(static_cast<size_t>(10 * 2 * w), Silence(bits)));
    EXPECT_EQ(PropsOf(a.Get(), &samples).audProps.nChannels, 2);
    EXPECT_EQ(samples, 10);
    ASSERT_EQ(a->ZTAudioSet(nullptr, 0, 0), S_OK);
    EXPECT_EQ(PropsOf(a.Get(), &samples).audProps.nChannels, 0);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(a->ZTAudioSet(&stereo, -1, 0), E_INVALIDARG);
  }
}

TEST_F(FrameAudio, ChannelBlocksRoundTrip) {
  for (int32_t bits : kDepths) {
    SCOPED_TRACE(bits);
    const int w = Width(bits);
    const std::vector<uint8_t> in = Noise(bits, kChannels, kSamples, 5);
    ComPtr<IZTFrame> f = Make(VideoOf(eZTCC_UYVY, 8, 2), nullptr, AudioOf(kChannels, bits), kSamples, in.data());
    int32_t bytes = 0;
    int64_t address = 0;
    // The block holds one channel's samples back to back, so it is walked in steps of w, while the
    // interleaved input is walked in steps of kChannels * w.
    ASSERT_EQ(f->ZTAudioChannelGetBytes(1, 0, &bytes, &address), S_OK);
    ASSERT_EQ(bytes, kSamples * w);
    auto* block = reinterpret_cast<uint8_t*>(address);
    for (int s = 0; s < kSamples; ++s) {
      ASSERT_EQ(Decode(block + s * w, bits), Decode(&in[(static_cast<size_t>(s) * kChannels + 1) * w], bits));
      // Edited in place in the handed-out block; ZTAudioChannelsUpdate below brings the change
      // into the frame's interleaved audio.
      Encode(block + s * w, bits, -Decode(block + s * w, bits) / 2);
    }
    // With 0 as the second argument a missing channel is refused; the same call with 1 creates it.
    EXPECT_EQ(f->ZTAudioChannelGetBytes(4, 0, &bytes, &address), E_INVALIDARG);
    // A new channel 4 (3 silent on the way) keeps the block handed out before.
    ASSERT_EQ(f->ZTAudioChannelGetBytes(4, 1, &bytes, &address), S_OK);
    ASSERT_EQ(bytes, kSamples * w);
    auto* added = reinterpret_cast<uint8_t*>(address);
    // At 8 bits this ramp clips from the third sample on (200 becomes 127); the expected ramp
    // below is encoded the same way, so it clips alike.
    for (int s = 0; s < kSamples; ++s) Encode(added + s * w, bits, s * (bits == -32 ? 0.01 : 100.0));
    ASSERT_EQ(f->ZTAudioChannelsUpdate(), S_OK);
    int32_t samples = 0;
    EXPECT_EQ(PropsOf(f.Get(), &samples).audProps.nChannels, 5);
    EXPECT_EQ(samples, kSamples);
    const std::vector<uint8_t> out = AudioBytes(f.Get());
    for (int s = 0; s < kSamples; ++s) {
      const auto at = [&](const std::vector<uint8_t>& v, int channels, int c) {
        return Decode(&v[(static_cast<size_t>(s) * channels + c) * w], bits);
      };
      std::vector<uint8_t> half(4);
      // Halving an odd code needs rounding: 3 becomes -1.5 and is stored as -2, hence the trip
      // through Encode.
      Encode(half.data(), bits, -at(in, kChannels, 1) / 2);
      std::vector<uint8_t> ramp(4);
      Encode(ramp.data(), bits, s * (bits == -32 ? 0.01 : 100.0));
      ASSERT_EQ(at(out, 5, 0), at(in, kChannels, 0));
      ASSERT_EQ(at(out, 5, 1), Decode(half.data(), bits));
      ASSERT_EQ(at(out, 5, 2), at(in, kChannels, 2));
      ASSERT_EQ(at(out, 5, 3), 0.0);
      ASSERT_EQ(at(out, 5, 4), Decode(ramp.data(), bits));
    }
  }
}

}  // namespace
