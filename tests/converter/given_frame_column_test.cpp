// The given-frame form into an RGB target of odd width from a YUV source,
// whole picture or one field: the last column, which no pixel pair covers,
// is cleared, so the same call gives the same bytes whatever the lanes'
// scratch memory and the target held before.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "converter/frame_convert_entry.h"
#include "convert/frame_processor.h"
#include "core/media/video_format.h"
#include "support/workspace_fill.h"

namespace {

K_VID_PROPS Props(eZTCC fcc, int32_t w, int32_t h, eKInterlace interlace) {
  K_VID_PROPS p{};
  p.eVideoFormat = eKVF_Custom;
  p.fccType = fcc;
  p.nWidth = w;
  p.nHeight = h;
  p.nRowBytes = RowBytesOfFourCC(fcc, w);
  p.eInterlace = interlace;
  return p;
}

// The call made once, then again after both lanes' scratch and the target
// are set to fill.
std::vector<uint8_t> Given(const std::vector<uint8_t>& source, const K_VID_PROPS& s, const K_VID_PROPS& t,
                           int32_t quality, int32_t field, uint8_t fill, HRESULT* hr) {
  FrameProcessor processor;
  std::vector<uint8_t> target;
  for (int pass = 0; pass < 2; ++pass) {
    target.assign(static_cast<size_t>(VideoImageBytes(&t)), fill);
    if (pass == 1) {
      FillWorkspaceScratch(processor.Lane(0).workspace, fill);
      FillWorkspaceScratch(processor.Lane(1).workspace, fill);
    }
    *hr = ConvertIntoGivenFrame(processor, source.data(), target.data(), s, t, quality, field);
  }
  return target;
}

TEST(GivenFrameColumn, OddWidthRgbTargetsGiveTheSameBytesUnderAnyHeapFill) {
  const struct {
    eZTCC source;
    int32_t sw, sh;
    eKInterlace si;
    int32_t tw, th;
    eKInterlace ti;
  } cases[] = {
      {eZTCC_NV12, 3, 3, eKI_Progressive, 3, 3, eKI_Progressive},
      {eZTCC_I420, 5, 4, eKI_Progressive, 5, -4, eKI_Progressive},
      {eZTCC_YV12, 57, 24, eKI_Field1First, 57, 24, eKI_Field1First},
      {eZTCC_v210, 121, 32, eKI_Progressive, 121, -32, eKI_Progressive},
      {eZTCC_YUY2, 40, 20, eKI_Field2First, 33, -15, eKI_Field1First},
      {eZTCC_UYVY, 7, 3, eKI_Progressive, 9, 5, eKI_Progressive},
  };
  for (const auto& k : cases)
    for (eZTCC fcc : {eZTCC_RGB24, eZTCC_RGB32, eZTCC_ARGB32})
      for (int32_t field : {2, 0, 1})
        for (int32_t quality : {1, 4, 8, 10, 16}) {
          SCOPED_TRACE(testing::Message() << std::hex << k.source << " into " << fcc << std::dec << " " << k.tw << " x "
                                          << k.th << " field " << field << " at " << quality);
          const K_VID_PROPS s = Props(k.source, k.sw, k.sh, k.si), t = Props(fcc, k.tw, k.th, k.ti);
          std::vector<uint8_t> source(static_cast<size_t>(VideoImageBytes(&s)));
          std::mt19937 rng(5);
          // v210 samples stay 10-bit values; 8-bit bytes any studio value.
          for (uint8_t& b : source) b = static_cast<uint8_t>(k.source == eZTCC_v210 ? rng() % 256 : 16 + rng() % 220);
          HRESULT first = E_FAIL, second = E_FAIL;
          const std::vector<uint8_t> a = Given(source, s, t, quality, field, 0x00, &first);
          const std::vector<uint8_t> b = Given(source, s, t, quality, field, 0xFF, &second);
          ASSERT_EQ(first, S_OK);
          ASSERT_EQ(second, S_OK);
          const int32_t bpp = fcc == eZTCC_RGB24 ? 3 : 4;
          int32_t differing = 0, lit = 0;
          for (int32_t y = 0; y < std::abs(k.th); ++y) {
            const size_t row = static_cast<size_t>(y) * t.nRowBytes;
            for (int32_t x = 0; x < k.tw * bpp; ++x) differing += a[row + x] != b[row + x];
            for (int32_t c = 0; c < bpp; ++c) lit += a[row + (k.tw - 1) * bpp + c] != 0;
          }
          EXPECT_EQ(differing, 0);
          EXPECT_EQ(lit, 0);
        }
}

}  // namespace
