#pragma once
// What WASAPI playback and capture share: the device map of their endpoint
// names, and the opening's Initialize with its retries.
#include "audio/device_list.h"

class KAudioWASAPI {
 public:
  KAudioWASAPI() = default;
  KAudioWASAPI(const KAudioWASAPI&) = delete;
  KAudioWASAPI& operator=(const KAudioWASAPI&) = delete;

  // Up to four Initialize attempts with the same arguments; S_OK after the
  // first that succeeds, else the fourth failure (an endpoint that cannot
  // be initialised is never reported as open).
  static HRESULT InitializeAudioClient(IAudioClient* client, AUDCLNT_SHAREMODE mode, DWORD flags,
                                       REFERENCE_TIME duration, REFERENCE_TIME periodicity,
                                       const WAVEFORMATEX* format);

  AudioDeviceMap m_devices;
};

inline constexpr int32_t kInitializeAttempts = 4;
