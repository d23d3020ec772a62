#pragma once
// What WASAPI playback and capture share: the device map of their endpoint
// names, the client on the endpoint an opening asks for, and the opening's
// Initialize with its retries.
#include "audio/device_list.h"
#include "core/media/media_records.h"
#include "device_stand_ins/audio/wave_format.h"

class KAudioWASAPI {
 public:
  KAudioWASAPI() = default;
  KAudioWASAPI(const KAudioWASAPI&) = delete;
  KAudioWASAPI& operator=(const KAudioWASAPI&) = delete;

  // An audio client on the endpoint of the name in the device map, or on
  // the default capture (or render) endpoint for a null or empty name.
  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a name not in the map,
  // E_UNEXPECTED without a default endpoint or when activation gives no
  // client, else the activation's failure.
  HRESULT ActivateEndpointClient(const OLECHAR* name, bool capture, IAudioClient** client) const;

  // Up to four Initialize attempts with the same arguments; S_OK after the
  // first that succeeds, else the fourth failure (an endpoint that cannot
  // be initialised is never reported as open).
  static HRESULT InitializeAudioClient(IAudioClient* client, AUDCLNT_SHAREMODE mode, DWORD flags,
                                       REFERENCE_TIME duration, REFERENCE_TIME periodicity, const WAVEFORMATEX* format);

  // The stream format for an endpoint: its mix format with the requested
  // rate, depth and channels (where given) over it, as the endpoint accepts
  // it in that mode; a closest match it offers replaces the request. The
  // record goes to Initialize; *format (when given) is the same format as
  // the audio line's record.
  static HRESULT NegotiateStreamFormat(IAudioClient* client, const K_AUD_PROPS* requested, AUDCLNT_SHAREMODE mode,
                                       WAVEFORMATEXTENSIBLE* record, K_AUD_PROPS* format);

  AudioDeviceMap m_devices;
};

inline constexpr int32_t kInitializeAttempts = 4;
