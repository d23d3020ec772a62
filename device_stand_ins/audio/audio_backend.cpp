/*
 * Keeps a fixed table of back-ends, picks one and routes every enumerator creation to it.
 * CoCreateInstance reaches the class object registered here, which calls CreateEnumerator; that
 * takes the override if one is set, else the cached choice, and queries the new enumerator for the
 * wanted interface. The override is read again at each creation, so it works after registration
 * too.
 */
#include "device_stand_ins/audio/audio_backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "device_stand_ins/audio/null/null_audio.h"
#ifdef ZT_HAVE_ALSA
#include "device_stand_ins/audio/alsa/alsa_audio.h"
#endif
#include "platform/com/class_table.h"
#include "platform/com/static_class_factory.h"

namespace {

bool Always() { return true; }

// Real back-ends first (probed in order when no name is given); the null
// back-end last, as it is always available.
const AudioBackend kBackends[] = {
#ifdef ZT_HAVE_ALSA
    {"alsa", alsa_audio::Available, alsa_audio::CreateEnumerator},
#endif
    {"null", Always, null_audio::CreateEnumerator},
};

std::atomic<const AudioBackend*> g_override{nullptr};

// A known name whose back-end is unavailable gives the last table entry, with no probing of the
// others: "alsa" without a device yields "null". This relies on the null back-end staying last.
const AudioBackend& Choose(const char* wanted) {
  const AudioBackend& fallback = kBackends[sizeof(kBackends) / sizeof(kBackends[0]) - 1];
  if (wanted && *wanted) {
    for (const AudioBackend& b : kBackends)
      if (std::strcmp(b.name, wanted) == 0) return b.available() ? b : fallback;
    return fallback;
  }
  for (const AudioBackend& b : kBackends)
    if (b.available()) return b;
  return fallback;
}

// The creation function of the enumerator's class object: hands out the
// chosen back-end's enumerators.
HRESULT CreateEnumerator(IUnknown*, REFIID riid, void** ppv) {
  IMMDeviceEnumerator* e = nullptr;
  const AudioBackend* forced = g_override.load();
  // With an override set, CurrentAudioBackend is not called, so no device is probed.
  HRESULT hr = (forced ? *forced : CurrentAudioBackend()).createEnumerator(&e);
  if (FAILED(hr)) return hr;
  hr = e->QueryInterface(riid, ppv);
  // Drops the creation reference; after a failed query it is the only one this function held.
  e->Release();
  return hr;
}

}  // namespace

const AudioBackend& CurrentAudioBackend() {
  // Initialised once, even with concurrent first callers; later changes to the variable have no
  // effect.
  static const AudioBackend& chosen = Choose(std::getenv("ZT_AUDIO_BACKEND"));
  return chosen;
}

const AudioBackend& ChooseAudioBackend(const char* wanted) { return Choose(wanted); }

const AudioBackend* FindAudioBackend(const char* name) {
  for (const AudioBackend& b : kBackends)
    if (name && std::strcmp(b.name, name) == 0) return &b;
  return nullptr;
}

void OverrideAudioBackend(const AudioBackend* backend) { g_override.store(backend); }

void RegisterAudioEndpointClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Static, so its count never reaches 0.
    static ComStaticObject<ClassFactory> factory(&CreateEnumerator);
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_MMDeviceEnumerator, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  });
}
