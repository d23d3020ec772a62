#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "audio/play_wasapi.h"
#include "play_test_support.h"
#include "support/blocked_threads.h"

namespace {

using namespace null_audio;
using namespace play_test;

constexpr K_AUD_PROPS kStereo16At48{2, 48000, 16, 0};

// The kernel ids of this process's threads, sorted.
std::vector<pid_t> ThreadIds() {
  std::vector<pid_t> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.push_back(pid_t(std::stol(entry.path().filename().string())));
  std::sort(ids.begin(), ids.end());
  return ids;
}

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
  // 25 fps frames of 1,920 samples pushed by a producer thread as fast as the
  // calls return; the endpoint's clock nominal, 5 % fast and 5 % slow. Device
  // periods of 50 ms (a buffer of 100 ms). The clock moves only by hand, in
  // steps of 20 ms, and only once both threads have done all they can: the
  // producer then waits for room, the playback thread for the clock. So the
  // producer can get ahead of the device by no more than the line and the
  // endpoint hold, however long the wall-clock run takes.
  constexpr REFERENCE_TIME kStep = 200000;
  constexpr int64_t kFrame = 1920;
  const struct {
    double skew;
    int frames;
  } cases[] = {{1.0, 100}, {1.05, 250}, {0.95, 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "skew " << c.skew);
    Reset();
    UseManualClock(true);
    EndpointConfig e = RenderEndpoint(u"{a}", u"Speakers", 500000);
    e.rateSkew = c.skew;
    AddEndpoint(e);
    KPlayWASAPI* p = nullptr;
    ASSERT_EQ(KPlayWASAPI::Create(&p), S_OK);
    ComPtr<IZTFrame> f = frames.Audio(kStereo16At48, int32_t(kFrame), silence.data());
    const int64_t total = c.frames * kFrame;
    const REFERENCE_TIME start = ClockNow();

    std::atomic<int64_t> pushed{0};
    std::atomic<bool> done{false};
    std::atomic<pid_t> producerId{0};
    std::atomic<int> failedCall{-1};
    std::latch go(1);
    int64_t maxHeld = 0;
    // The producer starts before the snapshot of threads below, so that it
    // and whatever the runtime starts along with a first thread are not
    // taken for the playback's.
    std::thread producer([&] {
      producerId.store(test_support::ThisThreadId());
      go.wait();
      for (int i = 1; i < c.frames; ++i) {
        if (p->StartAudioOutput(nullptr, f.Get(), -1, root) != S_OK) {
          failedCall.store(i);
          break;
        }
        // Counted before anything else, so that no wait comes between the
        // last frame and the flag.
        pushed.fetch_add(kFrame);
        if (i + 1 == c.frames) done.store(true);
        int64_t held = 0;
        p->GetLineFormat(nullptr, &held);
        maxHeld = std::max(maxHeld, held);
      }
      done.store(true);
    });
    const bool producerUp = WaitUntil([&] { return producerId.load() != 0; });

    // The first frame opens the endpoint; the thread that appears is the playback's.
    const std::vector<pid_t> before = ThreadIds();
    const HRESULT first = p->StartAudioOutput(nullptr, f.Get(), -1, root);
    const std::vector<pid_t> after = ThreadIds();
    std::vector<pid_t> playback;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(playback));
    const int64_t buffer = p->BufferFrames();
    p->GetLineFormat(nullptr, &maxHeld);
    pushed.store(kFrame);
    go.count_down();

    // What the endpoint has played by the clock (it never runs dry here).
    auto played = [&] { return int64_t(double(ClockNow() - start) * c.skew * 48000.0 / 10000000.0); };
    // Nothing moves until the clock does: the producer has finished or waits
    // for room (the line holds at least the endpoint's buffer; need-data is
    // signalled only below that), and the playback thread has filled the
    // endpoint above three quarters or has emptied the line. Read in this
    // order, a frame that arrives meanwhile makes the endpoint look emptier,
    // never fuller.
    auto quiet = [&] {
      const bool finished = done.load();
      const int64_t in = pushed.load();
      int64_t held = 0;
      p->GetLineFormat(nullptr, &held);
      const int64_t padding = in - held - played();
      return (finished || held >= buffer) && (held == 0 || 4 * padding > 3 * buffer);
    };
    // Polls (up to 20 s: the machine may be loaded) for a quiet moment.
    auto settle = [&] {
      return WaitUntil([&] {
               if (failedCall.load() >= 0) return true;
               std::vector<pid_t> tids = playback;
               if (!done.load()) tids.push_back(producerId.load());
               return quiet() && test_support::ThreadsInFutexWait(tids) && test_support::AwaitThreadsBlocked(tids) &&
                      quiet();
             }) &&
             failedCall.load() < 0;
    };

    bool settled = producerUp && first == S_OK && playback.size() == 1 && buffer > 0 && settle();
    const int maxSteps = int(double(total) * 10000000.0 / 48000.0 / c.skew / double(kStep)) + 50;
    for (int step = 0; settled && !done.load() && step < maxSteps; ++step) {
      AdvanceClock(kStep);
      settled = settle();
    }
    const bool finished = done.load();
    const int64_t playedAtEnd = played();
    // On a failure the real clock lets the producer run out.
    if (!finished) UseManualClock(false);
    producer.join();

    ASSERT_TRUE(producerUp);
    EXPECT_EQ(first, S_OK);
    EXPECT_EQ(playback.size(), 1u);
    EXPECT_TRUE(settled);
    EXPECT_TRUE(finished);
    EXPECT_EQ(failedCall.load(), -1);
    // The producer finishes only once the device has played all but what the
    // line (at most the buffer and a frame) and the endpoint (its buffer) hold
    // (a frame for the rounding of the clock).
    EXPECT_GE(playedAtEnd + 1, total - (2 * buffer + kFrame));
    // While it runs, a quiet moment has the line at the buffer or above and
    // the endpoint above three quarters: the step after the device has played
    // all but that finds it done.
    const int64_t stepFrames = int64_t(std::ceil(double(kStep) * c.skew * 48000.0 / 10000000.0));
    EXPECT_LE(playedAtEnd, total - 7 * buffer / 4 + stepFrames);
    // The endpoint was never empty: it consumed every frame its clock played.
    if (finished) {
      int channels = 0;
      const int64_t consumed = RenderedFrames(u"{a}");
      Rendered(u"{a}", &channels);
      EXPECT_EQ(channels, 2);
      EXPECT_NEAR(double(consumed), double(playedAtEnd), 1.0);
    }
    EXPECT_LE(maxHeld, 2 * buffer + kFrame);
    EXPECT_EQ(Stat64(root, u"audio_drop"), 0);
    EXPECT_EQ(Stat64(root, u"audio_breaks", 0), 0);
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
