#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "device_stand_ins/audio/audio_backend.h"
#include "device_stand_ins/audio/null/null_audio.h"
#include "platform/com/class_table.h"
#include "platform/com/task_memory.h"
#include "platform/threads/event.h"
#include "support/alsa_file_config.h"

namespace {

TEST(AudioBackendChoice, NullKeepsNull) {
  // The variable's "null" holds whatever libasound finds.
  EXPECT_STREQ(ChooseAudioBackend("null").name, "null");
  EXPECT_STREQ(ChooseAudioBackend("no-such-back-end").name, "null");
#ifdef ZT_HAVE_ALSA
  ASSERT_TRUE(FindAudioBackend("alsa"));
  AlsaFileConfig config;
  config.Install();  // stands for a card
  EXPECT_STREQ(ChooseAudioBackend("null").name, "null");
  EXPECT_STREQ(ChooseAudioBackend("alsa").name, "alsa");
  EXPECT_STREQ(ChooseAudioBackend(nullptr).name, "alsa");
#endif
}

#ifdef ZT_HAVE_ALSA

template <class I>
struct Ref {
  I* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
  I** operator&() { return &p; }
  I* operator->() const { return p; }
};

class AlsaAudio : public ::testing::Test {
 protected:
  void SetUp() override { config.Install(); }

  // The endpoint of the flow through the back-end's own enumerator.
  void Client(EDataFlow flow, Ref<IAudioClient>& client) {
    Ref<IMMDeviceEnumerator> e;
    ASSERT_EQ(FindAudioBackend("alsa")->createEnumerator(&e), S_OK);
    Ref<IMMDevice> d;
    ASSERT_EQ(e->GetDefaultAudioEndpoint(flow, eMultimedia, &d), S_OK);
    ASSERT_EQ(d->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client)), S_OK);
  }

  AlsaFileConfig config;
};

TEST_F(AlsaAudio, EndpointsOfTheConfiguration) {
  Ref<IMMDeviceEnumerator> e;
  ASSERT_EQ(FindAudioBackend("alsa")->createEnumerator(&e), S_OK);
  Ref<IMMDeviceCollection> list;
  ASSERT_EQ(e->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &list), S_OK);
  UINT n = 0;
  list->GetCount(&n);
  EXPECT_EQ(n, 1u);
  Ref<IAudioClient> client;
  Client(eRender, client);
  WAVEFORMATEX* mix = nullptr;
  ASSERT_EQ(client->GetMixFormat(&mix), S_OK);
  EXPECT_EQ(mix->nChannels, 2);
  EXPECT_EQ(mix->nSamplesPerSec, 48000u);
  EXPECT_EQ(mix->wBitsPerSample, 32);
  CoTaskMemFree(mix);
}

TEST_F(AlsaAudio, CaptureFileArrivesAsAnIntactRamp) {
  // Float stereo at 48 kHz: frame f holds (f mod 65536 - 32768) / 32768.
  const int frames = 48000;
  {
    std::vector<float> ramp(size_t(frames) * 2);
    for (int f = 0; f < frames; ++f) ramp[size_t(f) * 2] = ramp[size_t(f) * 2 + 1] = float((f % 65536) - 32768) / 32768.0f;
    std::ofstream out(config.input, std::ios::binary);
    out.write(reinterpret_cast<const char*>(ramp.data()), std::streamsize(ramp.size() * 4));
  }
  Ref<IAudioClient> client;
  Client(eCapture, client);
  WAVEFORMATEX* mix = nullptr;
  ASSERT_EQ(client->GetMixFormat(&mix), S_OK);
  const HRESULT init = client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 100000, 100000,
                                          mix, nullptr);
  CoTaskMemFree(mix);
  if (FAILED(init)) GTEST_SKIP() << "libasound cannot open the file capture PCM: " << std::hex << init;
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_EQ(client->SetEventHandle(event), S_OK);
  Ref<IAudioCaptureClient> capture;
  ASSERT_EQ(client->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&capture)), S_OK);
  ASSERT_EQ(client->Start(), S_OK);
  std::vector<float> got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (got.size() < size_t(frames / 2) * 2 && std::chrono::steady_clock::now() < end) {
    WaitForSingleObject(event, 100);
    UINT32 next = 0;
    while (got.size() < size_t(frames / 2) * 2 && SUCCEEDED(capture->GetNextPacketSize(&next)) && next > 0) {
      BYTE* data = nullptr;
      UINT32 n = 0;
      DWORD flags = 0;
      if (capture->GetBuffer(&data, &n, &flags, nullptr, nullptr) != S_OK) break;
      const float* p = reinterpret_cast<const float*>(data);
      got.insert(got.end(), p, p + size_t(n) * 2);
      capture->ReleaseBuffer(n);
    }
  }
  client->Stop();
  CloseHandle(event);
  ASSERT_GE(got.size(), size_t(frames / 2) * 2);
  for (size_t f = 0; f < got.size() / 2; ++f) {
    const float want = float((int(f) % 65536) - 32768) / 32768.0f;
    ASSERT_EQ(got[f * 2], want) << f;
    ASSERT_EQ(got[f * 2 + 1], want) << f;
  }
}

TEST_F(AlsaAudio, LoopbackHearsWhatThisProcessRendered) {
  Ref<IAudioClient> render, loop;
  Client(eRender, render);
  Client(eRender, loop);
  WAVEFORMATEX* mix = nullptr;
  ASSERT_EQ(render->GetMixFormat(&mix), S_OK);
  const HRESULT init = render->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 200000, 0, mix, nullptr);
  ASSERT_EQ(loop->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 100000, 100000, mix, nullptr),
            S_OK);
  CoTaskMemFree(mix);
  if (FAILED(init)) GTEST_SKIP() << "libasound cannot open the file playback PCM: " << std::hex << init;
  Ref<IAudioRenderClient> out;
  Ref<IAudioCaptureClient> in;
  ASSERT_EQ(render->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&out)), S_OK);
  ASSERT_EQ(loop->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&in)), S_OK);
  ASSERT_EQ(loop->Start(), S_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(out->GetBuffer(960, &data), S_OK);
  float* f = reinterpret_cast<float*>(data);
  for (int i = 0; i < 960 * 2; ++i) f[i] = float(i) / 4096.0f;
  ASSERT_EQ(out->ReleaseBuffer(960, 0), S_OK);
  std::vector<float> heard;
  UINT32 next = 0;
  while (SUCCEEDED(in->GetNextPacketSize(&next)) && next > 0) {
    UINT32 n = 0;
    DWORD flags = 0;
    ASSERT_EQ(in->GetBuffer(&data, &n, &flags, nullptr, nullptr), S_OK);
    const float* p = reinterpret_cast<const float*>(data);
    heard.insert(heard.end(), p, p + size_t(n) * 2);
    in->ReleaseBuffer(n);
  }
  ASSERT_EQ(heard.size(), 960u * 2);
  for (int i = 0; i < 960 * 2; ++i) ASSERT_EQ(heard[size_t(i)], float(i) / 4096.0f) << i;
}

#endif

}  // namespace
