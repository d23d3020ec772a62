// The memory the preview's sound keeps while it plays for long: the heap in
// use after a warm-up and at the end, per 1,000 frames in between.
//
// Without a card: the null sound back-end with no endpoint, where the
// WASAPI opening fails and the preview plays through DirectSound, which
// finds no device either; one unpaced producer of 40 ms sound-only frames.
// With one: a render stream of the null back-end on its manual clock, fed
// and played 40 ms at a time. Both should keep the heap flat.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/live_road_setup.h"
#include "device_stand_ins/audio/audio_backend.h"
#include "device_stand_ins/audio/direct_sound_testing.h"
#include "device_stand_ins/audio/null/null_audio.h"
#include "platform/registry/hive_store.h"
#include "platform/window/window_testing.h"
#include "preview/ztpreview.h"

namespace {

constexpr int32_t kSamples = 1920;  // 40 ms at 48 kHz
constexpr int kWarmUp = 1000;

template <class I>
ComPtr<I> QueryAs(IUnknown* object) {
  ComPtr<I> out;
  if (object) object->QueryInterface(InterfaceId<I>::value, out.PutVoid());
  return out;
}

double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

// A registry folder of its own for the preview's saved settings, and the
// variable that names it as it was before.
class ScratchRegistry {
 public:
  ScratchRegistry() {
    if (const char* before = std::getenv(kRegistryDirVariable)) before_ = before;
    char pattern[] = "/tmp/zt_bench_registry_XXXXXX";
    if (const char* dir = ::mkdtemp(pattern)) {
      dir_ = dir;
      ::setenv(kRegistryDirVariable, dir, 1);
    }
  }
  ~ScratchRegistry() {
    if (before_.empty())
      ::unsetenv(kRegistryDirVariable);
    else
      ::setenv(kRegistryDirVariable, before_.c_str(), 1);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  ScratchRegistry(const ScratchRegistry&) = delete;
  ScratchRegistry& operator=(const ScratchRegistry&) = delete;

 private:
  std::string dir_, before_;
};

void BM_PreviewSoundWithoutCard(benchmark::State& state) {
  ComPtr<IKFrameService> service = BenchFrameService();
  if (!service) {
    state.SkipWithError("no frame service");
    return;
  }
  ScratchRegistry registry;
  ResetWindowBackend("null", nullptr);
  OverrideAudioBackend(FindAudioBackend("null"));
  null_audio::Reset();  // no endpoint: a machine without a card
  direct_sound_testing::Reset();

  K_AV_PROPS props{};
  props.audProps = K_AUD_PROPS{2, 48000, 16, 0};
  std::vector<int16_t> sound(static_cast<size_t>(kSamples) * 2, 1000);
  ComPtr<IZTFactory> factory = QueryAs<IZTFactory>(service.Get());
  ComPtr<IZTFrame> made;
  if (factory)
    factory->ZTFrameCreateFromMem(&props, 0, kSamples, reinterpret_cast<intptr_t>(sound.data()), made.Put(), nullptr);
  ComPtr<IKFrameInternal> frame = made ? QueryAs<IKFrameInternal>(made.Get()) : ComPtr<IKFrameInternal>();
  ComPtr<IKPreview> preview;
  if (!frame || FAILED(CreateZTPreview(nullptr, IID_IKPreview, preview.PutVoid()))) {
    state.SkipWithError("no preview");
    return;
  }
  auto* object = static_cast<CCoZTPreview*>(preview.Get());
  if (ComPtr<IZTProps> settings = QueryAs<IZTProps>(preview.Get()))
    SetLiveProp(settings.Get(), u"rate_control", u"false");
  for (int i = 0; i < kWarmUp; ++i) object->PreviewFramePut(0, frame.Get());
  const double before = HeapInUse();
  for (auto _ : state) object->PreviewFramePut(0, frame.Get());
  const double after = HeapInUse();
  state.counters["heap_growth_B_per_1k_frames"] = (after - before) * 1000.0 / static_cast<double>(state.iterations());
  state.counters["create_calls"] = static_cast<double>(direct_sound_testing::CallCount("DirectSoundCreate8"));
  state.counters["calls_kept"] = static_cast<double>(direct_sound_testing::Calls().size());
  preview = nullptr;
  direct_sound_testing::Reset();
  OverrideAudioBackend(nullptr);
}
BENCHMARK(BM_PreviewSoundWithoutCard)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_NullEndpointRecordWhilePlaying(benchmark::State& state) {
  null_audio::Reset();
  null_audio::UseManualClock(true);
  null_audio::EndpointConfig speakers;
  speakers.flow = eRender;
  speakers.id = u"{bench.speakers}";
  speakers.name = u"Speakers";
  null_audio::AddEndpoint(speakers);
  IMMDeviceEnumerator* enumerator = nullptr;
  IMMDevice* device = nullptr;
  IAudioClient* client = nullptr;
  IAudioRenderClient* render = nullptr;
  const WAVEFORMATEXTENSIBLE format = null_audio::FloatFormat(2, 48000);
  bool ready = SUCCEEDED(null_audio::CreateEnumerator(&enumerator)) &&
               SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, &device)) &&
               SUCCEEDED(device->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client))) &&
               SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10'000'000, 0, &format.Format, nullptr)) &&
               SUCCEEDED(client->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&render))) &&
               SUCCEEDED(client->Start());
  // 40 ms written, then played.
  auto round = [&] {
    BYTE* data = nullptr;
    if (FAILED(render->GetBuffer(kSamples, &data))) return false;
    std::fill_n(reinterpret_cast<float*>(data), kSamples * 2, 0.25f);
    render->ReleaseBuffer(kSamples, 0);
    null_audio::AdvanceClock(400'000);
    return true;
  };
  // The warm-up fills the kept window: 40 ms rounds up to its length.
  const int warmUp = null_audio::kRecordKeptSeconds * 25 + kWarmUp;
  for (int i = 0; ready && i < warmUp; ++i) ready = round();
  if (!ready) state.SkipWithError("no render stream");
  const double before = HeapInUse();
  for (auto _ : state)
    if (ready && !round()) state.SkipWithError("a round failed");
  const double after = HeapInUse();
  state.counters["heap_growth_B_per_1k_frames"] = (after - before) * 1000.0 / static_cast<double>(state.iterations());
  state.counters["frames_played"] = static_cast<double>(null_audio::RenderedFrames(u"{bench.speakers}"));
  if (render) render->Release();
  if (client) client->Release();
  if (device) device->Release();
  if (enumerator) enumerator->Release();
  null_audio::Reset();
  null_audio::UseManualClock(false);
}
BENCHMARK(BM_NullEndpointRecordWhilePlaying)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
