#pragma once
// An ALSA configuration without hardware for the tests of the ALSA back-end:
// a render PCM whose `file` plugin writes what it plays into a file over
// ALSA's `null` PCM, and a capture PCM whose `file` plugin reads its input
// from a file. The null PCM is unpaced, so tests check content, not timing.
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_dir.h"

#ifdef ZT_HAVE_ALSA
#include "device_stand_ins/audio/alsa/alsa_audio.h"
#include "device_stand_ins/audio/alsa/alsa_calls.h"

struct AlsaFileConfig {
  // The files live in a scratch folder of the object's own, removed with
  // all it holds when the object goes, also when a test fails on the way.
  AlsaFileConfig() : played(dir.Path() + "/played.raw"), input(dir.Path() + "/input.raw") {}
  ~AlsaFileConfig() { alsa_audio::ClearTestConfiguration(); }
  AlsaFileConfig(const AlsaFileConfig&) = delete;
  AlsaFileConfig& operator=(const AlsaFileConfig&) = delete;
  void Install() {
    const std::string text = "pcm.zt_play { type file slave { pcm { type null } } file \"" + played +
                             "\" format raw }\n"
                             "pcm.zt_capture { type file slave { pcm { type null } } file \"/dev/null\" infile \"" +
                             input + "\" format raw }\n";
    std::vector<alsa_audio::EndpointSpec> list(2);
    list[0] = {eRender, u"alsa:test:render", u"Test Card", "zt_play", "zt_play"};
    list[1] = {eCapture, u"alsa:test:capture", u"Test Card", "zt_capture", "zt_capture"};
    alsa_audio::SetTestConfiguration(text, list);
  }
  ScratchDir dir{"zt-alsa-"};
  std::string played, input;
};

// The table of libasound calls for the life of the object: streams opened
// meanwhile make the table's calls. The table is the object's own.
struct ScopedPcmCalls {
  explicit ScopedPcmCalls(alsa_audio::PcmCalls c) : calls(std::move(c)) { alsa_audio::SetPcmCalls(&calls); }
  ~ScopedPcmCalls() { alsa_audio::SetPcmCalls(nullptr); }
  ScopedPcmCalls(const ScopedPcmCalls&) = delete;
  ScopedPcmCalls& operator=(const ScopedPcmCalls&) = delete;
  alsa_audio::PcmCalls calls;
};
#endif
