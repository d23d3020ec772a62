#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>

#include "audio/play_wasapi.h"
#include "device_stand_ins/audio/audio_backend.h"
#include "play_test_support.h"
#include "support/alsa_file_config.h"

namespace {

#ifdef ZT_HAVE_ALSA

using namespace play_test;

// A player on the ALSA back-end; when the object goes, also when a test fails
// on the way, the player is closed and released and the back-end choice undone.
struct AlsaPlayer {
  AlsaPlayer() {
    OverrideAudioBackend(FindAudioBackend("alsa"));
    KPlayWASAPI::Create(&p);
  }
  ~AlsaPlayer() {
    if (p) {
      p->Close(true);
      p->Release();
    }
    OverrideAudioBackend(nullptr);
  }
  AlsaPlayer(const AlsaPlayer&) = delete;
  AlsaPlayer& operator=(const AlsaPlayer&) = delete;
  KPlayWASAPI* p = nullptr;
};

TEST(PlayAlsaThreaded, ToneThroughTheWasapiRoadLandsInTheFile) {
  AlsaFileConfig config;
  config.Install();
  AlsaPlayer player;
  XMLParse::XMLNodePtr root = props_test::MakeNode(u"preview");
  FrameMaker frames;
  KPlayWASAPI* p = player.p;
  ASSERT_NE(p, nullptr);
  const double amplitude = 16000.0;
  HRESULT hr = S_OK;
  for (int i = 0; i < 25 && SUCCEEDED(hr); ++i) {
    std::vector<int16_t> s = Tone16(2, 48000, 1000.0, amplitude, int64_t(i) * 1920, 1920);
    ComPtr<IZTFrame> f = frames.Audio(K_AUD_PROPS{2, 48000, 16, 0}, 1920, s.data());
    hr = p->StartAudioOutput(nullptr, f.Get(), -1, root);
  }
  if (FAILED(hr)) GTEST_SKIP() << "libasound cannot open the file playback PCM: " << std::hex << hr;
  WaitUntil([&] {
    int64_t held = 0;
    p->GetLineFormat(nullptr, &held);
    return held == 0;
  });
  p->Close(true);  // closes the PCM: the file is complete

  std::vector<float> samples;
  {
    std::ifstream again(config.played, std::ios::binary | std::ios::ate);
    const std::streamsize n = again.tellg();
    again.seekg(0);
    samples.resize(size_t(n) / 4);
    again.read(reinterpret_cast<char*>(samples.data()), n);
  }
  ASSERT_GE(samples.size(), size_t(40000) * 2);
  for (int c = 0; c < 2; ++c) {
    const SineFit fit = FitSine(Channel(samples, 2, c, 0, 40000), 48000.0);
    EXPECT_NEAR(fit.frequency, 1000.0, 0.5);
    // Equal rates pass the line without resampling: (x + 0.5) / 32767.5.
    EXPECT_NEAR(20.0 * std::log10(fit.amplitude / (amplitude / 32767.5)), 0.0, 0.05);
    EXPECT_LT(fit.residualDb, -60.0);
  }
}

// A sink that plays like a device, on a clock the test moves, and whose
// delay query does not see an underrun: after one it keeps answering the
// delay it had, while its state and room tell (as plugins of sound servers
// without a delay callback do).
class PacedSink {
 public:
  explicit PacedSink(int64_t buffer) : m_buffer(buffer) {}
  // libasound's calls, with the state, room and delay of this sink; told of
  // every write and prepare.
  alsa_audio::PcmCalls Calls() {
    alsa_audio::PcmCalls c = alsa_audio::LibasoundCalls();
    const alsa_audio::PcmCalls real = c;
    c.state = [this, real](snd_pcm_t* pcm) { return InUnderrun() ? SND_PCM_STATE_XRUN : real.state(pcm); };
    c.avail = [this](snd_pcm_t*) { return snd_pcm_sframes_t(Avail()); };
    c.delay = [this](snd_pcm_t*, snd_pcm_sframes_t* frames) {
      int64_t d = 0;
      const int err = Delay(&d);
      *frames = snd_pcm_sframes_t(d);
      return err;
    };
    c.writei = [this, real](snd_pcm_t* pcm, const void* data, snd_pcm_uframes_t frames) {
      const snd_pcm_sframes_t n = real.writei(pcm, data, frames);
      if (n >= 0) Written(n);
      return n;
    };
    c.prepare = [this, real](snd_pcm_t* pcm) {
      const int err = real.prepare(pcm);
      if (m_counting) Prepared();
      return err;
    };
    return c;
  }
  // From now on prepares are the sink's (not the opening's).
  void Count() { m_counting = true; }
  bool InUnderrun() {
    std::lock_guard<std::mutex> g(m_m);
    return m_xrun;
  }
  int64_t Avail() {
    std::lock_guard<std::mutex> g(m_m);
    return m_xrun ? -EPIPE : m_buffer - m_queued;
  }
  int Delay(int64_t* frames) {
    std::lock_guard<std::mutex> g(m_m);
    *frames = m_xrun ? m_stale : m_queued;
    return 0;
  }
  void Written(int64_t frames) {
    std::lock_guard<std::mutex> g(m_m);
    m_queued += frames;
    m_written += frames;
  }
  void Prepared() {
    std::lock_guard<std::mutex> g(m_m);
    m_xrun = false;
    m_queued = 0;
    ++m_prepares;
  }
  // The device plays frames; past what it holds it runs dry.
  void Play(int64_t frames) {
    std::lock_guard<std::mutex> g(m_m);
    if (frames > m_queued) {
      m_xrun = true;
      m_stale = m_queued;
      m_queued = 0;
    } else {
      m_queued -= frames;
    }
  }
  int64_t Queued() {
    std::lock_guard<std::mutex> g(m_m);
    return m_queued;
  }
  int64_t Written() {
    std::lock_guard<std::mutex> g(m_m);
    return m_written;
  }
  int Prepares() {
    std::lock_guard<std::mutex> g(m_m);
    return m_prepares;
  }

 private:
  std::mutex m_m;
  std::atomic<bool> m_counting{false};
  const int64_t m_buffer;
  int64_t m_queued = 0, m_written = 0, m_stale = 0;
  bool m_xrun = false;
  int m_prepares = 0;
};

TEST(PlayAlsaThreaded, AStallLongerThanTheBufferIsOneBreakAndPlaybackGoesOn) {
  AlsaFileConfig config;
  config.Install();
  // Gone in reverse order: the player's streams before the calls they make,
  // the calls before the sink they ask.
  std::optional<PacedSink> sink;
  std::optional<ScopedPcmCalls> seam;
  AlsaPlayer player;
  XMLParse::XMLNodePtr root = props_test::MakeNode(u"preview");
  FrameMaker frames;
  KPlayWASAPI* p = player.p;
  ASSERT_NE(p, nullptr);
  int64_t sent = 0;
  auto feed = [&](int count) {
    HRESULT hr = S_OK;
    for (int i = 0; i < count && SUCCEEDED(hr); ++i, sent += 960) {
      std::vector<int16_t> s = Tone16(2, 48000, 1000.0, 8000.0, sent, 960);
      ComPtr<IZTFrame> f = frames.Audio(K_AUD_PROPS{2, 48000, 16, 0}, 960, s.data());
      hr = p->StartAudioOutput(nullptr, f.Get(), 0, root);
    }
    return hr;
  };
  // The buffer is known once the output is open: the sink takes its size.
  ASSERT_EQ(feed(1), S_OK);
  const int64_t buffer = p->BufferFrames();
  ASSERT_GT(buffer, 4);
  p->Close(true);
  sink.emplace(buffer);
  seam.emplace(sink->Calls());
  sent = 0;
  ASSERT_EQ(feed(1), S_OK);
  sink->Count();  // opened: every prepare from now on is a recovery
  feed(3);        // what does not fit the line waits for the next round
  // Playing: the device takes a quarter of its buffer at a time, never
  // running dry, while the line still holds sound.
  ASSERT_TRUE(WaitUntil([&] { return sink->Queued() > buffer / 2; }));
  for (int round = 0; round < 8; ++round) {
    const int64_t before = sink->Written();
    sink->Play(std::max<int64_t>(0, std::min(buffer / 4, sink->Queued() - 1)));
    feed(1);
    ASSERT_TRUE(WaitUntil([&] { return sink->Written() > before; })) << round;
  }
  EXPECT_EQ(Stat64(root, u"audio_breaks", 0), 0);
  // The host stalls: the device plays everything and more, then runs dry.
  sink->Play(sink->Queued() + buffer);
  const int64_t atStall = sink->Written();
  feed(2);
  ASSERT_TRUE(WaitUntil([&] { return sink->Written() > atStall; })) << "playback stopped for good";
  for (int round = 0; round < 8; ++round) {
    const int64_t before = sink->Written();
    sink->Play(std::max<int64_t>(0, std::min(buffer / 4, sink->Queued() - 1)));
    feed(1);
    ASSERT_TRUE(WaitUntil([&] { return sink->Written() > before; })) << round;
  }
  EXPECT_EQ(sink->Prepares(), 1);
  EXPECT_EQ(Stat64(root, u"audio_breaks", 0), 1);
}

// A PCM that fails every call once playing: after the bounded recoveries the
// player sees a lost device and its thread ends, having counted at most one
// break per recovery; the next frame re-opens, which fails while the device
// keeps failing (an error other than the time-out: the preview's cue to take
// another output) and plays again once it works.
TEST(PlayAlsaThreaded, APcmFailingOnEveryCallIsALostDeviceAfterTheBound) {
  AlsaFileConfig config;
  config.Install();
  std::atomic<bool> failing{false};
  std::atomic<int> recoveries{0};
  alsa_audio::PcmCalls calls = alsa_audio::LibasoundCalls();
  const alsa_audio::PcmCalls real = calls;
  calls.avail = [&failing, real](snd_pcm_t* pcm) -> snd_pcm_sframes_t { return failing ? -EIO : real.avail(pcm); };
  calls.delay = [&failing, real](snd_pcm_t* pcm, snd_pcm_sframes_t* d) { return failing ? -EIO : real.delay(pcm, d); };
  calls.writei = [&failing, real](snd_pcm_t* pcm, const void* data, snd_pcm_uframes_t n) -> snd_pcm_sframes_t {
    return failing ? -EIO : real.writei(pcm, data, n);
  };
  calls.prepare = [&failing, &recoveries, real](snd_pcm_t* pcm) {
    if (!failing) return real.prepare(pcm);
    ++recoveries;
    return -EIO;
  };
  ScopedPcmCalls seam(calls);
  AlsaPlayer player;
  XMLParse::XMLNodePtr root = props_test::MakeNode(u"preview");
  FrameMaker frames;
  KPlayWASAPI* p = player.p;
  ASSERT_NE(p, nullptr);
  int64_t sent = 0;
  auto feed = [&](int count, int64_t wait) {
    HRESULT hr = S_OK;
    for (int i = 0; i < count && SUCCEEDED(hr); ++i, sent += 960) {
      std::vector<int16_t> s = Tone16(2, 48000, 1000.0, 8000.0, sent, 960);
      ComPtr<IZTFrame> f = frames.Audio(K_AUD_PROPS{2, 48000, 16, 0}, 960, s.data());
      hr = p->StartAudioOutput(nullptr, f.Get(), wait, root);
    }
    return hr;
  };
  const HRESULT opened = feed(1, -1);
  if (FAILED(opened)) GTEST_SKIP() << "libasound cannot open the file playback PCM: " << std::hex << opened;
  feed(4, -1);

  failing = true;
  // Sound waiting in the line keeps the playback thread going round.
  feed(3, 0);
  ASSERT_TRUE(WaitUntil([&] { return p->IsLost() && WorkerThreadState(&p->PlaybackThread()) == 0; }));
  EXPECT_EQ(recoveries.load(), alsa_audio::kMaxFailedRecoveries);
  EXPECT_LE(Stat64(root, u"audio_breaks", 0), alsa_audio::kMaxFailedRecoveries);

  const HRESULT reopened = feed(1, 0);
  EXPECT_TRUE(FAILED(reopened)) << std::hex << reopened;
  EXPECT_NE(reopened, HRESULT_FROM_WIN32(ERROR_TIMEOUT));

  failing = false;
  EXPECT_EQ(feed(1, 0), S_OK);
  EXPECT_FALSE(p->IsLost());
}

#endif

}  // namespace
