// The preview's sound output over the endpoint interface (WASAPI): a second of 1 kHz tone in 25 fps frames
// through KPlayWASAPI on the chosen audio back-end (on the null back-end,
// the default endpoint of the audio section; with ALSA, the sound card).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/play_wasapi.h"
#include "core/media/core_module_interfaces.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "device_stand_ins/audio/audio_backend.h"
#include "device_stand_ins/audio/null/null_audio.h"
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"
#include "core_module_stand_in/core_module.h"
#include "tools/demo/demo_sections.h"

// Hands 25 frames of tone to the player one after the other, waits for them to drain, then reads
// the statistics the player left under root. On the null back-end the recorded samples show what
// reached the endpoint.
void ShowTonePlayed() {
  std::printf("\nA second of 1 kHz tone through the preview's sound output (%s sound back-end):\n",
              CurrentAudioBackend().name);
  ComPtr<IClassFactory> classObject;
  ComPtr<IUnknown> service;
  ComPtr<IZTFactory> factory;
  // Class object, instance and factory are fetched in turn; the chain stops at the first failure,
  // so no call goes through an empty pointer.
  if (FAILED(CoreModuleGetClassObject(CLSID_KFrameService, IID_IClassFactory, classObject.PutVoid())) ||
      FAILED(classObject->CreateInstance(nullptr, IID_IUnknown, service.PutVoid())) ||
      FAILED(service->QueryInterface(IID_IZTFactory, factory.PutVoid()))) {
    std::printf("  no frames: the core module did not answer\n");
    return;
  }
  KPlayWASAPI* play = nullptr;
  if (FAILED(KPlayWASAPI::Create(&play))) return;
  XMLParse::XMLNodePtr root;
  XMLParse::CreatePropsNode(&root, u"preview", nullptr, nullptr);
  const K_AUD_PROPS tone{2, 48000, 16, 0};
  // One frame at 25 a second holds 48000 / 25 = 1920 samples per channel, with left and right
  // interleaved.
  std::vector<int16_t> s(1920 * 2);
  HRESULT last = S_OK;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 25 && SUCCEEDED(last); ++i) {
    for (int k = 0; k < 1920; ++k) {
      // The phase runs on from i * 1920 + k, so the tone has no jump between frames. Its peak of
      // 0.5 * 32767 rounds to 16384, half of full scale.
      const double v = 0.5 * 32767.0 * std::sin(2.0 * M_PI * 1000.0 * (i * 1920 + k) / 48000.0);
      s[size_t(k) * 2] = s[size_t(k) * 2 + 1] = int16_t(std::lround(v));
    }
    K_AV_PROPS props{};
    props.audProps = tone;
    ComPtr<IZTFrame> frame;
    last = factory->ZTFrameCreateFromMem(&props, 0, 1920, reinterpret_cast<int64_t>(s.data()), frame.Put(), nullptr);
    // The first failure ends the loop and stays in last, which the line below puts into words. The
    // same root goes in each time, so the statistics gather in one place.
    if (SUCCEEDED(last)) last = play->StartAudioOutput(nullptr, frame.Get(), -1, root);
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  K_AUD_PROPS line{};
  play->GetLineFormat(&line, nullptr);
  std::printf(
      "  25 frames handed over in %.2f s (the last hand-over %s); the device plays %d channels, %d Hz,"
      " %s%d bits, buffer %u samples\n",
      took, ResultInWords(last).c_str(), line.nChannels, line.nSamplesPerSec, line.nBitsPerSample < 0 ? "float " : "",
      std::abs(line.nBitsPerSample), unsigned(play->BufferFrames()));
  // Let the end of the tone play out before closing.
  for (int i = 0; i < 100; ++i) {
    int64_t held = 0;
    play->GetLineFormat(nullptr, &held);
    if (held == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Without a "stat" node under root the statistics line is left out.
  XMLParse::XMLNodePtr stat = XMLParse::FindChildByPath(root, u"stat", false);
  if (stat)
    std::printf("  statistics: latency %.1f ms, endpoint buffer %.1f ms, drops %lld, breaks %lld\n",
                XMLParse::PropsGetDouble(stat, u"audio_latency_msec"),
                XMLParse::PropsGetDouble(stat, u"audio_buffer_msec"),
                static_cast<long long>(XMLParse::PropsGetInt(stat, u"audio_drop")),
                static_cast<long long>(XMLParse::PropsGetInt(stat, u"audio_breaks")));
  // The output is closed before the last reference goes, and the recording is read only after
  // that.
  play->Close(true);
  play->Release();
  if (std::strcmp(CurrentAudioBackend().name, "null") == 0) {
    int channels = 0;
    // The id is the one ShowAudio gave its first "Speakers" endpoint, so that section must have
    // run before this one.
    const std::vector<float> rec = null_audio::Rendered(u"{demo.render.1}", &channels);
    double peak = 0.0;
    for (float v : rec) peak = std::max(peak, double(std::fabs(v)));
    // The recording is interleaved, so its length is divided by the channel count; a count still
    // at 0 prints 0 samples instead of dividing by zero.
    std::printf("  the null endpoint \"Speakers\" recorded %zu samples per channel, peak %.4f (sent 0.5)\n",
                channels ? rec.size() / size_t(channels) : size_t(0), peak);
  }
}
