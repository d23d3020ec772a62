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

#ifdef ZT_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "device_stand_ins/audio/alsa/alsa_calls.h"
#endif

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
    for (int f = 0; f < frames; ++f)
      ramp[size_t(f) * 2] = ramp[size_t(f) * 2 + 1] = float((f % 65536) - 32768) / 32768.0f;
    std::ofstream out(config.input, std::ios::binary);
    out.write(reinterpret_cast<const char*>(ramp.data()), std::streamsize(ramp.size() * 4));
  }
  Ref<IAudioClient> client;
  Client(eCapture, client);
  WAVEFORMATEX* mix = nullptr;
  ASSERT_EQ(client->GetMixFormat(&mix), S_OK);
  const HRESULT init =
      client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 100000, 100000, mix, nullptr);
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

// A PCM of the test configuration whose answers the test decides: while
// `fault` is set, the calls it names answer it instead of libasound.
struct FaultyPcm {
  enum Call { kAvail = 1, kDelay = 2, kWrite = 4, kRead = 8 };
  int fault = 0;             // the error the named calls answer, 0: none
  int calls = 0;             // which calls (Call bits)
  std::vector<int> resumes;  // what resume answers, in turn (then -ENOSYS)
  int prepareAnswer = 0;     // a negative error: prepare fails with it
  int resumeCount = 0, prepareCount = 0;
  std::vector<float> written;  // what reached libasound's write, interleaved float

  alsa_audio::PcmCalls Table() {
    alsa_audio::PcmCalls c = alsa_audio::LibasoundCalls();
    const alsa_audio::PcmCalls real = c;
    c.avail = [this, real](snd_pcm_t* pcm) -> snd_pcm_sframes_t {
      return fault && (calls & kAvail) ? fault : real.avail(pcm);
    };
    c.delay = [this, real](snd_pcm_t* pcm, snd_pcm_sframes_t* d) {
      return fault && (calls & kDelay) ? fault : real.delay(pcm, d);
    };
    c.writei = [this, real](snd_pcm_t* pcm, const void* data, snd_pcm_uframes_t n) -> snd_pcm_sframes_t {
      if (fault && (calls & kWrite)) return fault;
      const snd_pcm_sframes_t got = real.writei(pcm, data, n);
      if (got > 0)
        written.insert(written.end(), static_cast<const float*>(data), static_cast<const float*>(data) + got * 2);
      return got;
    };
    c.readi = [this, real](snd_pcm_t* pcm, void* data, snd_pcm_uframes_t n) -> snd_pcm_sframes_t {
      return fault && (calls & kRead) ? fault : real.readi(pcm, data, n);
    };
    c.resume = [this](snd_pcm_t*) {
      const int r = resumeCount < int(resumes.size()) ? resumes[size_t(resumeCount)] : -ENOSYS;
      ++resumeCount;
      if (r == 0) fault = 0;  // awake again
      return r;
    };
    c.prepare = [this, real](snd_pcm_t* pcm) {
      if (!fault) return real.prepare(pcm);  // opening and stopping
      ++prepareCount;
      if (prepareAnswer < 0) return prepareAnswer;
      if (fault == -ESTRPIPE) fault = 0;  // started afresh
      return real.prepare(pcm);
    };
    return c;
  }
};

// A started render stream on the file sink with one buffer of a ramp played.
struct PlayingStream {
  Ref<IAudioClient> client;
  Ref<IAudioRenderClient> out;
  HRESULT init = E_FAIL;
  int next = 0;  // the ramp's next value

  HRESULT Write(UINT32 frames) {
    BYTE* data = nullptr;
    HRESULT hr = out->GetBuffer(frames, &data);
    if (FAILED(hr)) return hr;
    float* f = reinterpret_cast<float*>(data);
    for (UINT32 i = 0; i < frames; ++i, ++next) f[i * 2] = f[i * 2 + 1] = float(next) / 65536.0f;
    return out->ReleaseBuffer(frames, 0);
  }
};

class AlsaFaults : public AlsaAudio {
 protected:
  // False when libasound cannot open the file sink here.
  bool Play(PlayingStream& s) {
    Client(eRender, s.client);
    WAVEFORMATEX* mix = nullptr;
    EXPECT_EQ(s.client->GetMixFormat(&mix), S_OK);
    s.init = s.client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 200000, 0, mix, nullptr);
    CoTaskMemFree(mix);
    if (FAILED(s.init)) return false;
    EXPECT_EQ(s.client->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&s.out)), S_OK);
    EXPECT_EQ(s.Write(960), S_OK);
    EXPECT_EQ(s.client->Start(), S_OK);
    return true;
  }
};

TEST_F(AlsaFaults, ASuspendedPcmIsResumedBeforeItIsPrepared) {
  struct Case {
    std::vector<int> resumes;
    int calls;  // padding queries until the PCM plays again
    int prepares;
  };
  const Case cases[] = {
      {{0}, 1, 0},           // resumes at once
      {{-EAGAIN, 0}, 2, 0},  // still waking, then resumes
      {{-EAGAIN, -EAGAIN, -EAGAIN, 0}, 4, 0},
      {{-ENOSYS}, 1, 1},  // no resume of its own: prepared
      {{-EIO}, 1, 1},     // a failed resume: prepared
      {{-EAGAIN, -ENOSYS}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.resumes));
    FaultyPcm pcm;
    pcm.calls = FaultyPcm::kAvail | FaultyPcm::kDelay | FaultyPcm::kWrite;
    pcm.resumes = c.resumes;
    ScopedPcmCalls seam(pcm.Table());
    PlayingStream s;
    if (!Play(s)) GTEST_SKIP() << "libasound cannot open the file playback PCM: " << std::hex << s.init;
    pcm.fault = -ESTRPIPE;
    int queries = 0;
    while (pcm.fault && queries < 20) {
      UINT32 padding = 0;
      ASSERT_EQ(s.client->GetCurrentPadding(&padding), S_OK) << queries;
      ++queries;
    }
    EXPECT_EQ(queries, c.calls);
    EXPECT_EQ(pcm.resumeCount, int(c.resumes.size()));
    EXPECT_EQ(pcm.prepareCount, c.prepares);
    // It plays on: what is written next reaches libasound whole and in order.
    pcm.written.clear();
    const int first = s.next;
    ASSERT_EQ(s.Write(480), S_OK);
    ASSERT_EQ(pcm.written.size(), 480u * 2);
    for (int i = 0; i < 480; ++i) ASSERT_EQ(pcm.written[size_t(i) * 2], float(first + i) / 65536.0f) << i;
    EXPECT_EQ(s.client->Stop(), S_OK);
  }
}

TEST_F(AlsaFaults, APcmThatKeepsFailingIsReportedGoneAfterTheBound) {
  struct Case {
    const char* what;
    int fault, calls;
    std::vector<int> resumes;
    int prepareAnswer;
    int prepares, resumesAsked;  // recovery attempts made
  };
  constexpr int kMax = alsa_audio::kMaxFailedRecoveries;
  const std::vector<int> waking(kMax + 4, -EAGAIN);
  const Case cases[] = {
      {"room -EIO", -EIO, FaultyPcm::kAvail, {}, 0, kMax, 0},
      {"room and prepare -EIO", -EIO, FaultyPcm::kAvail, {}, -EIO, kMax, 0},
      {"delay -EIO", -EIO, FaultyPcm::kDelay, {}, 0, kMax, 0},
      {"every call -EIO", -EIO, FaultyPcm::kAvail | FaultyPcm::kDelay | FaultyPcm::kWrite, {}, -EIO, kMax, 0},
      {"underrun that prepare never ends", -EPIPE, FaultyPcm::kAvail | FaultyPcm::kWrite, {}, 0, kMax, 0},
      {"suspended, never wakes", -ESTRPIPE, FaultyPcm::kAvail | FaultyPcm::kWrite, waking, 0, 0, kMax},
      {"suspended, resume and prepare fail", -ESTRPIPE, FaultyPcm::kAvail, {}, -EIO, kMax, kMax},
      {"gone", -ENODEV, FaultyPcm::kAvail, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyPcm pcm;
    pcm.calls = c.calls;
    pcm.resumes = c.resumes;
    pcm.prepareAnswer = c.prepareAnswer;
    ScopedPcmCalls seam(pcm.Table());
    PlayingStream s;
    if (!Play(s)) GTEST_SKIP() << "libasound cannot open the file playback PCM: " << std::hex << s.init;
    pcm.fault = c.fault;
    // Padding queries, with a write after each, as a player does: each call
    // that finds the fault makes one recovery attempt and still succeeds,
    // until the attempts run out.
    HRESULT hr = S_OK;
    int queries = 0;
    for (; queries < 4 * kMax && hr != AUDCLNT_E_DEVICE_INVALIDATED; ++queries) {
      UINT32 padding = 0;
      hr = s.client->GetCurrentPadding(&padding);
      if (hr == S_OK) hr = s.Write(240);
      ASSERT_TRUE(hr == S_OK || hr == AUDCLNT_E_DEVICE_INVALIDATED) << std::hex << hr;
    }
    EXPECT_EQ(hr, AUDCLNT_E_DEVICE_INVALIDATED);
    EXPECT_EQ(pcm.prepareCount, c.prepares);
    EXPECT_EQ(pcm.resumeCount, c.resumesAsked);
    // Gone for good: nothing more is asked of the PCM.
    pcm.fault = 0;
    UINT32 padding = 0;
    EXPECT_EQ(s.client->GetCurrentPadding(&padding), AUDCLNT_E_DEVICE_INVALIDATED);
    BYTE* data = nullptr;
    EXPECT_EQ(s.out->GetBuffer(240, &data), AUDCLNT_E_DEVICE_INVALIDATED);
    EXPECT_EQ(s.client->Start(), AUDCLNT_E_DEVICE_INVALIDATED);
  }
}

TEST_F(AlsaFaults, UnderrunsWithPlayInBetweenAreNeverALoss) {
  // A fault at every round, recovered each time: with frames moving and a
  // clean state read between two faults it is no loss, however often; with
  // a clean read but nothing moving, or frames moving but every state read
  // failing, the bound ends it.
  struct Case {
    bool write, cleanRead;
    bool lost;
  };
  constexpr int kMax = alsa_audio::kMaxFailedRecoveries;
  const Case cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "write " << c.write << " clean read " << c.cleanRead);
    FaultyPcm pcm;
    pcm.calls = FaultyPcm::kAvail;
    ScopedPcmCalls seam(pcm.Table());
    PlayingStream s;
    if (!Play(s)) GTEST_SKIP() << "libasound cannot open the file playback PCM: " << std::hex << s.init;
    HRESULT hr = S_OK;
    int round = 0;
    for (; round < 4 * kMax && SUCCEEDED(hr); ++round) {
      UINT32 padding = 0;
      pcm.fault = -EPIPE;
      hr = s.client->GetCurrentPadding(&padding);  // the underrun, recovered
      if (SUCCEEDED(hr) && c.cleanRead) {
        pcm.fault = 0;
        hr = s.client->GetCurrentPadding(&padding);
      }
      // The write asks for room first: the fault again unless it cleared.
      if (SUCCEEDED(hr) && c.write) hr = s.Write(240);
    }
    if (c.lost) {
      EXPECT_EQ(hr, AUDCLNT_E_DEVICE_INVALIDATED);
      EXPECT_LE(round, kMax + 1);
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(pcm.prepareCount, 4 * kMax);
    }
  }
}

TEST_F(AlsaFaults, ACaptureThatKeepsFailingIsReportedGone) {
  {
    std::vector<float> silence(48000 * 2);
    std::ofstream out(config.input, std::ios::binary);
    out.write(reinterpret_cast<const char*>(silence.data()), std::streamsize(silence.size() * 4));
  }
  FaultyPcm pcm;
  pcm.calls = FaultyPcm::kAvail | FaultyPcm::kRead;
  ScopedPcmCalls seam(pcm.Table());
  Ref<IAudioClient> client;
  Client(eCapture, client);
  WAVEFORMATEX* mix = nullptr;
  ASSERT_EQ(client->GetMixFormat(&mix), S_OK);
  const HRESULT init = client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 100000, 100000, mix, nullptr);
  CoTaskMemFree(mix);
  if (FAILED(init)) GTEST_SKIP() << "libasound cannot open the file capture PCM: " << std::hex << init;
  Ref<IAudioCaptureClient> capture;
  ASSERT_EQ(client->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&capture)), S_OK);
  ASSERT_EQ(client->Start(), S_OK);
  pcm.fault = -EIO;
  HRESULT hr = S_OK;
  int queries = 0;
  for (; queries < 4 * alsa_audio::kMaxFailedRecoveries && SUCCEEDED(hr); ++queries) {
    UINT32 next = 0;
    hr = capture->GetNextPacketSize(&next);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(next, 0u);
    }
  }
  EXPECT_EQ(hr, AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_EQ(queries, alsa_audio::kMaxFailedRecoveries + 1);
  EXPECT_EQ(pcm.prepareCount, alsa_audio::kMaxFailedRecoveries);
}

// libasound's configuration read from a scratch file under TMPDIR for the
// life of the object; the folder goes with it, also when a test fails.
class ScratchAlsaConfig {
 public:
  explicit ScratchAlsaConfig(const std::string& text) {
    const std::string file = m_folder.Path() + "/asound.conf";
    std::ofstream(file) << text;
    if (const char* before = std::getenv("ALSA_CONFIG_PATH")) m_before = before;
    m_hadBefore = std::getenv("ALSA_CONFIG_PATH") != nullptr;
    ::setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
    snd_config_update_free_global();
  }
  ~ScratchAlsaConfig() {
    if (m_hadBefore)
      ::setenv("ALSA_CONFIG_PATH", m_before.c_str(), 1);
    else
      ::unsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
  }
  ScratchAlsaConfig(const ScratchAlsaConfig&) = delete;
  ScratchAlsaConfig& operator=(const ScratchAlsaConfig&) = delete;

 private:
  ScratchDir m_folder{"zt-alsa-conf-"};
  std::string m_before;
  bool m_hadBefore = false;
};

// The machine as the test makes it: the cards it lists, and whether the
// "default" PCM opens (as a sound server would answer), each open counted.
struct FakeMachine {
  std::vector<int> cards;
  int defaultAnswer = -EBUSY;  // exists (held by another stream)
  int defaultOpens = 0;

  alsa_audio::PcmCalls Table() {
    alsa_audio::PcmCalls c = alsa_audio::LibasoundCalls();
    c.open = [this](snd_pcm_t** pcm, const char* name, snd_pcm_stream_t, int, snd_config_t*) {
      *pcm = nullptr;
      if (std::string(name) == "default") ++defaultOpens;
      return std::string(name) == "default" ? defaultAnswer : -ENOENT;
    };
    c.cardNext = [this](int* card) {
      auto at = std::upper_bound(cards.begin(), cards.end(), *card);
      *card = at == cards.end() ? -1 : *at;
      return 0;
    };
    c.cardName = [](int, char** name) {
      *name = strdup("Test Card");
      return 0;
    };
    return c;
  }
};

// The endpoints the back-end lists now (its default endpoint is asked for too).
UINT ListedEndpoints() {
  Ref<IMMDeviceEnumerator> e;
  EXPECT_EQ(FindAudioBackend("alsa")->createEnumerator(&e), S_OK);
  Ref<IMMDeviceCollection> list;
  EXPECT_EQ(e->EnumAudioEndpoints(eAll, DEVICE_STATE_ACTIVE, &list), S_OK);
  UINT n = 0;
  list->GetCount(&n);
  Ref<IMMDevice> d;
  e->GetDefaultAudioEndpoint(eRender, eMultimedia, &d);
  return n;
}

TEST(AlsaDefault, AskedOnceAndAgainOnlyWhenTheAnswerMayHaveChanged) {
  alsa_audio::ClearTestConfiguration();
  FakeMachine machine;
  ScopedPcmCalls seam(machine.Table());

  // No card: the default of each flow is asked once, whatever is enumerated.
  EXPECT_TRUE(alsa_audio::Available());
  EXPECT_EQ(machine.defaultOpens, 2);
  EXPECT_EQ(ListedEndpoints(), 2u);
  EXPECT_EQ(ListedEndpoints(), 2u);
  EXPECT_TRUE(alsa_audio::Available());
  EXPECT_EQ(machine.defaultOpens, 2);
  // The kept answer stands until something tells it may be stale.
  machine.defaultAnswer = -ENOENT;
  EXPECT_TRUE(alsa_audio::Available());
  EXPECT_EQ(machine.defaultOpens, 2);

  // A card comes and goes: the default is asked again once it is gone.
  machine.cards = {0};
  EXPECT_TRUE(alsa_audio::Available());
  EXPECT_EQ(ListedEndpoints(), 2u);  // the card's two (the default stands behind them)
  EXPECT_EQ(machine.defaultOpens, 2);
  machine.cards.clear();
  EXPECT_FALSE(alsa_audio::Available());
  EXPECT_EQ(machine.defaultOpens, 4);
  EXPECT_EQ(ListedEndpoints(), 0u);
  EXPECT_EQ(machine.defaultOpens, 4);

  // libasound's configuration is read anew: asked again, then kept.
  machine.defaultAnswer = -EBUSY;
  {
    ScratchAlsaConfig conf("pcm.zt_unused { type null }\n");
    EXPECT_TRUE(alsa_audio::Available());
    EXPECT_EQ(machine.defaultOpens, 6);
    EXPECT_EQ(ListedEndpoints(), 2u);
    EXPECT_EQ(machine.defaultOpens, 6);
  }

  // A stream that fails to open: asked again at the next listing.
  EXPECT_TRUE(alsa_audio::Available());
  const int before = machine.defaultOpens;
  {
    Ref<IMMDeviceEnumerator> e;
    ASSERT_EQ(FindAudioBackend("alsa")->createEnumerator(&e), S_OK);
    Ref<IMMDevice> d;
    ASSERT_EQ(e->GetDefaultAudioEndpoint(eRender, eMultimedia, &d), S_OK);
    Ref<IAudioClient> client;
    ASSERT_EQ(d->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client)), S_OK);
    WAVEFORMATEX* mix = nullptr;
    ASSERT_EQ(client->GetMixFormat(&mix), S_OK);
    EXPECT_EQ(client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 200000, 0, mix, nullptr), AUDCLNT_E_DEVICE_IN_USE);
    CoTaskMemFree(mix);
  }
  EXPECT_EQ(machine.defaultOpens, before + 1);  // the stream's own
  EXPECT_TRUE(alsa_audio::Available());
  EXPECT_EQ(machine.defaultOpens, before + 3);
  EXPECT_TRUE(alsa_audio::Available());
  EXPECT_EQ(machine.defaultOpens, before + 3);
}

#endif

}  // namespace
