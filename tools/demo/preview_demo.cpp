// The preview object as a host uses it: ZTPreview made by the module's
// class factory (the one DllGetClassObject hands out), shown in a top-level
// window of its own, fed three seconds of moving colour bars with a tone at
// 25 fps, its statistics printed and the last picture it showed written as
// a PNG file: read back from the X11 window when there is a display, from
// the memory presenter otherwise.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/media/core_module_client.h"
#include "module/module_classes.h"
#include "module/zentrim_lib.h"
#include "device_stand_ins/audio/audio_backend.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/window/window_image.h"
#include "preview/ztpreview.h"
#include "tools/demo/demo_sections.h"
#include "tools/demo/png_writer.h"

#include <png.h>

namespace {

constexpr int kWidth = 320, kHeight = 180, kFrames = 75;

// 75% bars in studio-range UYVY, moved left by `step` pixels.
void FillBars(std::vector<uint8_t>& pixels, int step) {
  static const uint8_t kBars[8][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                      {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; x += 2) {
      const uint8_t* c = kBars[((x + step) % kWidth) * 8 / kWidth];
      uint8_t* p = &pixels[size_t(y) * kWidth * 2 + size_t(x) * 2];
      p[0] = c[1];
      p[1] = c[0];
      p[2] = c[2];
      p[3] = c[0];
    }
}

std::u16string Text(IZTProps* props, const char16_t* name) {
  const ScopedBstr n(SysAllocString(name));
  ScopedBstr v;
  const HRESULT hr = props->PropsGet(n.Get(), v.Put());
  return hr == S_OK && v ? std::u16string(v.Get()) : u"-";
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The file decoded again by libpng equals the picture (X bytes aside).
bool PngHoldsImage(const char* path, const WindowImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return false;
  png.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> decoded(size_t(png.width) * png.height);
  const bool read = png_image_finish_read(&png, nullptr, decoded.data(), 0, nullptr) != 0;
  png_image_free(&png);
  if (!read || int32_t(png.width) != image.width || int32_t(png.height) != image.height) return false;
  for (size_t i = 0; i < decoded.size(); ++i)
    if ((decoded[i] & 0xFFFFFF) != (image.pixels[i] & 0xFFFFFF)) return false;
  return true;
}

}  // namespace

void ShowPreview() {
  std::printf("\nThe preview object ZTPreview (%s windows, %s audio%s):\n", WindowBackendName(),
              CurrentAudioBackend().name,
              std::strcmp(WindowBackendName(), "null") == 0 || std::strcmp(CurrentAudioBackend().name, "null") == 0
                  ? "; null: an in-memory stand-in, used without a display or sound card"
                  : "");
  ComPtr<IClassFactory> classObject;
  ComPtr<IKPreview> preview;
  if (FAILED(ModuleGetClassObject(CLSID_ZTPreview, IID_IClassFactory, classObject.PutVoid())) ||
      FAILED(classObject->CreateInstance(nullptr, IID_IKPreview, preview.PutVoid()))) {
    std::printf("  the preview could not be created\n");
    return;
  }
  ComPtr<IZTReceiver> receiver;
  ComPtr<IZTProps> props;
  preview->QueryInterface(IID_IZTReceiver, receiver.PutVoid());
  preview->QueryInterface(IID_IZTProps, props.PutVoid());
  IZTFactory* factory = nullptr;
  if (!receiver || !props || !(factory = GetCoreFactory())) {
    std::printf("  the preview or the core module did not answer\n");
    return;
  }
  // A window of its own.
  preview->PreviewWindowSet(nullptr, 0);

  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 2);
  std::vector<int16_t> tone(1920 * 2);
  HRESULT last = S_OK;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    FillBars(pixels, i * 4);
    for (int k = 0; k < 1920; ++k)
      tone[size_t(k) * 2] = tone[size_t(k) * 2 + 1] =
          int16_t(std::lround(0.25 * 32767.0 * std::sin(2.0 * M_PI * 440.0 * (i * 1920 + k) / 48000.0)));
    K_AV_PROPS av{};
    av.vidProps.fccType = eZTCC_UYVY;
    av.vidProps.nWidth = kWidth;
    av.vidProps.nHeight = kHeight;
    av.vidProps.nRowBytes = kWidth * 2;
    av.vidProps.eInterlace = eKI_Progressive;
    av.vidProps.nAspectX = 16;
    av.vidProps.nAspectY = 9;
    av.vidProps.dblRate = 25.0;
    av.audProps = K_AUD_PROPS{2, 48000, 16, 0};
    K_TIME t{};
    t.rtStartTime = int64_t(i) * 400'000;
    t.rtEndTime = t.rtStartTime + 400'000;
    ComPtr<IZTFrame> frame;
    if (FAILED(factory->ZTFrameCreateFromMem(&av, reinterpret_cast<intptr_t>(pixels.data()), 1920,
                                             reinterpret_cast<intptr_t>(tone.data()), frame.Put(), nullptr)))
      break;
    frame->ZTTimeSet(&t);
    // Up to a second for room: the audio output paces the loop.
    last = receiver->ReceiverFramePut(frame.Get(), 10'000'000, nullptr);
    // Once a picture was shown the top-level window takes its size.
    if (i == 4) preview->PreviewWindowSet(nullptr, 0);
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::printf("  %d frames handed over in %.2f s (the last hand-over %s)\n", kFrames, took,
              ResultInWords(last).c_str());
  std::printf("  statistics: fps_in %s, fps_out %s, video received %s, rendered %s, dropped %s, skipped %s\n",
              Narrow(Text(props.Get(), u"stat::fps_in")).c_str(), Narrow(Text(props.Get(), u"stat::fps_out")).c_str(),
              Narrow(Text(props.Get(), u"stat::video_received")).c_str(),
              Narrow(Text(props.Get(), u"stat::video_rendered")).c_str(),
              Narrow(Text(props.Get(), u"stat::video_drop")).c_str(),
              Narrow(Text(props.Get(), u"stat::video_skip")).c_str());
  std::printf("             audio master %s, audio dropped %s, DirectSound %s\n",
              Narrow(Text(props.Get(), u"stat::audio_master")).c_str(),
              Narrow(Text(props.Get(), u"stat::audio_drop")).c_str(),
              Narrow(Text(props.Get(), u"audio.direct_sound")).c_str());

  // The last picture: what the window shows, or what the memory presenter holds.
  const HWND window = static_cast<CCoZTPreview*>(preview.Get())->RenderWindow().Window();
  WindowImage image;
  bool got = false;
  if (std::strcmp(WindowBackendName(), "x11") == 0) {
    got = window && CaptureWindowImage(window, &image);
  } else {
    d3d9_test::Presented shown;
    got = d3d9_test::LastPresented(window, &shown);
    image = shown.image;
  }
  if (!got || image.width <= 0 || image.height <= 0) {
    std::printf("  no picture was shown\n");
    return;
  }
  const char* path = ZT_DEMO_OUTPUT_DIR "/preview-last.png";
  const HRESULT written = WritePngFile(path, reinterpret_cast<const uint8_t*>(image.pixels.data()), image.width,
                                       image.height, ptrdiff_t(image.width) * 4, false);
  std::printf("  last picture %d x %d, read from the %s, written to %s (writing %s); decoded again it %s\n",
              image.width, image.height, std::strcmp(WindowBackendName(), "x11") == 0 ? "window" : "memory presenter",
              path, ResultInWords(written).c_str(),
              SUCCEEDED(written) && PngHoldsImage(path, image) ? "equals the picture" : "DIFFERS from the picture");
}
