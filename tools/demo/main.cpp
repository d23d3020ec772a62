// The demonstration host: what the system can do so far, section by section.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/registry/hive_store.h"
#include "tools/demo/audio_demo.h"
#include "tools/demo/demo_sections.h"
#include "tools/demo/frames_demo.h"

std::string ResultInWords(HRESULT hr) {
  if (hr == 0) return "succeeded";
  if (hr == 1) return "succeeded, nothing found";
  char text[48];
  std::snprintf(text, sizeof text, hr > 0 ? "succeeded (code 0x%08X)" : "failed with error 0x%08X", unsigned(hr));
  return text;
}

int main() {
  // Every setting the sections store (the registered core module, the
  // preview's and the live source's settings) goes to the build tree, never
  // to the user's own store.
  ::mkdir(ZT_DEMO_REGISTRY_DIR, 0700);
  ::setenv(kRegistryDirVariable, ZT_DEMO_REGISTRY_DIR, 1);
  std::remove(ZT_DEMO_OUTPUT_DIR "/preview-last.png");  // the end names only what this run wrote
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
  ShowPreview();
  std::printf("\nWritten by this run:\n");
  struct stat picture {};
  if (::stat(ZT_DEMO_OUTPUT_DIR "/preview-last.png", &picture) == 0)
    std::printf("  %s/preview-last.png   the last picture the preview showed\n", ZT_DEMO_OUTPUT_DIR);
  else
    std::printf("  no picture (the preview showed none)\n");
  std::printf(
      "  %s/   the settings folder (a registry store of its own; your own\n"
      "      settings under ~/.config are left alone); delete it to start afresh\n",
      ZT_DEMO_REGISTRY_DIR);
  return 0;
}
