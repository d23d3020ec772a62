#include "audio/audio_wasapi.h"

#include <cstring>

#include "audio/audio_format.h"
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"
#include "platform/com/task_memory.h"

HRESULT KAudioWASAPI::ActivateEndpointClient(const OLECHAR* name, bool capture, IAudioClient** client) const {
  if (!client) return E_POINTER;
  *client = nullptr;
  IMMDevice* endpoint = nullptr;
  ComPtr<IMMDevice> held;  // the default endpoint comes with a reference, a map entry without
  if (name && *name) {
    endpoint = m_devices.Find(name);
    if (!endpoint) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  } else {
    if (FAILED(GetDefaultEndpoint(capture, held.Put())) || !held) return E_UNEXPECTED;
    endpoint = held.Get();
  }
  ComPtr<IAudioClient> activated;
  const HRESULT hr = endpoint->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, activated.PutVoid());
  if (FAILED(hr)) return hr;
  if (!activated) return E_UNEXPECTED;
  *client = activated.Detach();
  return hr;
}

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

HRESULT KAudioWASAPI::NegotiateStreamFormat(IAudioClient* client, const K_AUD_PROPS* requested, AUDCLNT_SHAREMODE mode,
                                            WAVEFORMATEXTENSIBLE* record, K_AUD_PROPS* out) {
  if (!client || !record) return E_POINTER;
  WAVEFORMATEX* mix = nullptr;
  HRESULT hr = client->GetMixFormat(&mix);
  if (FAILED(hr)) return hr;
  K_AUD_PROPS format = AudioPropsFromWaveFormat(mix);
  CoTaskMemFree(mix);
  if (requested) {
    if (requested->nSamplesPerSec > 0) format.nSamplesPerSec = requested->nSamplesPerSec;
    if (requested->nBitsPerSample != 0) format.nBitsPerSample = requested->nBitsPerSample;
    if (requested->nChannels > 0) format.nChannels = requested->nChannels;
  }
  *record = WaveFormatExtensibleFromAudioProps(&format, 0xFFFFFFFFu);
  WAVEFORMATEX* closest = nullptr;
  hr = client->IsFormatSupported(mode, &record->Format, &closest);
  if (FAILED(hr)) {
    CoTaskMemFree(closest);
    return hr;
  }
  if (closest) {
    // At most the 40 bytes of an extensible record are kept.
    size_t n = sizeof(WAVEFORMATEX) + closest->cbSize;
    if (n > sizeof(*record)) n = sizeof(*record);
    std::memset(record, 0, sizeof(*record));
    std::memcpy(record, closest, n);
    CoTaskMemFree(closest);
    format = AudioPropsFromWaveFormat(&record->Format);
  }
  if (out) *out = format;
  return hr;
}
