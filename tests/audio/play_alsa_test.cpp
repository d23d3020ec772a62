#include <gtest/gtest.h>

#include <fstream>

#include "audio/play_wasapi.h"
#include "platform/audio/audio_backend.h"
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

#endif

}  // namespace
