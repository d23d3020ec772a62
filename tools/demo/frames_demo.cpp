// Frames of the core module, reached as a host reaches them: ZTCore.so
// registered in a registry store under the build tree, then found by the
// core-module getters through the class resolver.
#include "frames_demo.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "platform/com/bstr.h"
#include "platform/loader/loader.h"
#include "platform/registry/hive_store.h"
#include "platform/text/utf_convert.h"

void ShowFrames() {
  std::printf("\nFrames of the core module (ZTCore.so, registered in %s):\n", ZT_DEMO_REGISTRY_DIR);
  HMODULE module = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTCore.dll").c_str());
  // A module that did not load gives a null reg, and GetProcAddress is not called for it.
  auto reg = reinterpret_cast<HRESULT (*)()>(module ? GetProcAddress(module, "DllRegisterServer") : nullptr);
  // The factory is asked for only after the registration succeeded, because the getter finds the
  // module through what the registration stored. A failure at any of the steps ends in the one
  // null check below.
  IZTFactory* factory = reg && SUCCEEDED(reg()) ? GetCoreFactory() : nullptr;
  if (!factory) {
    std::printf("  the core module could not be loaded\n");
    return;
  }
  K_AV_PROPS props{};
  props.vidProps.eVideoFormat = eKVF_Custom;
  props.vidProps.fccType = eZTCC_UYVY;
  props.vidProps.nWidth = 48;
  props.vidProps.nHeight = 22;
  props.vidProps.eInterlace = eKI_Progressive;
  props.vidProps.dblRate = 25.0;
  const ScopedBstr fill(SysAllocString(u"solid_color=red"));
  IZTFrame* frame = nullptr;
  // The three zeros pass no picture or sound memory; the fill text describes the picture instead.
  const HRESULT hr = factory->ZTFrameCreateFromMem(&props, 0, 0, 0, &frame, fill.Get());
  if (FAILED(hr)) {
    std::printf("  no frame (0x%08X)\n", static_cast<unsigned>(hr));
    return;
  }
  {
    const ScopedBstr caption(SysAllocString(u"Hi!"));
    const ScopedBstr extra(SysAllocString(u"bg-color='black(128)'"));
    // The caption is drawn before the bytes are read below, so the printed luma contains it.
    frame->ZTPrint(caption.Get(), 1.0, nullptr, eZTTF_Center, extra.Get());
  }

  K_AV_PROPS got{};
  // The request left nRowBytes at zero, so the row step used below has to come from the frame
  // itself.
  frame->ZTAVPropsGet(&got, nullptr);
  OLECHAR text[kVideoPropsDescriptionChars];
  DescribeVideoProps(&got.vidProps, text);
  int32_t bytes = 0;
  int64_t address = 0;
  frame->ZTVideoGetBytes(&bytes, &address);
  const auto* p = reinterpret_cast<const uint8_t*>(address);
  std::printf("  a solid red frame: %s, %d picture bytes\n", Utf16ToUtf8(text).c_str(), bytes);
  std::printf("  its first macro-pixel (Cb Y Cr Y): %u %u %u %u\n", p[0], p[1], p[2], p[3]);
  std::printf("  its luma with the caption \"Hi!\" over a half-black box ('#' bright, '+' dimmed, '.' red):\n");
  const int32_t rowBytes = got.vidProps.nRowBytes;
  for (int32_t y = 0; y < got.vidProps.nHeight; ++y) {
    std::string line = "    ";
    for (int32_t x = 0; x < got.vidProps.nWidth; ++x) {
      // Luma is the second byte of each two-byte UYVY pixel: x = 3 reads offset 7, the last byte
      // of the second pair.
      const uint8_t luma = p[y * rowBytes + x * 2 + 1];
      // By BT.601 red has a luma of about 82, between the two limits, and prints '.'. Halfway to
      // black's 16 it falls to about 49 and prints '+'.
      line += luma > 200 ? '#' : luma < 60 ? '+' : '.';
    }
    std::printf("%s\n", line.c_str());
  }
  // p points into the frame's memory, so the release has to follow the last read.
  frame->Release();
}
