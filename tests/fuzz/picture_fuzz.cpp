// Feeds arbitrary bytes to the core module's picture loader (BMP and PNG),
// reads every byte of a picture it accepts, and checks that no frame or
// picture buffer outlives the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core_module_stand_in/core_stats.h"
#include "core_module_stand_in/picture_loader.h"

using namespace zt_core_module;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    ComPtr<CoreFrame> frame;
    if (SUCCEEDED(LoadPictureBytes(data, size, &frame)) && frame) {
      const PictureLayout l = frame->Layout();
      volatile uint8_t sum = 0;
      for (int32_t y = 0; y < l.height; ++y) {
        const uint8_t* row = l.Row(y);
        for (ptrdiff_t x = 0; x < l.rowBytes; ++x) sum = static_cast<uint8_t>(sum + row[x]);
      }
      if (l.rowBytes * l.height > frame->VideoBytes()) std::abort();
    }
  }
  if (LiveFrames() != 0 || LiveBuffers() != 0) std::abort();
  return 0;
}
