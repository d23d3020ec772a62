#pragma once
// The ALSA audio back-end: per sound card a render and a capture endpoint
// named after the card, and the "default" PCM as the default endpoint of
// each flow, also where no card is listed (sound servers, network or file
// sinks, containers) as long as it opens. Shared streams go through plug over dmix or dsnoop, exclusive
// ones straight to the card's hw device. The mix format is float stereo at
// 48 kHz. Render padding is snd_pcm_delay plus what waits in a staging
// buffer that is written without blocking; an underrun, whether the PCM
// reports it through its delay, its room or only its state, re-prepares
// the PCM (padding 0, which the player counts as a break); a suspended PCM is
// resumed. A device that went away, or whose recoveries keep failing (see
// alsa_calls.h), answers AUDCLNT_E_DEVICE_INVALIDATED. Capture events come from a
// thread that polls the PCM. Stream volumes are applied in software.
// Loopback gives what this process rendered to that endpoint (ALSA offers
// no monitor of other programs). libasound's error printing is silenced.
#include <string>
#include <vector>

#include "device_stand_ins/audio/core_audio.h"

namespace alsa_audio {

// True when libasound finds a card or opens the "default" PCM of either
// flow (or a test configuration is set). What the default answered is kept
// until it may have changed (see alsa_audio.cpp).
bool Available();
HRESULT CreateEnumerator(IMMDeviceEnumerator** out);

// Test seam: the ALSA configuration text PCMs are opened with and the
// endpoints that stand for the cards. The first endpoint of a flow is its
// default.
struct EndpointSpec {
  EDataFlow flow = eRender;
  std::u16string id;
  std::u16string name;
  std::string sharedPcm;
  std::string exclusivePcm;
};
void SetTestConfiguration(const std::string& configText, const std::vector<EndpointSpec>& endpoints);
void ClearTestConfiguration();

}  // namespace alsa_audio
