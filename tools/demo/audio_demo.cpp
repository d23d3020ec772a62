/*
 * Lists the sound devices, captures a second from one of them through a KAudioInserter and
 * measures the tone's frequency and level. On the null back-end it first adds the endpoints
 * itself, so that the lists and the capture have something to find. The capture keeps a fixed
 * order: start, set the line format and the awaited sample count, wait on the event, copy the
 * samples out, stop and release. Measuring then works on the copy alone.
 */
#include "tools/demo/audio_demo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/audio_inserter.h"
#include "audio/device_list.h"
#include "device_stand_ins/audio/audio_backend.h"
#include "device_stand_ins/audio/null/null_audio.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/event.h"
#include "tools/demo/demo_sections.h"

void ShowAudio() {
  const bool null = std::strcmp(CurrentAudioBackend().name, "null") == 0;
  std::printf("\nSound back-end: %s%s\n", CurrentAudioBackend().name,
              null ? " (no sound card opened: an in-memory stand-in plays the devices below)" : "");
  if (null) {
    // Without a sound card the null back-end plays the devices: two
    // speakers of the same name and a line input that hears a 1 kHz tone.
    for (int i = 0; i < 2; ++i) {
      null_audio::EndpointConfig out;
      out.flow = eRender;
      out.id = i ? u"{demo.render.2}" : u"{demo.render.1}";
      out.name = u"Speakers";
      // ShowTonePlayed later reads the recording of {demo.render.1} back by this id, so on the
      // null back-end this section has to run first.
      null_audio::AddEndpoint(out);
    }
    null_audio::EndpointConfig in;
    in.flow = eCapture;
    in.id = u"{demo.capture}";
    in.name = u"Line In";
    in.mixFormat = null_audio::PcmFormat(2, 44100, 16);
    in.source.kind = null_audio::SourceKind::Sine;
    in.source.frequency = 1000.0;
    in.source.amplitude = 0.5;
    null_audio::AddEndpoint(in);
  }
  // The device lists a host can ask for: 0 the sound outputs, 3 the sound
  // inputs followed by each output heard back ("loopback").
  for (int32_t mode : {0, 3}) {
    AudioDeviceMap map;
    const HRESULT hr = EnumAudioOutputDevices(mode, map);
    std::printf("%s (device list %d; the listing %s):\n",
                mode == 0 ? "Sound outputs" : "Sound inputs, then each output heard back (loopback)", mode,
                ResultInWords(hr).c_str());
    for (size_t i = 0; i < map.Count(); ++i) std::printf("  \"%s\"\n", Utf16ToUtf8(map.NameAt(i).c_str()).c_str());
  }

  KAudioInserter* ins = nullptr;
  if (FAILED(KAudioInserter::Create(&ins))) return;
  const OLECHAR* device = null ? u"Line In" : u"";
  const HRESULT hr = ins->Start(device, nullptr, nullptr);
  if (FAILED(hr)) {
    std::printf("Capture could not start: it %s\n", ResultInWords(hr).c_str());
    ins->Release();
    return;
  }
  // Negative bits stand for float samples, which is why channel 0 is read as float below.
  const K_AUD_PROPS line = {2, 48000, -32, 0};
  {
    // The device lock is taken before the inserter's. Both are held over the two calls, so no
    // other holder of m_insLock finds the new format without the new sample target.
    CriticalSectionLock deviceLock(ins->DeviceLock());
    CriticalSectionLock lock(ins->m_insLock);
    ins->m_line.ChangeFormat(&line);
    ins->ExpectSamples(48000);
  }
  // 48000 samples last one second, so 3000 ms leaves two for the device to start. The result is
  // judged only after Stop and Release, so a timeout cleans up too.
  const DWORD waited = WaitForSingleObject(ins->m_hData, 3000);
  std::vector<float> samples;
  {
    CriticalSectionLock lock(ins->m_insLock);
    // The pointer leads into the line's own buffer, so the samples are copied while the lock is
    // held.
    const int64_t n = ins->m_line.GetSampleCount();
    const float* p = reinterpret_cast<const float*>(ins->m_line.ChannelData(0));
    if (p) samples.assign(p, p + n);
  }
  ins->Stop(true);
  ins->Release();
  if (waited != WAIT_OBJECT_0 || samples.size() < 2) {
    std::printf("No second of audio arrived from \"%s\".\n", Utf16ToUtf8(device).c_str());
    return;
  }
  // Frequency from the rising zero crossings, level as RMS below full scale.
  double first = -1, last = -1, energy = 0;
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    energy += double(samples[i]) * samples[i];
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      // Linear interpolation between the two samples gives the crossing a fraction: -0.1 followed
      // by 0.3 crosses at i - 1 + 0.25. The divisor is below zero here, never zero.
      const double t = double(i - 1) + samples[i - 1] / double(samples[i - 1] - samples[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  // The loop starts at sample 1, hence the divisor of size - 1; the size check above keeps it from
  // being zero.
  const double rms = std::sqrt(energy / double(samples.size() - 1));
  std::printf("Captured %zu samples at 48 kHz from \"%s\" through the inserter:\n", samples.size(),
              Utf16ToUtf8(device).c_str());
  // N crossings span N - 1 periods: 1000 crossings over 47952 samples give 999 * 48000 / 47952 =
  // 1000 Hz. The factor sqrt(2) turns a sine's RMS into its peak, so amplitude 0.5 reads as -6.02
  // dBFS.
  if (crossings >= 2)
    std::printf("  frequency %.2f Hz, level %.2f dBFS (peak %.4f)\n", (crossings - 1) * 48000.0 / (last - first),
                20 * std::log10(rms * std::sqrt(2.0)), rms * std::sqrt(2.0));
}
