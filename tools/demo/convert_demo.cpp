// Frame conversion as the preview and the converter use it: a UYVY
// colour-bar frame cut by "crop", turned by "rotate" and converted into a
// 1280x720 RGB32 frame, its stripes sampled beside the BT.601 colours.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "convert/frame_processor.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "core/props/props_typed.h"
#include "platform/registry/hive_store.h"
#include "tools/demo/demo_sections.h"

namespace {

struct Bar {
  const char* name;
  int r, g, b;
};
const Bar kBars[8] = {{"white", 255, 255, 255}, {"yellow", 255, 255, 0}, {"cyan", 0, 255, 255}, {"green", 0, 255, 0},
                      {"magenta", 255, 0, 255}, {"red", 255, 0, 0},      {"blue", 0, 0, 255},   {"black", 0, 0, 0}};

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

void ShowFrameConversion() {
  std::printf("\nFrame conversion (UYVY 1920x1080 bars, crop=240,0 and rotate=left, into RGB32 1280x720):\n");
  IKFrameService* service = GetCoreServiceObject();
  if (!service) {
    std::printf("  the core module's frame service could not be reached\n");
    return;
  }
  K_AV_PROPS props{};
  props.vidProps = VideoPropsFromFormat(eKVF_HD1080_25p, eZTCC_UYVY);
  const K_VID_PROPS& s = props.vidProps;
  ComPtr<IKFrameInternal> source;
  // A failed creation leaves source empty; the drawing is then skipped and the conversion result
  // becomes E_OUTOFMEMORY.
  service->FrameCreate(static_cast<int32_t>(VideoImageBytes(&s)), 0, 0, source.Put());
  int32_t yuv[8][3];
  for (int i = 0; i < 8; ++i) {
    const Bar& c = kBars[i];
    // BT.601 in video range: white gives Y 235 and black 16, both with Cb and Cr at 128, while red
    // gives Y 82, Cb 90, Cr 240.
    yuv[i][0] = Round(0.257 * c.r + 0.504 * c.g + 0.098 * c.b + 16);
    yuv[i][1] = Round(-0.148 * c.r - 0.291 * c.g + 0.439 * c.b + 128);
    yuv[i][2] = Round(0.439 * c.r - 0.368 * c.g - 0.071 * c.b + 128);
  }
  if (source) {
    source->AVPropsSet(&props);
    int64_t address = 0;
    source->VideoGetBytes(nullptr, &address);
    auto* p = reinterpret_cast<uint8_t*>(address);
    for (int32_t r = 0; r < s.nHeight; ++r)
      for (int32_t x = 0; x < s.nWidth; x += 2) {
        // Eight bars over 1920 pixels are 240 wide each, so the last x, 1918, gives bar 7. As 240
        // is even, the two pixels of a pair lie in the same bar and can share one Cb and Cr.
        const int32_t* v = yuv[x / 240];
        uint8_t* pair = p + r * s.nRowBytes + x * 2;
        // UYVY keeps two pixels in four bytes, Cb Y Cr Y, so x * 2 is the byte offset of the pair
        // that starts at even x.
        pair[0] = static_cast<uint8_t>(v[1]);
        pair[1] = pair[3] = static_cast<uint8_t>(v[0]);
        pair[2] = static_cast<uint8_t>(v[2]);
      }
  }
  XMLParse::XMLNodePtr options;
  XMLParse::CreatePropsNode(&options, u"line", nullptr, nullptr);
  XMLParse::PropsSetString(options, u"crop", u"240,0");
  XMLParse::PropsSetString(options, u"rotate", u"left");
  K_VID_PROPS target = VideoPropsFromFormat(eKVF_HD720_50p, eZTCC_RGB32);
  FrameProcessor processor;
  ComPtr<IKFrameInternal> out;
  // The options carry the crop and the turn, target the size and format wanted. The source check
  // comes first, so the processor is not called without a frame.
  const HRESULT hr =
      source ? processor.FrameGeometryProcess(service, source.Get(), nullptr, &target, 2, out.Put(), options)
             : E_OUTOFMEMORY;
  if (FAILED(hr)) {
    std::printf("  the conversion failed (0x%08X)\n", static_cast<unsigned>(hr));
  } else {
    int64_t address = 0;
    out->VideoGetBytes(nullptr, &address);
    const auto* p = reinterpret_cast<const uint8_t*>(address);
    std::printf("  the crop leaves bars 2 to 7; turned left they lie as stripes, the first at the bottom,\n");
    std::printf("  letterboxed into the middle 540 columns. Column 640, one row per stripe:\n");
    for (int k = 1; k <= 6; ++k) {
      // The crop leaves 1440x1080, the turn makes it 1080x1440, and fitting 720 rows halves it to
      // 540x720. A 240-pixel bar becomes a 120-row stripe: k = 1 reads row 660, the middle of rows
      // 600 to 719, and k = 6 reads row 60.
      const int32_t row = 720 - k * 120 + 60;
      // RGB32 of a standard format is stored top-down.
      const uint8_t* px = p + static_cast<ptrdiff_t>(row) * 5120 + 640 * 4;
      const Bar& c = kBars[k];
      // The way back from the rounded Y, Cb and Cr that were drawn, so the rounding shows in the
      // expected values too. Red (82, 90, 240) gives R 255.6, G 0.6 and B 0.1, printed as 255, 1
      // and 0; without the clamp R would come out as 256.
      const double y = 1.164 * (yuv[k][0] - 16), cb = yuv[k][1] - 128.0, cr = yuv[k][2] - 128.0;
      auto clamp = [](double v) { return v < 0 ? 0 : (v > 255 ? 255 : Round(v)); };
      std::printf("    row %3d %-8s R G B %3u %3u %3u   BT.601 of its Y Cb Cr %3d %3d %3d\n", row, c.name, px[2], px[1],
                  px[0], clamp(y + 1.596 * cr), clamp(y - 0.813 * cr - 0.391 * cb), clamp(y + 2.018 * cb));
    }
    // The picture fills columns 370 to 909, as (1280 - 540) / 2 = 370, so column 100 lies in the
    // left border. Its byte offset is 100 * 4 = 400, and 5120 is one row of 1280 pixels.
    std::printf("    column 100 (beside the picture, black): R G B %u %u %u\n", p[360 * 5120 + 400 + 2],
                p[360 * 5120 + 400 + 1], p[360 * 5120 + 400]);
  }
}
