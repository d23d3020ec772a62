#include "audio/direct_sound_out.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "device_stand_ins/audio/direct_sound_testing.h"
#include "play_test_support.h"

namespace {

using namespace null_audio;
using namespace play_test;
namespace dst = direct_sound_testing;

class DirectSoundOutThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    dst::Reset();
    AddEndpoint(RenderEndpoint(u"{a}", u"Speakers"));
    AddEndpoint(RenderEndpoint(u"{b}", u"Phones"));
    SetDefault(eRender, u"{a}");
    root = props_test::MakeNode(u"stat");
  }
  void TearDown() override {
    dst::Reset();
    Reset();
  }

  static D3DSound_Preview* Make(uint32_t lengthMs) {
    D3DSound_Preview* p = nullptr;
    EXPECT_EQ(D3DSound_Preview::Create(&p), S_OK);
    p->SetBufferLength(lengthMs);
    p->SetEnabled(true);
    return p;
  }

  static double StatD(XMLParse::XMLNodeImpl* node, const char16_t* key) {
    return XMLParse::PropsGetDouble(node, key, -1.0);
  }

  XMLParse::XMLNodePtr root;
};

TEST_F(DirectSoundOutThreaded, BufferFormatsAndSizes) {
  const struct {
    K_AUD_PROPS audio;
    uint32_t lengthMs;
    int channels;
    DWORD size;
  } cases[] = {
      {{1, 44100, 16, 0}, 120, 1, 10584},    // 88,200 bytes a second x 120 / 1000
      {{6, 48000, 16, 0}, 100, 2, 19200},    // 5.1 plays as stereo
      {{2, 48000, -32, 0}, 0, 2, 19200},     // a length of 0 takes 100 ms
      {{2, 48000, 24, 0}, 5, 2, 3840},       // at least 20 ms
      {{1, 8000, 16, 0}, 100000, 1, 80000},  // at most 5 s
  };
  for (const auto& c : cases) {
    D3DSound_Preview* p = Make(c.lengthMs);
    std::vector<uint8_t> silence(4096, 0);
    ASSERT_EQ(p->PreviewAudioIntake(&c.audio, silence.data(), 0, root), S_OK);
    EXPECT_EQ(p->BufferFormat().nChannels, c.channels);
    EXPECT_EQ(p->BufferFormat().wBitsPerSample, 16);
    EXPECT_EQ(p->BufferFormat().wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(p->BufferSize(), c.size);
    p->Release();
  }
  // The same format again keeps the buffer and does not set the volume again.
  dst::Reset();
  D3DSound_Preview* p = Make(100);
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  ASSERT_EQ(p->PreviewAudioIntake(&stereo, nullptr, 0, root), S_OK);
  ASSERT_EQ(p->PreviewAudioIntake(&stereo, nullptr, 0, root), S_OK);
  EXPECT_EQ(dst::Calls("SetVolume").size(), 1u);
  EXPECT_EQ(dst::Calls("CreateSoundBuffer").size(), 2u);  // one primary, one secondary
  // Disabled: nothing happens.
  p->SetEnabled(false);
  EXPECT_EQ(p->PreviewAudioIntake(&stereo, nullptr, 0, root), S_FALSE);
  p->Release();
}

TEST_F(DirectSoundOutThreaded, LowLevelRules) {
  D3DSoundOut out;
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  std::vector<uint8_t> data(40000, 1);
  EXPECT_EQ(out.WriteDirectSoundAudio(data.data(), 100, false, false, nullptr), CO_E_NOTINITIALIZED);
  EXPECT_EQ(out.SetBufferFormat(nullptr), E_INVALIDARG);
  EXPECT_EQ(out.SetBufferFormat(&stereo), CO_E_NOTINITIALIZED);
  EXPECT_EQ(out.StartPlayback(), CO_E_NOTINITIALIZED);
  EXPECT_EQ(out.GetPlayPosition(nullptr, nullptr), int64_t(E_UNEXPECTED));

  // The first flag set refused: the second one, without pan control.
  dst::Faults f;
  f.refuseTruePosition = true;
  dst::SetFaults(f);
  out.SetBufferLength(100);
  ASSERT_EQ(out.OpenDirectSound(&stereo, DSSCL_PRIORITY), S_OK);
  auto creates = dst::Calls("CreateSoundBuffer");
  ASSERT_EQ(creates.size(), 3u);
  EXPECT_EQ(creates[0].args[0], DSBCAPS_PRIMARYBUFFER);
  EXPECT_EQ(creates[1].args[0], 0x880C0);
  EXPECT_FALSE(SUCCEEDED(creates[1].result));
  EXPECT_EQ(creates[2].args[0], 0x18080);
  EXPECT_EQ(dst::Calls("SetCooperativeLevel").at(0).args[1], int64_t(DSSCL_PRIORITY));
  EXPECT_EQ(out.OpenDirectSound(&stereo, DSSCL_PRIORITY), S_FALSE);

  EXPECT_EQ(out.WriteDirectSoundAudio(data.data(), 0, false, false, nullptr), S_FALSE);
  EXPECT_EQ(out.WriteDirectSoundAudio(data.data(), 19201, false, false, nullptr), E_INVALIDARG);
  EXPECT_EQ(out.BufferDuration(), 1000000);
  const K_AUD_PROPS mono{1, 48000, 16, 0};
  EXPECT_EQ(out.BufferDuration(&mono), 2000000);
  out.CloseDirectSound(true);
  EXPECT_EQ(out.BufferSize(), 0u);
}

TEST_F(DirectSoundOutThreaded, SteadyStreamThenSilence) {
  // 16-bit stereo in the buffer's format, blocking writes, 0 dB: the record
  // is the stream byte for byte, then the silence the pump writes behind it.
  // Only this thread moves the endpoint's clock, a millisecond at a time and
  // each time once the feeder has topped the endpoint up again (8 ms queued),
  // so the device plays exactly what the clock says and stays 25 ms behind
  // the writer. The pump is held off while the stream runs and started by
  // hand after it: no step depends on how soon another thread runs.
  UseManualClock(true);
  D3DSound_Preview* p = Make(100);
  p->SetBlockingWrite(true);
  p->SetSilenceDelay(36'000'000'000);  // an hour: not during this test
  auto fed = [&] {
    DWORD play = 0, write = 0;
    return p->GetPlayPosition(&play, &write) >= 0 && write - play == 1536;
  };
  int64_t deviceMs = 0;
  auto playTo = [&](int64_t ms) {
    for (; deviceMs < ms; ++deviceMs) {
      AdvanceClock(10000);
      ASSERT_TRUE(WaitUntil(fed)) << deviceMs;
    }
  };
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  std::vector<int16_t> all;
  for (int i = 0; i < 25; ++i) {
    std::vector<int16_t> s(1920 * 2);
    for (int k = 0; k < 1920; ++k) {
      const int n = i * 1920 + k;
      s[size_t(k) * 2] = int16_t(n % 30000 + 1);
      s[size_t(k) * 2 + 1] = int16_t(-(n % 30000 + 1));
    }
    ASSERT_EQ(p->PreviewAudioIntake(&stereo, s.data(), int64_t(s.size() * 2), root), S_OK) << i;
    all.insert(all.end(), s.begin(), s.end());
    playTo(40 * (i + 1) - 25);
  }
  EXPECT_NEAR(StatD(root, u"audio_received"), 1.0, 1e-9);
  EXPECT_LT(StatD(root, u"audio_drop"), 0.0);              // absent: nothing dropped
  EXPECT_LT(StatD(root, u"audio_dup"), 0.0);               // absent: never behind
  EXPECT_NEAR(StatD(root, u"audio_played"), 0.935, 1e-9);  // before the last write

  // The pump's round, now: with the device standing still it fills the 70 ms
  // the 100 ms buffer has room for behind the 25 ms still to play (and the
  // endpoint's 8 ms queue), seven 10 ms chunks, and drops the eighth. The
  // round holds the sound lock, so the position read waits for its end.
  const uint64_t unlocks = dst::CallCount("Unlock");
  p->SetSilenceDelay(0);
  ASSERT_EQ(p->PreviewAudioIntake(&stereo, all.data(), 0, root), S_OK);
  ASSERT_TRUE(WaitUntil([&] { return dst::CallCount("Unlock") >= unlocks + 7; }));
  ASSERT_GE(p->GetPlayPosition(nullptr, nullptr), 0);
  EXPECT_EQ(dst::CallCount("Unlock"), unlocks + 7);

  playTo(1000 + 70);
  int ch = 0;
  const std::vector<float> rec = Rendered(u"{a}", &ch);
  ASSERT_EQ(ch, 2);
  ASSERT_EQ(rec.size(), size_t(1070) * 96);  // 48 frames of 2 channels a millisecond
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(int(std::lround(rec[i] * 32768.0f)), all[i]) << i;
  for (size_t i = all.size(); i < rec.size(); ++i) ASSERT_EQ(rec[i], 0.0f) << i;
  p->Release();
}

TEST_F(DirectSoundOutThreaded, WriterThatFellBehindSkipsAhead) {
  // The endpoint's clock moved by hand: the device plays exactly 25 ms
  // while the writer has written 20 ms.
  UseManualClock(true);
  D3DSound_Preview* p = Make(1000);
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  std::vector<int16_t> s(960 * 2, 100);
  ASSERT_EQ(p->PreviewAudioIntake(&stereo, s.data(), 960 * 4, root), S_OK);
  auto queuedFull = [&] {
    DWORD play = 0, write = 0;
    return p->GetPlayPosition(&play, &write) >= 0 && write - play == 1536;
  };
  ASSERT_TRUE(WaitUntil(queuedFull));
  for (int ms = 0; ms < 25; ++ms) {
    AdvanceClock(10000);
    ASSERT_TRUE(WaitUntil(queuedFull));
  }
  EXPECT_EQ(p->GetPlayPosition(nullptr, nullptr), 4800);
  ASSERT_EQ(p->PreviewAudioIntake(&stereo, s.data(), 480 * 4, root), S_OK);
  // Skipped from 3,840 to the write cursor, the played total plus the
  // queue: 4,800 + 1,536 bytes, 13 ms.
  EXPECT_NEAR(StatD(root, u"audio_dup"), 0.013, 1e-9);
  p->Release();
}

// Far behind: the next chunk lies wholly in what the device has played and
// meets neither cursor in the ring. Written there it would be heard a
// buffer length late; it goes at the write cursor and is heard next.
TEST_F(DirectSoundOutThreaded, AChunkWhollyInThePlayedPartGoesToTheWriteCursor) {
  UseManualClock(true);
  // 5 s: the pump's silence (after a buffer length of real time without
  // audio) never comes into a slow run.
  D3DSound_Preview* p = Make(5000);
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  auto queuedFull = [&] {
    DWORD play = 0, write = 0;
    return p->GetPlayPosition(&play, &write) >= 0 && write - play == 1536;
  };
  auto advanceMs = [&](int ms) {
    for (int i = 0; i < ms; ++i) {
      AdvanceClock(10000);
      ASSERT_TRUE(WaitUntil(queuedFull));
    }
  };
  std::vector<int16_t> first(960 * 2, 100), second(480 * 2, 200);
  ASSERT_EQ(p->PreviewAudioIntake(&stereo, first.data(), 960 * 4, root), S_OK);
  ASSERT_TRUE(WaitUntil(queuedFull));
  advanceMs(60);  // 20 ms of sound, then 40 ms of the silent buffer
  EXPECT_EQ(p->GetPlayPosition(nullptr, nullptr), 11520);
  ASSERT_EQ(p->PreviewAudioIntake(&stereo, second.data(), 480 * 4, root), S_OK);
  // From 3,840 to the write cursor at 11,520 + 1,536: 9,216 bytes, 48 ms.
  EXPECT_NEAR(StatD(root, u"audio_dup"), 0.048, 1e-9);
  advanceMs(20);
  int ch = 0;
  const std::vector<float> rec = Rendered(u"{a}", &ch);
  ASSERT_EQ(ch, 2);
  const size_t at = 13056 / 4;  // the write cursor's frame
  ASSERT_GE(rec.size(), (at + 480) * 2);
  for (size_t f = 0; f < 960; ++f) EXPECT_EQ(std::lround(rec[f * 2] * 32768.0f), 100) << f;
  for (size_t f = 960; f < at; ++f) ASSERT_EQ(rec[f * 2], 0.0f) << f;
  for (size_t f = at; f < at + 480; ++f) ASSERT_EQ(std::lround(rec[f * 2] * 32768.0f), 200) << f;
  p->Release();
}

TEST_F(DirectSoundOutThreaded, AWriteWithoutRoomIsDropped) {
  // The device stands still: 110 ms into a 100 ms buffer leave the last
  // 10 ms chunk without room; it is dropped, not written over the unplayed.
  UseManualClock(true);
  D3DSound_Preview* p = Make(100);
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  std::vector<int16_t> s(5280 * 2, 7);
  EXPECT_EQ(p->PreviewAudioIntake(&stereo, s.data(), 5280 * 4, root), HRESULT_FROM_WIN32(111));
  EXPECT_NEAR(StatD(root, u"audio_drop"), 0.01, 1e-9);
  EXPECT_NEAR(StatD(root, u"audio_received"), 0.1, 1e-9);
  p->Release();
}

TEST_F(DirectSoundOutThreaded, GainsPanAndMixDown) {
  // The clock moves by hand: the writer cannot fall behind on a loaded machine.
  UseManualClock(true);
  D3DSound_Preview* p = Make(100);
  EXPECT_EQ(p->SetGain(0, std::nan("")), E_INVALIDARG);
  ASSERT_EQ(p->SetGain(0, 0.0), S_OK);
  ASSERT_EQ(p->SetGain(1, -20.0), S_OK);
  // 5.1 with a constant on each channel, mixed down by the table:
  // left 0 + 2 + 3 + 4, right 1 + 2 + 3 + 5.
  const int16_t v[6] = {100, 200, 1000, 2000, 30, 40};
  std::vector<int16_t> s(2400 * 6);
  for (size_t i = 0; i < s.size(); ++i) s[i] = v[i % 6];
  const K_AUD_PROPS surround{6, 48000, 16, 0};
  ASSERT_EQ(p->PreviewAudioIntake(&surround, s.data(), int64_t(s.size() * 2), root), S_OK);
  const auto vol = dst::Calls("SetVolume");
  const auto pan = dst::Calls("SetPan");
  ASSERT_EQ(vol.size(), 1u);
  ASSERT_EQ(pan.size(), 1u);
  EXPECT_EQ(vol[0].args[0], 0);
  EXPECT_EQ(pan[0].args[0], -2000);
  int ch = 0;
  for (int ms = 0; ms < 45; ++ms) {
    AdvanceClock(10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(WaitUntil([&] {
    AdvanceClock(1000);
    return Rendered(u"{a}", &ch).size() >= 1500 * 2;
  }));
  const std::vector<float> rec = Rendered(u"{a}", &ch);
  ASSERT_EQ(ch, 2);
  for (size_t f = 0; f < 1500; ++f) {
    ASSERT_EQ(int(std::lround(rec[f * 2] * 32768.0f)), 3130) << f;
    ASSERT_EQ(int(std::lround(rec[f * 2 + 1] * 32768.0f)), int(std::lround(3240 * 0.1))) << f;
  }
  p->Release();
}

// A device that cannot be made (no card) is asked once, not for every
// frame: the failure is kept until the output is closed or its device
// changes, and then the next frame asks again.
TEST_F(DirectSoundOutThreaded, FailedCreationIsNotRepeatedForEveryFrame) {
  D3DSound_Preview* p = Make(100);
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  dst::Faults f;
  f.create = DSERR_NODRIVER;
  dst::SetFaults(f);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p->PreviewAudioIntake(&stereo, nullptr, 1920 * 4, root), DSERR_NODRIVER);
  EXPECT_EQ(dst::CallCount("DirectSoundCreate8"), 1u);
  EXPECT_EQ(dst::CallCount("SetCooperativeLevel"), 0u);
  EXPECT_EQ(StatD(root, u"audio_received"), -1.0);  // nothing written
  // A close (the preview's stop, audio switched off) tries afresh.
  p->CloseDirectSound(true);
  EXPECT_EQ(p->PreviewAudioIntake(&stereo, nullptr, 1920 * 4, root), DSERR_NODRIVER);
  EXPECT_EQ(p->PreviewAudioIntake(&stereo, nullptr, 1920 * 4, root), DSERR_NODRIVER);
  EXPECT_EQ(dst::CallCount("DirectSoundCreate8"), 2u);
  // So does another device; once there is one, the frames play.
  dst::SetFaults({});
  EXPECT_EQ(p->SelectDevice(u"Phones"), S_OK);
  EXPECT_EQ(p->PreviewAudioIntake(&stereo, nullptr, 1920 * 4, root), S_OK);
  EXPECT_EQ(p->PreviewAudioIntake(&stereo, nullptr, 1920 * 4, root), S_OK);
  EXPECT_EQ(dst::CallCount("DirectSoundCreate8"), 3u);
  EXPECT_EQ(p->BufferSize(), 19200u);
  p->Release();
}

TEST_F(DirectSoundOutThreaded, FailedDeviceChangeRestoresTheOldDevice) {
  D3DSound_Preview* p = Make(100);
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  ASSERT_EQ(p->PreviewAudioIntake(&stereo, nullptr, 1920 * 4, root), S_OK);
  EXPECT_EQ(p->SelectDevice(u"Speakers"), S_OK);  // the default's own GUID: another device
  EXPECT_EQ(p->SelectDevice(u"Speakers"), S_FALSE);
  const GUID speakers = p->Device();
  // Clearing the new buffer fails: the old device comes back.
  dst::Faults f;
  f.lockFailures = 1;
  dst::SetFaults(f);
  EXPECT_EQ(p->SelectDevice(u"Phones"), DSERR_BUFFERLOST);
  EXPECT_EQ(p->Device(), speakers);
  EXPECT_EQ(p->BufferSize(), 19200u);
  EXPECT_EQ(p->PreviewAudioIntake(&stereo, nullptr, 1920 * 4, root), S_OK);
  EXPECT_EQ(p->SelectDevice(u"Phones"), S_OK);
  EXPECT_NE(p->Device(), speakers);
  p->Release();
}

}  // namespace
