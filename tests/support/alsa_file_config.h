#pragma once
// An ALSA configuration without hardware for the tests of the ALSA back-end:
// a render PCM whose `file` plugin writes what it plays into a file over
// ALSA's `null` PCM, and a capture PCM whose `file` plugin reads its input
// from a file. The null PCM is unpaced, so tests check content, not timing.
#include <cstdio>
#include <string>
#include <unistd.h>

#ifdef ZT_HAVE_ALSA
#include "device_stand_ins/audio/alsa/alsa_audio.h"

struct AlsaFileConfig {
  AlsaFileConfig() {
    char dir[] = "/tmp/zt-alsa-XXXXXX";
    if (mkdtemp(dir)) folder = dir;
    played = folder + "/played.raw";
    input = folder + "/input.raw";
  }
  ~AlsaFileConfig() {
    alsa_audio::ClearTestConfiguration();
    std::remove(played.c_str());
    std::remove(input.c_str());
    rmdir(folder.c_str());
  }
  void Install() {
    const std::string text =
        "pcm.zt_play { type file slave { pcm { type null } } file \"" + played + "\" format raw }\n"
        "pcm.zt_capture { type file slave { pcm { type null } } file \"/dev/null\" infile \"" + input +
        "\" format raw }\n";
    std::vector<alsa_audio::EndpointSpec> list(2);
    list[0] = {eRender, u"alsa:test:render", u"Test Card", "zt_play", "zt_play"};
    list[1] = {eCapture, u"alsa:test:capture", u"Test Card", "zt_capture", "zt_capture"};
    alsa_audio::SetTestConfiguration(text, list);
  }
  std::string folder, played, input;
};
#endif
