#pragma once
// The audio back-end of the process, chosen once: ZT_AUDIO_BACKEND names it
// ("null", "alsa"); without the variable the first real back-end
// whose device opens, else the null one. An unknown name falls back to the
// null back-end too. The device-enumerator class is registered in the
// class table the first time it is needed, so CoCreateInstance of
// CLSID_MMDeviceEnumerator reaches the chosen back-end.
#include "device_stand_ins/audio/core_audio.h"

struct AudioBackend {
  const char* name;
  // True when the back-end can serve this process (a device opens).
  bool (*available)();
  // A new enumerator with one reference.
  HRESULT (*createEnumerator)(IMMDeviceEnumerator** out);
};

// The chosen back-end (never null).
const AudioBackend& CurrentAudioBackend();
// The back-end a ZT_AUDIO_BACKEND value chooses (null or empty: the first
// available one).
const AudioBackend& ChooseAudioBackend(const char* wanted);
// The back-end of that name, available or not; null when unknown.
const AudioBackend* FindAudioBackend(const char* name);
// Tests: enumerators come from this back-end instead (null: the chosen one).
void OverrideAudioBackend(const AudioBackend* backend);

// Registers the enumerator class once per process; later calls do nothing.
void RegisterAudioEndpointClass();
