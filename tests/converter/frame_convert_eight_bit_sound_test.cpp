// Unsigned 8-bit sound (centred on 128) through the converter: into 16-bit
// and 8-bit targets and a target without sound, on the road that keeps the
// picture and the one that converts it, audio-only frames, and a 16-bit
// stream that turns 8-bit. Each output is checked against the conversion
// written out here from its formula: x = (b - 128) / 128 in, 128 + 128 x
// rounded and clamped out.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "converter_frames.h"

namespace {

using namespace converter_test;

int16_t To16(uint8_t b) { return static_cast<int16_t>((b - 128.0) / 128.0 * 32768.0); }

std::vector<uint8_t> Bytes(IUnknown* frame) {
  ComPtr<IKFrameInternal> f = QueryAs<IKFrameInternal>(frame);
  int32_t bytes = 0;
  int64_t address = 0;
  if (f) f->AudioRefGet(&bytes, &address);
  const auto* p = reinterpret_cast<const uint8_t*>(address);
  return p ? std::vector<uint8_t>(p, p + bytes) : std::vector<uint8_t>{};
}

void SetAudio8(IZTFrame* f, const K_AUD_PROPS& a, const std::vector<uint8_t>& samples) {
  ASSERT_EQ(f->ZTAudioSet(&a, static_cast<int32_t>(samples.size()), reinterpret_cast<int64_t>(samples.data())), S_OK);
}

// 40 ms of 48 kHz stereo, 0xC0 left and 0x40 right (x = 0.5 and -0.5).
std::vector<uint8_t> Stereo8(int32_t frames) {
  std::vector<uint8_t> v(static_cast<size_t>(frames) * 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = i % 2 ? 0x40 : 0xC0;
  return v;
}

TEST(FrameConvertEightBitSound, EveryRoadCarriesItsSamples) {
  const K_AUD_PROPS u8 = {2, 48000, 8, 0}, s16 = {2, 48000, 16, 0};
  const std::vector<uint8_t> in = Stereo8(1920);
  struct Case {
    const char* name;
    K_VID_PROPS picture;  // the target's: the same picture, or another size
    K_AUD_PROPS sound;
  } const cases[] = {
      {"same picture, 16-bit", Yuy2(16, 8, 25), s16},
      {"same picture, 8-bit", Yuy2(16, 8, 25), u8},
      {"same picture, no sound asked", Yuy2(16, 8, 25), K_AUD_PROPS{}},
      {"converted picture, 16-bit", Yuy2(32, 8, 25), s16},
      {"converted picture, 8-bit", Yuy2(32, 8, 25), u8},
      {"converted picture, no sound asked", Yuy2(32, 8, 25), K_AUD_PROPS{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converter conv;
    const K_AV_PROPS target = Target(c.picture, c.sound);
    const bool eight = c.sound.nBitsPerSample != 16;
    for (int32_t j = 0; j < 3; ++j) {
      ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(j * 400000, (j + 1) * 400000, j ? 0 : eKFF_Break), 1);
      SetAudio8(f.Get(), u8, in);
      Converter::Result r = conv.Convert(u"e", f.Get(), &target);
      ASSERT_EQ(r.hr, S_OK) << j;
      ASSERT_TRUE(r.out);
      const K_AUD_PROPS got = FrameProps(r.out.Get()).audProps;
      EXPECT_EQ(got.nBitsPerSample, eight ? 8 : 16) << j;
      EXPECT_EQ(got.nChannels, 2);
      if (eight) {
        EXPECT_EQ(Bytes(r.out.Get()), in) << j;
      } else {
        std::vector<int16_t> want(in.size());
        for (size_t i = 0; i < in.size(); ++i) want[i] = To16(in[i]);
        EXPECT_EQ(Audio16(r.out.Get()), want) << j;
      }
    }
  }
}

// A frame whose sound is short of its span: the output block keeps the
// span's size, and what the line cannot fill is silence of the output's
// depth (0 for 16-bit, 128 for 8-bit), whatever depth the input had.
TEST(FrameConvertEightBitSound, AShortFramesTailIsSilenceOfTheOutputsDepth) {
  const K_AUD_PROPS u8 = {2, 48000, 8, 0}, s16 = {2, 48000, 16, 0};
  constexpr int32_t kHave = 1000, kSpan = 1920;
  for (const K_VID_PROPS& picture : {Yuy2(16, 8, 25), Yuy2(32, 8, 25)}) {
    for (const bool eightIn : {true, false}) {
      SCOPED_TRACE(testing::Message() << "width " << picture.nWidth << (eightIn ? ", 8-bit in" : ", 16-bit in"));
      Converter conv;
      const K_AV_PROPS target = Target(picture, eightIn ? s16 : u8);
      ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(0, 400000, eKFF_Break), 1);
      const std::vector<uint8_t> in8 = Stereo8(kHave);
      std::vector<int16_t> in16(in8.size());
      for (size_t i = 0; i < in8.size(); ++i) in16[i] = To16(in8[i]);
      if (eightIn) {
        SetAudio8(f.Get(), u8, in8);
      } else {
        SetAudio(f.Get(), s16, in16);
      }
      Converter::Result r = conv.Convert(u"s", f.Get(), &target);
      ASSERT_EQ(r.hr, S_OK);
      EXPECT_EQ(FrameProps(r.out.Get()).audProps.nBitsPerSample, eightIn ? 16 : 8);
      if (eightIn) {
        std::vector<int16_t> want(in16);
        want.resize(size_t(kSpan) * 2, 0);
        EXPECT_EQ(Audio16(r.out.Get()), want);
      } else {
        std::vector<uint8_t> want(in8);
        want.resize(size_t(kSpan) * 2, 128);
        EXPECT_EQ(Bytes(r.out.Get()), want);
      }
    }
  }
}

// Audio-only frames of 8-bit sound into a 25 fps target: every second call
// gives a whole frame of the bytes put, whether the target asks for 8-bit
// or names no sound.
TEST(FrameConvertEightBitSound, AudioOnlyFramesAreDelivered) {
  const K_AUD_PROPS u8 = {2, 48000, 8, 0};
  for (const K_AUD_PROPS& sound : {u8, K_AUD_PROPS{}}) {
    SCOPED_TRACE(sound.nBitsPerSample);
    Converter conv;
    const K_AV_PROPS target = Target(VideoPropsFromFormat(eKVF_HD1080_25p, eZTCC_Default), sound);
    std::vector<uint8_t> put, out;
    int32_t delivered = 0;
    for (int32_t j = 0; j < 6; ++j) {
      ComPtr<IKFrameInternal> plain;
      ASSERT_EQ(Service()->FramePlainCreate(0, 0, plain.Put()), S_OK);
      const K_TIME t = Time(j * 200000, (j + 1) * 200000, j == 0 ? eKFF_Break : 0);
      plain->TimeSet(&t);
      ComPtr<IZTFrame> f = QueryAs<IZTFrame>(plain.Get());
      std::vector<uint8_t> samples(960 * 2);  // 20 ms, a ramp through every byte
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(j * 31 + i);
      SetAudio8(f.Get(), u8, samples);
      put.insert(put.end(), samples.begin(), samples.end());
      Converter::Result r = conv.Convert(u"a8", f.Get(), &target);
      ASSERT_EQ(r.hr, j % 2 ? S_OK : S_FALSE) << j;
      if (r.hr != S_OK) continue;
      ++delivered;
      EXPECT_EQ(FrameProps(r.out.Get()).audProps.nBitsPerSample, 8);
      const std::vector<uint8_t> b = Bytes(r.out.Get());
      out.insert(out.end(), b.begin(), b.end());
    }
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(out, put);
  }
}

// A 16-bit stream whose last frame carries 8-bit sound, into a target
// without sound or a 16-bit one, on both roads: the 8-bit frame's samples
// arrive after the 16-bit ones, none lost and no offset, in whichever
// depth each output names.
TEST(FrameConvertEightBitSound, SixteenBitStreamThenAnEightBitFrame) {
  const K_AUD_PROPS u8 = {2, 48000, 8, 0}, s16 = {2, 48000, 16, 0};
  for (const K_VID_PROPS& picture : {Yuy2(16, 8, 25), Yuy2(32, 8, 25)}) {
    for (const K_AUD_PROPS& sound : {K_AUD_PROPS{}, s16}) {
      SCOPED_TRACE(testing::Message() << "width " << picture.nWidth << ", target bits " << sound.nBitsPerSample);
      Converter conv;
      const K_AV_PROPS target = Target(picture, sound);
      std::vector<int16_t> want, got;
      for (int32_t j = 0; j < 4; ++j) {
        ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(j * 400000, (j + 1) * 400000, j ? 0 : eKFF_Break), 1);
        if (j < 3) {
          std::vector<int16_t> s(1920 * 2);
          for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(1000 + j * 7 + int32_t(i % 50));
          SetAudio(f.Get(), s16, s);
          want.insert(want.end(), s.begin(), s.end());
        } else {
          const std::vector<uint8_t> s = Stereo8(1920);
          SetAudio8(f.Get(), u8, s);
          for (uint8_t b : s) want.push_back(To16(b));
        }
        Converter::Result r = conv.Convert(u"m", f.Get(), &target);
        ASSERT_EQ(r.hr, S_OK) << j;
        const K_AUD_PROPS p = FrameProps(r.out.Get()).audProps;
        if (j < 3 || sound.nBitsPerSample == 16) {
          EXPECT_EQ(p.nBitsPerSample, 16) << j;
        }
        if (p.nBitsPerSample == 8) {
          for (uint8_t b : Bytes(r.out.Get())) got.push_back(To16(b));
        } else {
          const std::vector<int16_t> a = Audio16(r.out.Get());
          got.insert(got.end(), a.begin(), a.end());
        }
      }
      EXPECT_EQ(got, want);
    }
  }
}

}  // namespace
