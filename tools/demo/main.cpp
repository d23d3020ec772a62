// The demonstration host: what the system can do so far, section by section.
#include <cstdio>

#include "tools/demo/audio_demo.h"
#include "tools/demo/demo_sections.h"
#include "tools/demo/frames_demo.h"

int main() {
  ShowProcessorTier();
  ShowPictureThroughPrimitives();
  ShowToneResampled();
  ShowSettingsSavedAndLoaded();
  ShowAudio();
  ShowTonePlayed();
  ShowFrames();
  ShowFrameConversion();
  ShowRateConversion();
  ShowLiveSource();
  return 0;
}
