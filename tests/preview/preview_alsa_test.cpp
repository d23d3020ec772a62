// The preview's sound through ALSA where no card is listed: ALSA's own
// configuration (a file of the test's, through ALSA_CONFIG_PATH) makes the
// "default" PCM a file sink, as a sound server or a network sink would be
// reached through plugins; the tone played comes back from the file.
#ifdef ZT_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "device_stand_ins/audio/alsa/alsa_audio.h"
#include "device_stand_ins/audio/audio_backend.h"
#include "support/scratch_dir.h"
#include "support/sine_fit.h"
#include "tests/preview/ztpreview_support.h"

namespace {

using namespace preview_test;

bool CardListed() {
  int card = -1;
  return snd_card_next(&card) == 0 && card >= 0;
}

// ALSA's configuration replaced by one file for the life of the object.
class AlsaConfigFile {
 public:
  explicit AlsaConfigFile(const std::string& defaultPcm) {
    played = m_folder / "played.raw";
    m_conf = m_folder / "asound.conf";
    std::string text = defaultPcm;
    for (size_t at = text.find("@PLAYED@"); at != std::string::npos; at = text.find("@PLAYED@"))
      text.replace(at, 8, played);
    std::ofstream(m_conf) << text;
    const char* before = std::getenv("ALSA_CONFIG_PATH");
    m_hadBefore = before != nullptr;
    if (before) m_before = before;
    ::setenv("ALSA_CONFIG_PATH", m_conf.c_str(), 1);
  }
  ~AlsaConfigFile() {
    if (m_hadBefore)
      ::setenv("ALSA_CONFIG_PATH", m_before.c_str(), 1);
    else
      ::unsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
  }
  AlsaConfigFile(const AlsaConfigFile&) = delete;
  AlsaConfigFile& operator=(const AlsaConfigFile&) = delete;
  std::string played;

 private:
  ScratchDir m_folder{"zt-alsa-default-"};
  std::string m_conf, m_before;
  bool m_hadBefore = false;
};

constexpr const char* kFileSink =
    "pcm.!default { type file slave { pcm { type null } } file \"@PLAYED@\" format raw }\n";
constexpr const char* kNoSuchCard = "pcm.!default { type hw card 29 }\n";

std::vector<float> ReadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamsize n = in.tellg();
  std::vector<float> samples(n > 0 ? size_t(n) / 4 : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 4));
  return samples;
}

class PreviewAlsaDefault : public PreviewFixture {
 protected:
  void TearDown() override {
    OverrideAudioBackend(nullptr);
    PreviewFixture::TearDown();
  }
};

TEST_F(PreviewAlsaDefault, TheBackEndIsChosenWhenTheDefaultOpensCardOrNot) {
  {
    AlsaConfigFile config(kFileSink);
    EXPECT_TRUE(alsa_audio::Available());
    EXPECT_STREQ(ChooseAudioBackend("alsa").name, "alsa");
    EXPECT_STREQ(ChooseAudioBackend(nullptr).name, "alsa");
    EXPECT_STREQ(ChooseAudioBackend("null").name, "null");
  }
  if (CardListed()) GTEST_SKIP() << "a sound card is listed: the default that does not open still has a card";
  AlsaConfigFile config(kNoSuchCard);
  EXPECT_FALSE(alsa_audio::Available());
  EXPECT_STREQ(ChooseAudioBackend("alsa").name, "null");
  EXPECT_STREQ(ChooseAudioBackend(nullptr).name, "null");
}

// Two seconds of a 1 kHz tone, 16-bit stereo at 48 kHz in frames of 20 ms,
// through ReceiverFramePut: the file holds the whole tone, at its level and
// frequency, without a gap.
TEST_F(PreviewAlsaDefault, AToneThroughThePreviewReachesTheDefaultFileSink) {
  AlsaConfigFile config(kFileSink);
  OverrideAudioBackend(FindAudioBackend("alsa"));
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  if (!CardListed()) {
    // "Default Audio Device" and ALSA's default.
    int32_t options = 0;
    BSTR name = SysAllocString(u"audio_renderer");
    EXPECT_EQ(props->PropsOptionGetCount(name, &options), S_OK);
    SysFreeString(name);
    EXPECT_EQ(options, 2);
  }
  constexpr int kFrames = 100, kSamples = 960;
  constexpr double kAmplitude = 12000.0;
  for (int i = 0; i < kFrames; ++i) {
    std::vector<int16_t> tone(size_t(kSamples) * 2);
    for (int s = 0; s < kSamples; ++s) {
      const double v = kAmplitude * std::sin(2.0 * M_PI * 1000.0 * double(int64_t(i) * kSamples + s) / 48000.0);
      tone[size_t(s) * 2] = tone[size_t(s) * 2 + 1] = int16_t(std::lround(v));
    }
    K_AV_PROPS av{};
    av.audProps = Stereo16();
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(CoreFactory()->ZTFrameCreateFromMem(&av, 0, kSamples, reinterpret_cast<intptr_t>(tone.data()),
                                                  frame.Put(), nullptr),
              S_OK);
    ASSERT_EQ(receiver->ReceiverFramePut(frame.Get(), 10'000'000, nullptr), S_OK) << i;
  }
  ASSERT_NE(object->WasapiOutput(), nullptr);
  EXPECT_TRUE(Eventually(
      [&] {
        int64_t held = 0;
        object->WasapiOutput()->GetLineFormat(nullptr, &held);
        return held == 0;
      },
      20000));
  receiver = nullptr;
  props = nullptr;
  preview = nullptr;  // closes the PCM: the file is complete

  const std::vector<float> samples = ReadFloats(config.played);
  ASSERT_GE(samples.size(), size_t(kFrames) * kSamples * 2);
  for (int c = 0; c < 2; ++c) {
    std::vector<double> channel;
    for (size_t f = 0; f < size_t(kFrames) * kSamples; ++f) channel.push_back(samples[f * 2 + size_t(c)]);
    const SineFit fit = FitSine(channel, 48000.0);
    EXPECT_NEAR(fit.frequency, 1000.0, 0.05);
    EXPECT_NEAR(20.0 * std::log10(fit.amplitude / (kAmplitude / 32767.5)), 0.0, 0.05);
    // One sine over the whole run: a gap or a jump would leave a residual far above this.
    EXPECT_LT(fit.residualDb, -60.0);
  }
}

}  // namespace
#endif
