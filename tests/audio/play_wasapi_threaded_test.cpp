#include <gtest/gtest.h>

#include <atomic>

#include "audio/play_wasapi.h"
#include "play_test_support.h"

namespace {

using namespace null_audio;
using namespace play_test;
using Clock = std::chrono::steady_clock;

constexpr K_AUD_PROPS kStereo16At48{2, 48000, 16, 0};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class PlayWASAPIThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    root = props_test::MakeNode(u"preview");
    silence.assign(1920 * 2, 0);
  }
  void TearDown() override { Reset(); }

  XMLParse::XMLNodePtr root;
  FrameMaker frames;
  std::vector<int16_t> silence;
};

TEST_F(PlayWASAPIThreaded, TheDeviceClockHoldsTheProducer) {
  // 25 fps frames of 1,920 samples pushed as fast as the calls return; the
  // endpoint's clock nominal, 5 % fast and 5 % slow. Device periods of 50 ms.
  const struct {
    double skew;
    int frames;
  } cases[] = {{1.0, 100}, {1.05, 250}, {0.95, 250}};
  for (const auto& c : cases) {
    Reset();
    EndpointConfig e = RenderEndpoint(u"{a}", u"Speakers", 500000);
    e.rateSkew = c.skew;
    AddEndpoint(e);
    KPlayWASAPI* p = nullptr;
    ASSERT_EQ(KPlayWASAPI::Create(&p), S_OK);
    ComPtr<IZTFrame> f = frames.Audio(kStereo16At48, 1920, silence.data());
    int64_t maxHeld = 0;
    const auto start = Clock::now();
    for (int i = 0; i < c.frames; ++i) {
      ASSERT_EQ(p->StartAudioOutput(nullptr, f.Get(), -1, root), S_OK) << i;
      int64_t held = 0;
      p->GetLineFormat(nullptr, &held);
      maxHeld = std::max(maxHeld, held);
    }
    const double took = Seconds(start);
    const double audio = c.frames * 0.04;
    // The producer finishes when the rest fits in the line and the endpoint.
    const double buffered = 2.0 * p->BufferFrames() / 48000.0 + 0.04;
    EXPECT_GT(took, audio / c.skew - buffered - 0.1) << c.skew;
    EXPECT_LT(took, audio / c.skew + 5.0) << c.skew;
    EXPECT_LE(maxHeld, 2 * int64_t(p->BufferFrames()) + 1920);
    EXPECT_EQ(Stat64(root, u"audio_drop"), 0);
    // The client starts after the first fill of one frame: a machine too
    // loaded to hand over the second frame within 40 ms runs dry once.
    EXPECT_LE(Stat64(root, u"audio_breaks", 0), 2);
    p->Release();
  }
}

TEST_F(PlayWASAPIThreaded, DeviceLossMidPlay) {
  AddEndpoint(RenderEndpoint(u"{a}", u"Speakers"));
  KPlayWASAPI* p = nullptr;
  ASSERT_EQ(KPlayWASAPI::Create(&p), S_OK);
  ComPtr<IZTFrame> f = frames.Audio(kStereo16At48, 1920, silence.data());
  for (int i = 0; i < 5; ++i) ASSERT_EQ(p->StartAudioOutput(u"Speakers", f.Get(), -1, root), S_OK);

  LoseEndpoint(u"{a}", 0);
  // The thread ends (it does not spin on the lost client).
  ASSERT_TRUE(WaitUntil([&] { return p->IsLost() && WorkerThreadState(&p->PlaybackThread()) == 0; }));
  // Every later call re-opens and reports the missing endpoint at once,
  // with an error other than the time-out: the code, not a clock, shows the
  // call did not wait for a device that is gone.
  for (int i = 0; i < 3; ++i) {
    const HRESULT hr = p->StartAudioOutput(u"Speakers", f.Get(), -1, root);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_NE(hr, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  }
  // Restored: the next frame plays.
  RestoreEndpoint(u"{a}");
  const size_t before = Rendered(u"{a}", nullptr).size();
  EXPECT_EQ(p->StartAudioOutput(u"Speakers", f.Get(), -1, root), S_OK);
  EXPECT_TRUE(WaitUntil([&] { return Rendered(u"{a}", nullptr).size() >= before + 1920 * 2; }));
  EXPECT_FALSE(p->IsLost());
  p->Release();
}

TEST_F(PlayWASAPIThreaded, SwitchesUnderAStreamingProducer) {
  AddEndpoint(RenderEndpoint(u"{a}", u"Speakers"));
  AddEndpoint(RenderEndpoint(u"{b}", u"Headphones"));
  KPlayWASAPI* p = nullptr;
  ASSERT_EQ(KPlayWASAPI::Create(&p), S_OK);
  ComPtr<IZTFrame> f = frames.Audio(kStereo16At48, 480, silence.data());
  ASSERT_EQ(p->StartAudioOutput(u"Speakers", f.Get(), -1, root), S_OK);
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread producer([&] {
    while (!done.load()) {
      const HRESULT hr = p->StartAudioOutput(nullptr, f.Get(), 200000, root);
      if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_TIMEOUT)) ++failures;
    }
  });
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(p->SelectAudioOutputDevice(i % 2 ? u"Speakers" : u"Headphones", nullptr, root), S_OK);
    if (i % 10 == 0) p->SetVolume(-1, -3.0);
  }
  done.store(true);
  producer.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Initializes(u"{a}").size() + Initializes(u"{b}").size(), 101u);
  p->Close(true);
  EXPECT_FALSE(p->IsOpen());
  p->Release();
}

}  // namespace
