#include "audio/play_wasapi.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "play_test_support.h"

namespace {

using namespace null_audio;
using namespace play_test;

constexpr K_AUD_PROPS kStereo16At48{2, 48000, 16, 0};

class PlayWASAPI : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    AddEndpoint(RenderEndpoint(u"{a}", u"Speakers"));
    AddEndpoint(RenderEndpoint(u"{b}", u"Headphones"));
    SetDefault(eRender, u"{a}");
    root = props_test::MakeNode(u"preview");
    ASSERT_EQ(KPlayWASAPI::Create(&play), S_OK);
  }
  void TearDown() override {
    if (play) play->Release();
    Reset();
  }

  // A frame of 10 ms of 16-bit stereo silence at 48 kHz.
  ComPtr<IZTFrame> Short() { return frames.Audio(kStereo16At48, 480, silence.data()); }

  XMLParse::XMLNodePtr root;
  KPlayWASAPI* play = nullptr;
  FrameMaker frames;
  std::vector<int16_t> silence = std::vector<int16_t>(4800 * 2, 0);
};

TEST_F(PlayWASAPI, CreateAndBadInput) {
  EXPECT_EQ(KPlayWASAPI::Create(nullptr), E_POINTER);
  EXPECT_EQ(play->StartAudioOutput(nullptr, nullptr, -1, root), E_POINTER);
  // Anything that is not a frame.
  EXPECT_EQ(play->StartAudioOutput(nullptr, root.get(), -1, root), E_NOINTERFACE);
  EXPECT_EQ(play->SetVolume(0, std::nan("")), E_INVALIDARG);
  EXPECT_EQ(play->ApplyVolume(), S_FALSE);  // no client yet
}

TEST_F(PlayWASAPI, FramesWithoutAudioOpenNothing) {
  const struct {
    K_AUD_PROPS audio;
    int32_t samples;
  } cases[] = {
      {{0, 0, 0, 0}, 0},          // no audio format
      {{-1, 48000, 16, 0}, 480},  // negative channels: no audio
      {kStereo16At48, 0},         // a format without samples
  };
  for (const auto& c : cases) {
    ComPtr<IZTFrame> f = frames.Audio(c.audio, c.samples, c.samples ? silence.data() : nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(play->StartAudioOutput(nullptr, f.Get(), -1, root), S_FALSE);
  }
  EXPECT_TRUE(Initializes(u"{a}").empty());
  EXPECT_FALSE(play->IsOpen());
}

TEST_F(PlayWASAPI, DeviceSelection) {
  ComPtr<IZTFrame> f = Short();
  EXPECT_EQ(play->StartAudioOutput(u"Nothing", f.Get(), -1, root), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(play->IsOpen());

  // The same name twice opens once; a null name keeps the open endpoint.
  EXPECT_EQ(play->StartAudioOutput(u"Headphones", f.Get(), -1, root), S_OK);
  EXPECT_EQ(play->StartAudioOutput(u"Headphones", f.Get(), -1, root), S_OK);
  EXPECT_EQ(play->StartAudioOutput(nullptr, f.Get(), -1, root), S_OK);
  EXPECT_EQ(Initializes(u"{b}").size(), 1u);
  EXPECT_TRUE(Initializes(u"{a}").empty());

  // Another name closes and re-opens; the default entry and the empty name
  // reach the default endpoint.
  EXPECT_EQ(play->StartAudioOutput(u"Default Audio Device", f.Get(), -1, root), S_OK);
  EXPECT_EQ(Initializes(u"{a}").size(), 1u);
  EXPECT_GE(StopCount(u"{b}"), 1);
  EXPECT_EQ(play->StartAudioOutput(u"", f.Get(), -1, root), S_OK);
  EXPECT_EQ(Initializes(u"{a}").size(), 2u);

  // Opening: shared mode, polled, the minimum period, periodicity 0, the
  // mix format as an extensible record; statistics written.
  const InitializeRecord r = Initializes(u"{a}").back();
  EXPECT_EQ(r.mode, AUDCLNT_SHAREMODE_SHARED);
  EXPECT_EQ(r.flags, 0u);
  EXPECT_EQ(r.duration, 100000);
  EXPECT_EQ(r.periodicity, 0);
  EXPECT_EQ(r.format.Format.wFormatTag, WAVE_FORMAT_EXTENSIBLE);
  EXPECT_EQ(r.format.SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
  EXPECT_EQ(Stat64(root, u"audio_drop"), 0);
  EXPECT_EQ(Stat64(root, u"audio_dup"), 0);
  K_AUD_PROPS line{};
  play->GetLineFormat(&line, nullptr);
  EXPECT_EQ(line.nChannels, 2);
  EXPECT_EQ(line.nSamplesPerSec, 48000);
  EXPECT_EQ(line.nBitsPerSample, -32);

  // Exclusive mode when the owner asks for it.
  XMLParse::PropsSetBool(root, u"audio.exclusive_mode", true);
  EXPECT_EQ(play->StartAudioOutput(u"Speakers", f.Get(), -1, root), S_OK);
  EXPECT_EQ(Initializes(u"{a}").back().mode, AUDCLNT_SHAREMODE_EXCLUSIVE);

  play->Close(true);
  EXPECT_FALSE(play->IsOpen());
}

TEST_F(PlayWASAPI, OpeningFailures) {
  // Three Initialize failures open on the fourth try; four give the error,
  // as do a refused format and a failed activation.
  const struct {
    int initFailures;
    HRESULT formatFault;
    HRESULT activateFault;
    HRESULT expected;
    size_t initializes;
  } cases[] = {
      {3, S_OK, S_OK, S_OK, 4},
      {4, S_OK, S_OK, AUDCLNT_E_UNSUPPORTED_FORMAT, 4},
      {0, AUDCLNT_E_UNSUPPORTED_FORMAT, S_OK, AUDCLNT_E_UNSUPPORTED_FORMAT, 0},
      {0, S_OK, E_ACCESSDENIED, E_ACCESSDENIED, 0},
  };
  for (const auto& c : cases) {
    Reset();
    AddEndpoint(RenderEndpoint(u"{a}", u"Speakers"));
    EndpointFaults faults;
    faults.initializeFailures = c.initFailures;
    faults.formatSupported = c.formatFault;
    faults.activate = c.activateFault;
    SetFaults(u"{a}", faults);
    KPlayWASAPI* p = nullptr;
    ASSERT_EQ(KPlayWASAPI::Create(&p), S_OK);
    ComPtr<IZTFrame> f = Short();
    EXPECT_EQ(p->StartAudioOutput(nullptr, f.Get(), -1, root), c.expected) << c.initFailures;
    EXPECT_EQ(Initializes(u"{a}").size(), c.initializes);
    EXPECT_EQ(p->IsOpen(), c.expected == S_OK);
    p->Release();
  }
}

TEST_F(PlayWASAPI, VolumeTable) {
  ComPtr<IZTFrame> f = Short();
  ASSERT_EQ(play->StartAudioOutput(nullptr, f.Get(), -1, root), S_OK);
  const struct {
    int32_t channel;
    double db;
    float gain0, gain1, passed1;
  } cases[] = {
      {-1, -6.0, 0.501187f, 0.501187f, 0.501187f},
      {40, 0.0, 1.0f, 1.0f, 1.0f},
      {1, -20.0, 1.0f, 0.1f, 0.1f},
      // Stored as set, passed limited to full scale.
      {1, 20.0, 1.0f, 10.0f, 1.0f},
      {1, -INFINITY, 1.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(play->SetVolume(c.channel, c.db), S_OK);
    EXPECT_NEAR(play->Gain(0), c.gain0, 1e-5);
    EXPECT_NEAR(play->Gain(1), c.gain1, 1e-5);
    EXPECT_NEAR(play->Gain(31), c.channel == 1 ? play->Gain(0) : c.gain0, 1e-5);
    const auto v = Volumes(u"{a}");
    ASSERT_FALSE(v.empty());
    ASSERT_EQ(v.back().size(), 2u);
    EXPECT_NEAR(v.back()[1], c.passed1, 1e-5);
  }
}

TEST_F(PlayWASAPI, DropWhenFullAndNoWait) {
  // A stalled endpoint never drains: with a maximum wait of 0 the line
  // fills until a frame is dropped, counted once.
  StallClock(u"{a}", true);
  ComPtr<IZTFrame> f = Short();
  // First the playback thread moves what fits into the stalled endpoint, so
  // the line's count below does not depend on how soon that thread ran.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(play->StartAudioOutput(nullptr, f.Get(), 0, root), S_OK);
  ASSERT_TRUE(WaitUntil([&] {
    int64_t inLine = -1;
    play->GetLineFormat(nullptr, &inLine);
    return inLine == 0;
  }));
  HRESULT hr = S_OK;
  int calls = 0;
  for (; calls < 200 && hr == S_OK; ++calls) hr = play->StartAudioOutput(nullptr, f.Get(), 0, root);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  EXPECT_EQ(Stat64(root, u"audio_drop"), 1);
  int64_t held = 0;
  play->GetLineFormat(nullptr, &held);
  EXPECT_GT(held, 480 + int64_t(play->BufferFrames()));
  EXPECT_LE(held, 480 * 2 + 2 * int64_t(play->BufferFrames()));
}

// Above the line's own bound of sound, "audio_play.buffer_max" never makes
// the producer wait, so a frame put into a full line pushes out the oldest
// sound: each such frame counts as a drop. Without a render client nothing
// is ever played, so the count is exact.
TEST_F(PlayWASAPI, FramesPushingSoundOutAtTheLinesBoundAreCountedAsDrops) {
  constexpr int64_t kBound = KAudioBuffer2::kMaxHeldSeconds;
  constexpr int32_t kRate = 8000;  // a small line: 110 s of mono 16-bit in 1.76 MB
  const struct {
    int64_t seconds;  // frames of one second first
    int64_t short40;  // then frames of 40 ms
    int64_t drops;    // frames that found the line at its bound
  } cases[] = {{120, 0, 10}, {kBound, 0, 0}, {kBound + 1, 0, 1}, {kBound, 25, 25}, {kBound - 1, 25, 0}};
  null_audio::EndpointConfig mono = RenderEndpoint(u"{m}", u"Mono");
  mono.mixFormat = PcmFormat(1, kRate, 16);
  AddEndpoint(mono);
  const K_AUD_PROPS format{1, kRate, 16, 0};
  std::vector<int16_t> tone = Tone16(1, kRate, 1000.0, 8000.0, 0, kRate);
  ComPtr<IZTFrame> second = frames.Audio(format, kRate, tone.data());
  ComPtr<IZTFrame> short40 = frames.Audio(format, kRate / 25, tone.data());
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s + " << c.short40 << " x 40 ms");
    EndpointFaults faults;
    faults.noRenderClient = true;
    SetFaults(u"{m}", faults);
    StallClock(u"{m}", true);
    XMLParse::XMLNodePtr owner = props_test::MakeNode(u"preview");
    XMLParse::PropsSetDouble(owner, u"audio_play.buffer_max", 200.0);
    KPlayWASAPI* p = nullptr;
    ASSERT_EQ(KPlayWASAPI::Create(&p), S_OK);
    int64_t ok = 0;
    for (int64_t i = 0; i < c.seconds; ++i) ok += p->StartAudioOutput(u"Mono", second.Get(), 0, owner) == S_OK;
    for (int64_t i = 0; i < c.short40; ++i) ok += p->StartAudioOutput(u"Mono", short40.Get(), 0, owner) == S_OK;
    EXPECT_EQ(ok, c.seconds + c.short40);
    EXPECT_EQ(Stat64(owner, u"audio_drop"), c.drops);
    K_AUD_PROPS line{};
    int64_t held = 0;
    p->GetLineFormat(&line, &held);
    EXPECT_EQ(line.nSamplesPerSec, kRate);
    EXPECT_EQ(held, std::min(c.seconds * kRate + c.short40 * (kRate / 25), kBound * kRate));
    p->Release();
    SetFaults(u"{m}", {});
  }
}

// The output writes its values into its owner's "stat" node, which holds
// the owner's own counts too: opening clears the output's values alone.
TEST_F(PlayWASAPI, OpeningClearsOnlyItsOwnStatistics) {
  XMLParse::XMLNodePtr stat = XMLParse::FindChildByPath(root, u"stat", true);
  XMLParse::PropsSetInt64(stat, u"video_received", 8526);
  XMLParse::PropsSetInt64(stat, u"video_rendered", 8520);
  XMLParse::PropsSetDouble(stat, u"fps_in", 25.0);
  for (const char16_t* key : {u"audio_breaks", u"audio_drop", u"audio_dup"}) XMLParse::PropsSetInt64(stat, key, 7);
  for (const char16_t* key : {u"audio_padding_msec", u"audio_input_msec", u"audio_latency_msec", u"audio_buffer_msec"})
    XMLParse::PropsSetDouble(stat, key, 7.5);
  ASSERT_EQ(play->StartAudioOutput(nullptr, Short().Get(), -1, root), S_OK);
  EXPECT_EQ(Stat64(root, u"video_received"), 8526);
  EXPECT_EQ(Stat64(root, u"video_rendered"), 8520);
  EXPECT_EQ(XMLParse::PropsGetDouble(stat, u"fps_in", -1.0), 25.0);
  EXPECT_EQ(Stat64(root, u"audio_drop"), 0);
  EXPECT_EQ(Stat64(root, u"audio_dup"), 0);
  EXPECT_EQ(Stat64(root, u"audio_breaks"), -1);
  EXPECT_EQ(XMLParse::PropsGetDouble(stat, u"audio_padding_msec", -1.0), -1.0);
  EXPECT_EQ(XMLParse::PropsGetDouble(stat, u"audio_input_msec", -1.0), -1.0);
  EXPECT_NE(XMLParse::PropsGetDouble(stat, u"audio_buffer_msec", -1.0), 7.5);
  // A close and a new opening (a frame without sound, then one with it) the same.
  play->Close(false);
  ASSERT_EQ(play->StartAudioOutput(nullptr, Short().Get(), -1, root), S_OK);
  EXPECT_EQ(Stat64(root, u"video_received"), 8526);
}

// Audio the line cannot take (a depth of 5 bytes has no conversion) is
// left out without failing the call: the output stays open and the next
// frame plays.
TEST_F(PlayWASAPI, RefusedAudioIsLeftOutAndTheOutputStays) {
  ASSERT_EQ(play->StartAudioOutput(nullptr, Short().Get(), -1, root), S_OK);
  ASSERT_TRUE(play->IsOpen());
  int64_t before = -1;
  play->GetLineFormat(nullptr, &before);
  std::vector<uint8_t> wide(480 * 2 * 5, 0xC0);
  ComPtr<IZTFrame> refused = frames.Audio({2, 48000, 40, 0}, 480, wide.data());
  ASSERT_TRUE(refused);
  EXPECT_EQ(play->StartAudioOutput(nullptr, refused.Get(), -1, root), S_OK);
  EXPECT_TRUE(play->IsOpen());
  EXPECT_EQ(Initializes(u"{a}").size(), 1u);
  int64_t after = -1;
  play->GetLineFormat(nullptr, &after);
  EXPECT_LE(after, before);  // nothing of the refused frame was appended
  std::vector<int16_t> loud = Tone16(2, 48000, 1000.0, 20000.0, 0, 480);
  ASSERT_EQ(play->StartAudioOutput(nullptr, frames.Audio(kStereo16At48, 480, loud.data()).Get(), -1, root), S_OK);
  int ch = 0;
  EXPECT_TRUE(WaitUntil([&] {
    for (float v : Rendered(u"{a}", &ch))
      if (v != 0.0f) return true;
    return false;
  }));
}

// An endpoint whose mix format is unsigned 8-bit: the line takes that
// format, so each round writes one byte a sample into the endpoint's buffer
// (never more than it holds), and every 16-bit value plays as the formula
// gives it: 128 + 128 x rounded and clamped, x = v / 32768.
TEST_F(PlayWASAPI, EightBitEndpointPlaysEveryValue) {
  Reset();
  null_audio::EndpointConfig eight = RenderEndpoint(u"{a}", u"Speakers");
  eight.mixFormat = PcmFormat(2, 48000, 8);
  AddEndpoint(eight);
  std::vector<int16_t> all(65536);
  for (int v = -32768; v < 32768; ++v) all[size_t(v + 32768)] = int16_t(v);
  // Paused frames too, whose silence is 128.
  for (size_t at = 0; at < all.size(); at += 960) {
    const int32_t frames480 = int32_t(std::min<size_t>(960, all.size() - at) / 2);
    ASSERT_EQ(play->StartAudioOutput(nullptr, frames.Audio(kStereo16At48, frames480, &all[at]).Get(), -1, root), S_OK);
  }
  ASSERT_EQ(play->StartAudioOutput(nullptr, frames.Audio(kStereo16At48, 480, all.data(), eKFF_Pause).Get(), -1, root),
            S_OK);
  K_AUD_PROPS line{};
  play->GetLineFormat(&line, nullptr);
  EXPECT_EQ(line.nBitsPerSample, 8);
  int ch = 0;
  ASSERT_TRUE(WaitUntil([&] { return Rendered(u"{a}", &ch).size() >= all.size() + 960; }));
  const std::vector<float> rec = Rendered(u"{a}", &ch);
  ASSERT_EQ(ch, 2);
  for (size_t i = 0; i < all.size(); ++i) {
    const double y = std::round(128.0 + 128.0 * (all[i] / 32768.0));
    const double b = y < 0 ? 0 : y > 255 ? 255 : y;
    ASSERT_EQ(rec[i], float((b - 128.0) / 128.0)) << all[i];
  }
  for (size_t i = all.size(); i < all.size() + 960; ++i) ASSERT_EQ(rec[i], 0.0f) << i;
}

TEST_F(PlayWASAPI, PausedFrameAndBreaks) {
  // A paused frame plays silence of its length, whatever its bytes hold.
  std::vector<int16_t> loud = Tone16(2, 48000, 1000.0, 20000.0, 0, 480);
  ComPtr<IZTFrame> paused = frames.Audio(kStereo16At48, 480, loud.data(), eKFF_Pause);
  ASSERT_EQ(play->StartAudioOutput(nullptr, paused.Get(), -1, root), S_OK);
  int ch = 0;
  ASSERT_TRUE(WaitUntil([&] { return Rendered(u"{a}", &ch).size() >= 480 * 2; }));
  for (float v : Rendered(u"{a}", &ch)) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(Stat64(root, u"audio_breaks"), -1);

  // The endpoint has consumed all it was given, so it has run dry when the
  // next frame comes: one break, and "audio_dup" follows the break count.
  // It is written after the count: waiting on it sees both.
  ComPtr<IZTFrame> tone = frames.Audio(kStereo16At48, 480, loud.data());
  ASSERT_EQ(play->StartAudioOutput(nullptr, tone.Get(), -1, root), S_OK);
  ASSERT_TRUE(WaitUntil([&] { return Stat64(root, u"audio_dup") >= 1; }));
  EXPECT_EQ(Stat64(root, u"audio_dup"), Stat64(root, u"audio_breaks"));
  EXPECT_EQ(Stat64(root, u"audio_breaks"), 1);
}

TEST_F(PlayWASAPI, ToneThroughRateMatchingAndVolume) {
  // 1 kHz 16-bit stereo at 44.1 kHz in 25 fps frames, to a 48 kHz float endpoint.
  const double amplitude = 16000.0;
  for (double db : {0.0, -6.0}) {
    Reset();
    AddEndpoint(RenderEndpoint(u"{a}", u"Speakers"));
    KPlayWASAPI* p = nullptr;
    ASSERT_EQ(KPlayWASAPI::Create(&p), S_OK);
    EXPECT_EQ(p->SetVolume(-1, db), S_FALSE);  // stored for the opening
    int64_t sent = 0;
    for (int i = 0; i < 25; ++i) {
      std::vector<int16_t> s = Tone16(2, 44100, 1000.0, amplitude, sent, 1764);
      ComPtr<IZTFrame> f = frames.Audio(K_AUD_PROPS{2, 44100, 16, 0}, 1764, s.data());
      ASSERT_EQ(p->StartAudioOutput(nullptr, f.Get(), -1, root), S_OK);
      sent += 1764;
    }
    int ch = 0;
    ASSERT_TRUE(WaitUntil([&] { return Rendered(u"{a}", &ch).size() >= 2 * 46000; }));
    const std::vector<float> rec = Rendered(u"{a}", &ch);
    ASSERT_EQ(ch, 2);
    for (int c = 0; c < 2; ++c) {
      const SineFit fit = FitSine(Channel(rec, 2, c, 2000, 40000), 48000.0);
      EXPECT_NEAR(fit.frequency, 1000.0, 0.5);
      const double expected = 0.98 * amplitude / 32767.5 * std::pow(10.0, db / 20.0);
      EXPECT_NEAR(20.0 * std::log10(fit.amplitude / expected), 0.0, 0.05) << db;
      EXPECT_LT(fit.residualDb, -60.0);
    }
    p->Release();
  }
}

}  // namespace
