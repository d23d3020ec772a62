#include "audio/audio_wasapi.h"

HRESULT KAudioWASAPI::InitializeAudioClient(IAudioClient* client, AUDCLNT_SHAREMODE mode, DWORD flags,
                                            REFERENCE_TIME duration, REFERENCE_TIME periodicity,
                                            const WAVEFORMATEX* format) {
  if (!client || !format) return E_POINTER;
  HRESULT hr = E_FAIL;
  for (int32_t attempt = 0; attempt < kInitializeAttempts; ++attempt) {
    hr = client->Initialize(mode, flags, duration, periodicity, format, nullptr);
    if (SUCCEEDED(hr)) return hr;
  }
  return hr;
}
