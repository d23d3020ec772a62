// A frame whose sound a host sets and scales on one thread while a line
// converts the same frame, sound included, on another: the line reads the
// sound of one moment (its bytes never freed under it) and every output
// holds the line's format. Run under the sanitizers in CI, a read of freed
// bytes ends the test.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "converter_frames.h"

namespace {

using namespace converter_test;

TEST(FrameConvertSoundThreaded, SoundChangedWhileTheLineReadsItIsReadWhole) {
  const K_AUD_PROPS stereo = {2, 48000, 16, 0}, mono = {1, 44100, 16, 0};
  const K_AV_PROPS target = Target(Yuy2(16, 8, 25), K_AUD_PROPS{2, 32000, -32, 0});
  ComPtr<IZTFrame> shared = VideoFrame(Yuy2(16, 8, 25), Time(0, 400000, eKFF_Break), 7);
  SetAudio(shared.Get(), stereo, std::vector<int16_t>(3840, 1000));
  std::atomic<bool> done{false};
  // Sound of other sizes and formats, set and scaled again and again.
  std::thread host([&] {
    const std::vector<int16_t> small(441, -500), large(7680, 700);
    for (int i = 0; !done.load(); ++i) {
      const bool odd = i % 2 != 0;
      const std::vector<int16_t>& s = odd ? small : large;
      shared->ZTAudioSet(odd ? &mono : &stereo, static_cast<int32_t>(s.size() * 2),
                         reinterpret_cast<int64_t>(s.data()));
      shared->ZTAudioGain(nullptr, -6, -6);
    }
  });
  Converter c;
  for (int i = 0; i < 200; ++i) {
    const K_TIME t = Time(i * 400000LL, (i + 1) * 400000LL, i == 0 ? eKFF_Break : 0);
    shared->ZTTimeSet(&t);
    Converter::Result r = c.Convert(u"sound", shared.Get(), &target);
    ASSERT_EQ(r.hr, S_OK) << i;
    ASSERT_TRUE(r.out) << i;
    const K_AV_PROPS out = FrameProps(r.out.Get());
    EXPECT_EQ(out.audProps.nChannels, 2) << i;
    EXPECT_EQ(out.audProps.nSamplesPerSec, 32000) << i;
  }
  done = true;
  host.join();
}

// A target of the frame's own picture and sound: the pass-through, but a
// host switches the frame's sound between that format and another. Every
// output holds the target's sound format, whichever road it took.
TEST(FrameConvertSoundThreaded, PassThroughsWhileTheHostSwitchesTheSoundHoldTheTargetsSound) {
  const K_AUD_PROPS stereo = {2, 48000, 16, 0}, mono = {1, 44100, 16, 0};
  const K_AV_PROPS target = Target(Yuy2(16, 8, 25), stereo);
  ComPtr<IZTFrame> shared = VideoFrame(Yuy2(16, 8, 25), Time(0, 400000, eKFF_Break), 7);
  SetAudio(shared.Get(), stereo, std::vector<int16_t>(3840, 1000));
  std::atomic<bool> done{false};
  std::thread host([&] {
    const std::vector<int16_t> small(441, -500), large(3840, 700);
    for (int i = 0; !done.load(); ++i) {
      const bool odd = i % 2 != 0;
      const std::vector<int16_t>& s = odd ? small : large;
      shared->ZTAudioSet(odd ? &mono : &stereo, static_cast<int32_t>(s.size() * 2),
                         reinterpret_cast<int64_t>(s.data()));
    }
  });
  Converter c;
  for (int i = 0; i < 3000; ++i) {
    const K_TIME t = Time(i * 400000LL, (i + 1) * 400000LL, i == 0 ? eKFF_Break : 0);
    shared->ZTTimeSet(&t);
    Converter::Result r = c.Convert(u"switch", shared.Get(), &target);
    ASSERT_EQ(r.hr, S_OK) << i;
    ASSERT_TRUE(r.out) << i;
    const K_AV_PROPS out = FrameProps(r.out.Get());
    ASSERT_EQ(out.audProps.nChannels, 2) << i;
    ASSERT_EQ(out.audProps.nSamplesPerSec, 48000) << i;
    ASSERT_EQ(out.audProps.nBitsPerSample, 16) << i;
  }
  done = true;
  host.join();
}

}  // namespace
