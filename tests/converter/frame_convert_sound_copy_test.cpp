// Where a line copies a frame's sound: the converting road reads the sound
// from a copy taken with its record in one step (a host may set the sound
// meanwhile); the pass-through reads no sound bytes and takes no copy. The
// frame is a stand-in over a frame of the core module that counts the
// clones asked of it by kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "converter/line_step.h"
#include "converter_frames.h"
#include "platform/com/object_base.h"

namespace {

using namespace converter_test;

class CountingFrame : public ComObjectRoot, public IKFrameInternal {
 public:
  using Interfaces = InterfaceMap<IKFrameInternal, IKFrameObject>;
  static constexpr bool kHoldsModuleLock = false;
  ComPtr<IKFrameInternal> inner;
  std::map<int32_t, int32_t> clones;  // by kind
  std::function<void()> beforeClone;  // what a host does just before a clone

  HRESULT AVPropsGet(K_AV_PROPS* p) override { return inner->AVPropsGet(p); }
  HRESULT AVPropsSet(const K_AV_PROPS* p) override { return inner->AVPropsSet(p); }
  HRESULT TimeGet(K_TIME* t) override { return inner->TimeGet(t); }
  HRESULT TimeSet(const K_TIME* t) override { return inner->TimeSet(t); }
  HRESULT AudioRefGet(int32_t* bytes, int64_t* address) override { return inner->AudioRefGet(bytes, address); }
  HRESULT VideoGetBytes(int32_t* bytes, int64_t* address) override { return inner->VideoGetBytes(bytes, address); }
  HRESULT DataItemGet(int32_t i, uint32_t* id, int32_t* bytes, int64_t* address) override {
    return inner->DataItemGet(i, id, bytes, address);
  }
  HRESULT DataGet(uint32_t id, BYTE* data, int32_t room, int32_t* bytes) override {
    return inner->DataGet(id, data, room, bytes);
  }
  HRESULT DataSet(uint32_t id, const BYTE* data, int32_t bytes) override { return inner->DataSet(id, data, bytes); }
  HRESULT Clone(eKFrameClone kind, eZTCC fcc, IKFrameInternal** clone) override {
    ++clones[kind];
    if (beforeClone) beforeClone();
    return inner->Clone(kind, fcc, clone);
  }
  HRESULT Cut(int32_t field, const RECT* rect, IKFrameInternal** view) override {
    return inner->Cut(field, rect, view);
  }
  HRESULT VideoIdGet(int64_t* id) override { return inner->VideoIdGet(id); }
  HRESULT AudioRefSet(int32_t bytes, int64_t address) override { return inner->AudioRefSet(bytes, address); }
  HRESULT FrameInfoGet(K_TIME* time, K_AV_PROPS* props, int32_t* audioBytes, int64_t* audio, int32_t* videoBytes,
                       int64_t* video) override {
    return inner->FrameInfoGet(time, props, audioBytes, audio, videoBytes, video);
  }
  HRESULT DataCopyFrom(IKFrameObject* other) override { return inner->DataCopyFrom(other); }
};

struct Counted {
  ComPtr<IKFrameInternal> frame;
  CountingFrame* counts = nullptr;
  ComPtr<IZTFrame> real;  // the frame behind it, as a host holds it
};

// A stand-in over a YUY2 16 x 8 frame with 40 ms of 48 kHz stereo sound.
Counted SoundFrame(const K_AUD_PROPS& sound) {
  ComPtr<IZTFrame> real = VideoFrame(Yuy2(16, 8, 25), Time(0, 400000, eKFF_Break), 7);
  SetAudio(real.Get(), sound, std::vector<int16_t>(3840, 1000));
  ComObject<CountingFrame>* object = nullptr;
  EXPECT_EQ(ComObject<CountingFrame>::CreateInstance(&object), S_OK);
  Counted c;
  if (!object) return c;
  object->inner = QueryAs<IKFrameInternal>(real.Get());
  c.frame = ComPtr<IKFrameInternal>(static_cast<IKFrameInternal*>(object));
  c.counts = object;
  c.real = real;
  return c;
}

TEST(FrameConvertSoundCopy, PassThroughTakesNoCopyOfTheSoundAndTheConvertingRoadOne) {
  const K_AUD_PROPS stereo = {2, 48000, 16, 0};
  K_VID_PROPS disabled{};
  disabled.eVideoFormat = eKVF_Disabled;
  const struct {
    const char* what;
    K_AV_PROPS target;
    bool passThrough;
  } cases[] = {
      {"same picture and sound", Target(Yuy2(16, 8, 25), stereo), true},
      {"same picture, no sound asked", Target(Yuy2(16, 8, 25)), true},
      {"no picture, same sound", Target(disabled, stereo), true},
      {"same picture, other sound", Target(Yuy2(16, 8, 25), K_AUD_PROPS{2, 32000, -32, 0}), false},
      {"other picture, same sound", Target(Yuy2(32, 8, 25), stereo), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Service();
    ComPtr<KConverterRC_AV> line;
    ASSERT_EQ(CreateConverterLine(line.Put()), S_OK);
    Counted in = SoundFrame(stereo);
    ASSERT_TRUE(in.counts);
    ComPtr<IKFrameInternal> out;
    int32_t rest = -1;
    const HRESULT hr =
        ConvertLineFrame(*line.Get(), in.frame.Get(), nullptr, &c.target, out.Put(), &rest, 1.0, nullptr, nullptr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(out);
    EXPECT_EQ(in.counts->clones[eKFC_Audio], c.passThrough ? 0 : 1);
    // The pass-through's output is the frame's own clone, sound included.
    if (c.passThrough) {
      EXPECT_EQ(in.counts->clones[eKFC_Reference] + in.counts->clones[eKFC_ObjData_Audio], 1);
      EXPECT_EQ(Audio16(out.Get()), std::vector<int16_t>(3840, 1000));
    }
    const K_AV_PROPS got = FrameProps(out.Get());
    if (c.target.audProps.nChannels > 0) {
      EXPECT_EQ(got.audProps.nSamplesPerSec, c.target.audProps.nSamplesPerSec);
      EXPECT_EQ(got.audProps.nBitsPerSample, c.target.audProps.nBitsPerSample);
    }
  }
}

// A host sets the frame's sound in another format between the line's look
// at the frame and its clone: the line decides on the clone, so a target
// sound it no longer has takes the converting road, and the output holds
// the target's sound. A target that names no sound still passes through.
TEST(FrameConvertSoundCopy, SoundSetBetweenTheLookAndTheCloneIsDecidedOnTheClone) {
  const K_AUD_PROPS stereo = {2, 48000, 16, 0}, mono = {1, 44100, 16, 0};
  const std::vector<int16_t> other(441, -500);
  const struct {
    const char* what;
    K_AV_PROPS target;
    bool passThrough;
  } cases[] = {
      {"same picture and sound", Target(Yuy2(16, 8, 25), stereo), false},
      {"same picture, no sound asked", Target(Yuy2(16, 8, 25)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Service();
    ComPtr<KConverterRC_AV> line;
    ASSERT_EQ(CreateConverterLine(line.Put()), S_OK);
    Counted in = SoundFrame(stereo);
    ASSERT_TRUE(in.counts);
    bool set = false;
    in.counts->beforeClone = [&] {
      if (set) return;
      set = true;
      SetAudio(in.real.Get(), mono, other);
    };
    ComPtr<IKFrameInternal> out;
    int32_t rest = -1;
    const HRESULT hr =
        ConvertLineFrame(*line.Get(), in.frame.Get(), nullptr, &c.target, out.Put(), &rest, 1.0, nullptr, nullptr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(out);
    EXPECT_TRUE(set);
    const K_AV_PROPS got = FrameProps(out.Get());
    if (c.passThrough) {
      EXPECT_EQ(in.counts->clones[eKFC_Audio], 0);
      EXPECT_EQ(got.audProps.nChannels, 1);
      EXPECT_EQ(Audio16(out.Get()), other);
    } else {
      EXPECT_EQ(in.counts->clones[eKFC_Audio], 1);
      EXPECT_EQ(got.audProps.nChannels, 2);
      EXPECT_EQ(got.audProps.nSamplesPerSec, 48000);
      EXPECT_EQ(got.audProps.nBitsPerSample, 16);
      // 40 ms of the target's sound, the host's samples made stereo 48 kHz.
      const std::vector<int16_t> a = Audio16(out.Get());
      EXPECT_EQ(a.size(), 3840u);
      EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](int16_t v) { return v < 0; }));
      EXPECT_TRUE(std::none_of(a.begin(), a.end(), [](int16_t v) { return v == 1000; }));
    }
  }
}

// A target asks for a sound depth the line cannot store while the line
// holds sound of an earlier frame: the line keeps its own format and takes
// the next frame's sound whole from its copy, reading none of the bytes
// beyond the copy (under ASan such a read is caught).
TEST(FrameConvertSoundCopy, TargetDepthTheLineCannotStoreReadsNoSoundBeyondTheCopy) {
  const K_AUD_PROPS stereo = {2, 48000, 16, 0};
  const K_AUD_PROPS odd[] = {{64, 192000, 40, 2}, {2, 48000, 40, 0}, {2, 48000, -40, 0}, {1, 8000, 64, 0}};
  for (const K_AUD_PROPS& sound : odd) {
    SCOPED_TRACE(testing::Message() << sound.nChannels << " channels, " << sound.nBitsPerSample << " bits");
    Service();
    ComPtr<KConverterRC_AV> line;
    ASSERT_EQ(CreateConverterLine(line.Put()), S_OK);
    // Half the input rate: the first frame's output leaves sound on the line.
    const K_AV_PROPS first = Target(Yuy2(32, 8, 12.5), stereo);
    Counted a = SoundFrame(stereo);
    ASSERT_TRUE(a.counts);
    ComPtr<IKFrameInternal> out;
    int32_t rest = -1;
    ASSERT_EQ(ConvertLineFrame(*line.Get(), a.frame.Get(), nullptr, &first, out.Put(), &rest, 1.0, nullptr, nullptr),
              S_OK);
    const int64_t held = line->lineAudio.GetSampleCount();
    ASSERT_GT(held, 0);

    Counted b = SoundFrame(stereo);
    ASSERT_TRUE(b.counts);
    const K_TIME next = Time(400000, 800000);
    ASSERT_EQ(b.real->ZTTimeSet(&next), S_OK);
    const K_AV_PROPS target = Target(Yuy2(32, 8, 12.5), sound);
    out.Reset();
    EXPECT_TRUE(SUCCEEDED(
        ConvertLineFrame(*line.Get(), b.frame.Get(), nullptr, &target, out.Put(), &rest, 1.0, nullptr, nullptr)));
    EXPECT_EQ(b.counts->clones[eKFC_Audio], 1);
    const K_AUD_PROPS kept = line->lineAudio.Format();
    EXPECT_EQ(kept.nChannels, 2);
    EXPECT_EQ(kept.nSamplesPerSec, 48000);
    EXPECT_EQ(kept.nBitsPerSample, 16);
    // The frame's 40 ms, 1,920 samples, appended to what the line held.
    EXPECT_EQ(line->lineAudio.GetSampleCount(), held + 1920);
  }
}

// A host asks one line for sound at 1 sample per second, then for the
// frames' own 48,000: a put the filter cannot convert (48,000 to 1) passes
// its samples unconverted, so at 1 per second the line gathers many minutes
// it never drains. What it holds stays within the longest sound a frame may
// carry, at either rate, so the change back converts no more than that.
TEST(FrameConvertSoundCopy, ALineAtAnExtremeRateHoldsNoMoreThanAFrameMayCarry) {
  Service();
  ComPtr<KConverterRC_AV> line;
  ASSERT_EQ(CreateConverterLine(line.Put()), S_OK);
  const K_AUD_PROPS stereo = {2, 48000, 16, 0};
  const int64_t kLimit = KAudioBuffer2::kMaxHeldSeconds;
  const K_AV_PROPS slow = Target(Yuy2(16, 8, 25), K_AUD_PROPS{33, 1, 24, 0});
  const K_AV_PROPS own = Target(Yuy2(32, 8, 25));  // another picture: the converting road
  int64_t start = 0;
  const auto convert = [&](const K_AV_PROPS& target) {
    ComPtr<IZTFrame> real = VideoFrame(Yuy2(16, 8, 25), Time(start, start + 400000, start ? 0 : eKFF_Break), 7);
    SetAudio(real.Get(), stereo, std::vector<int16_t>(2 * 1920, 1000));
    start += 400000;
    ComPtr<IKFrameInternal> in = QueryAs<IKFrameInternal>(real.Get());
    ComPtr<IKFrameInternal> out;
    int32_t rest = -1;
    EXPECT_TRUE(
        SUCCEEDED(ConvertLineFrame(*line.Get(), in.Get(), nullptr, &target, out.Put(), &rest, 1.0, nullptr, nullptr)));
  };
  for (int i = 0; i < 4; ++i) convert(slow);
  EXPECT_EQ(line->lineAudio.Format().nSamplesPerSec, 1);
  EXPECT_LE(line->lineAudio.GetSampleCount(), kLimit);
  convert(own);
  EXPECT_EQ(line->lineAudio.Format().nSamplesPerSec, 48000);
  EXPECT_LE(line->lineAudio.GetSampleCount(), kLimit * 48000 + 1920 + 1024);
}

}  // namespace
