#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "audio/play_wasapi.h"
#include "device_stand_ins/audio/audio_backend.h"
#include "play_test_support.h"
#include "support/alsa_file_config.h"

namespace {

#ifdef ZT_HAVE_ALSA

using namespace play_test;

TEST(PlayAlsaThreaded, ToneThroughTheWasapiRoadLandsInTheFile) {
  AlsaFileConfig config;
  config.Install();
  OverrideAudioBackend(FindAudioBackend("alsa"));
  XMLParse::XMLNodePtr root = props_test::MakeNode(u"preview");
  FrameMaker frames;
  KPlayWASAPI* p = nullptr;
  ASSERT_EQ(KPlayWASAPI::Create(&p), S_OK);
  const double amplitude = 16000.0;
  HRESULT hr = S_OK;
  for (int i = 0; i < 25 && SUCCEEDED(hr); ++i) {
    std::vector<int16_t> s = Tone16(2, 48000, 1000.0, amplitude, int64_t(i) * 1920, 1920);
    ComPtr<IZTFrame> f = frames.Audio(K_AUD_PROPS{2, 48000, 16, 0}, 1920, s.data());
    hr = p->StartAudioOutput(nullptr, f.Get(), -1, root);
  }
  if (FAILED(hr)) {
    p->Release();
    OverrideAudioBackend(nullptr);
    GTEST_SKIP() << "libasound cannot open the file playback PCM: " << std::hex << hr;
  }
  WaitUntil([&] {
    int64_t held = 0;
    p->GetLineFormat(nullptr, &held);
    return held == 0;
  });
  p->Close(true);  // closes the PCM: the file is complete
  p->Release();
  OverrideAudioBackend(nullptr);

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
class PacedSink : public alsa_audio::RenderProbe {
 public:
  explicit PacedSink(int64_t buffer) : m_buffer(buffer) {}
  bool InUnderrun() override {
    std::lock_guard<std::mutex> g(m_m);
    return m_xrun;
  }
  int64_t Avail() override {
    std::lock_guard<std::mutex> g(m_m);
    return m_xrun ? -EPIPE : m_buffer - m_queued;
  }
  int Delay(int64_t* frames) override {
    std::lock_guard<std::mutex> g(m_m);
    *frames = m_xrun ? m_stale : m_queued;
    return 0;
  }
  void Written(int64_t frames) override {
    std::lock_guard<std::mutex> g(m_m);
    m_queued += frames;
    m_written += frames;
  }
  void Prepared() override {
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
  const int64_t m_buffer;
  int64_t m_queued = 0, m_written = 0, m_stale = 0;
  bool m_xrun = false;
  int m_prepares = 0;
};

TEST(PlayAlsaThreaded, AStallLongerThanTheBufferIsOneBreakAndPlaybackGoesOn) {
  AlsaFileConfig config;
  config.Install();
  OverrideAudioBackend(FindAudioBackend("alsa"));
  XMLParse::XMLNodePtr root = props_test::MakeNode(u"preview");
  FrameMaker frames;
  KPlayWASAPI* p = nullptr;
  ASSERT_EQ(KPlayWASAPI::Create(&p), S_OK);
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
  PacedSink sink(buffer);
  alsa_audio::SetRenderProbe(&sink);
  sent = 0;
  ASSERT_EQ(feed(1), S_OK);
  feed(3);  // what does not fit the line waits for the next round
  // Playing: the device takes a quarter of its buffer at a time, never
  // running dry, while the line still holds sound.
  ASSERT_TRUE(WaitUntil([&] { return sink.Queued() > buffer / 2; }));
  for (int round = 0; round < 8; ++round) {
    const int64_t before = sink.Written();
    sink.Play(std::max<int64_t>(0, std::min(buffer / 4, sink.Queued() - 1)));
    feed(1);
    ASSERT_TRUE(WaitUntil([&] { return sink.Written() > before; })) << round;
  }
  EXPECT_EQ(Stat64(root, u"audio_breaks", 0), 0);
  // The host stalls: the device plays everything and more, then runs dry.
  sink.Play(sink.Queued() + buffer);
  const int64_t atStall = sink.Written();
  feed(2);
  ASSERT_TRUE(WaitUntil([&] { return sink.Written() > atStall; })) << "playback stopped for good";
  for (int round = 0; round < 8; ++round) {
    const int64_t before = sink.Written();
    sink.Play(std::max<int64_t>(0, std::min(buffer / 4, sink.Queued() - 1)));
    feed(1);
    ASSERT_TRUE(WaitUntil([&] { return sink.Written() > before; })) << round;
  }
  EXPECT_EQ(sink.Prepares(), 1);
  EXPECT_EQ(Stat64(root, u"audio_breaks", 0), 1);
  p->Close(true);
  p->Release();
  alsa_audio::SetRenderProbe(nullptr);
  OverrideAudioBackend(nullptr);
}

#endif

}  // namespace
