#pragma once
// The libasound calls the ALSA back-end makes on PCMs and cards, as one
// table: tests replace entries to make a PCM suspend, fail or report what
// they want, deterministically and without hardware. Each entry has
// libasound's arguments and results (0 or frames, else a negative errno).
#include <alsa/asoundlib.h>

#include <functional>

namespace alsa_audio {

struct PcmCalls {
  // lconf null: libasound's global configuration.
  std::function<int(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode, snd_config_t* lconf)> open;
  std::function<int(snd_pcm_t*)> close;
  std::function<int(snd_pcm_t*)> prepare;
  std::function<int(snd_pcm_t*)> resume;
  std::function<int(snd_pcm_t*)> start;
  std::function<int(snd_pcm_t*)> drop;
  std::function<snd_pcm_state_t(snd_pcm_t*)> state;
  std::function<snd_pcm_sframes_t(snd_pcm_t*)> avail;
  std::function<int(snd_pcm_t*, snd_pcm_sframes_t* frames)> delay;
  std::function<snd_pcm_sframes_t(snd_pcm_t*, const void* data, snd_pcm_uframes_t frames)> writei;
  std::function<snd_pcm_sframes_t(snd_pcm_t*, void* data, snd_pcm_uframes_t frames)> readi;
  std::function<int(int* card)> cardNext;
  std::function<int(int card, char** name)> cardName;  // the name is malloc'ed
};

// libasound's own calls: a test copies the table and replaces a few entries,
// calling these for the rest.
const PcmCalls& LibasoundCalls();

// The table every stream opened from now on uses (null: libasound's). It must
// outlive those streams. Forgets what the "default" PCM answered.
void SetPcmCalls(const PcmCalls* calls);

// Recoveries in a row (resume or prepare after an xrun, a suspend or another
// fault) without a frame moved in between, after which a stream reports its
// device as gone.
inline constexpr int kMaxFailedRecoveries = 8;

}  // namespace alsa_audio
