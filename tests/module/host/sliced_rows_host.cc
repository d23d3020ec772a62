// Rows of a sliced conversion as a host meets them: a progressive RGB32
// picture into an interlaced UYVY one of the same size goes through the
// equal-size format change, cut into slices; an odd height must neither
// shift the slices' rows nor lose the last row. Each source row has a
// colour of its own, and each
// target row must hold the BT.601 studio-range values of its own row's
// colour, whichever slice converted it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "host_frames.h"
#include "module/zentrim_lib.h"

namespace {

using host_test::Frame;
using host_test::Picture;
using host_test::PictureOf;

K_AV_PROPS Record(eZTCC fcc, int32_t w, int32_t h, eKInterlace interlace, eKScaleType scale) {
  K_AV_PROPS p = host_test::Record(fcc, w, h, interlace);
  p.vidProps.eScaleType = scale;
  return p;
}

// Row r's colour (B, G, R): a point of an 8 x 8 x 8 grid of steps of 32, so
// any two rows differ by 32 in some component, which moves Y, Cb or Cr by
// far more than the rounding of the conversion; neighbouring rows lie far
// apart on the grid.
std::array<int, 3> RowColour(int32_t r) {
  const int index = (r * 97) % 512;
  return {16 + 32 * (index & 7), 16 + 32 * ((index >> 3) & 7), 16 + 32 * (index >> 6)};
}

std::array<double, 3> Yuv601(double r, double g, double b) {
  return {16 + 0.257 * r + 0.504 * g + 0.098 * b, 128 - 0.148 * r - 0.291 * g + 0.439 * b,
          128 + 0.439 * r - 0.368 * g - 0.071 * b};
}

class SlicedRowsHost : public host_test::FactoryHost {};

// RGB32 64 x 487, top-down and bottom-up, into interlaced UYVY 64 x 487,
// either field first, every scale type: every row, the last included, holds
// its own row's colour.
TEST_F(SlicedRowsHost, ProgressiveIntoInterlacedOfOddHeightKeepsEachRowInItsPlace) {
  constexpr int32_t kW = 64, kH = 487;
  const eKScaleType scales[] = {eKST_Default, eKST_IgnoreAR, eKST_LetterBox, eKST_Crop, eKST_NoScale};
  for (int32_t sign : {-1, 1}) {
    K_AV_PROPS sp = Record(eZTCC_RGB32, kW, sign * kH, eKI_Progressive, eKST_Default);
    IZTFrame* made = nullptr;
    ASSERT_EQ(m_factory->ZTFrameCreateFromMem(&sp, 0, 0, 0, &made, nullptr), S_OK);
    const Frame source(made);
    const Picture in = PictureOf(source.get());
    ASSERT_EQ(in.bytes, kW * kH * 4);
    for (int32_t r = 0; r < kH; ++r) {
      // Display row r; a positive height is stored bottom-up.
      uint8_t* row = in.data + static_cast<ptrdiff_t>(sign > 0 ? kH - 1 - r : r) * kW * 4;
      const auto bgr = RowColour(r);
      for (int32_t x = 0; x < kW; ++x) {
        for (int c = 0; c < 3; ++c) row[4 * x + c] = static_cast<uint8_t>(bgr[c]);
        row[4 * x + 3] = 255;
      }
    }
    for (eKInterlace order : {eKI_Field1First, eKI_Field2First})
      for (eKScaleType scale : scales) {
        const std::string where = std::string(sign > 0 ? "bottom-up" : "top-down") + " field " +
                                  std::to_string(order == eKI_Field1First ? 1 : 2) + " first, scale " +
                                  std::to_string(scale);
        K_AV_PROPS want = Record(eZTCC_UYVY, kW, kH, order, scale);
        IZTFrame* converted = nullptr;
        ASSERT_EQ(source->ZTConvert(&want, &converted, 0, nullptr, nullptr), S_OK) << where;
        const Frame out(converted);
        const Picture got = PictureOf(out.get());
        ASSERT_EQ(got.bytes, kW * 2 * kH) << where;
        int32_t wrong = 0, first = -1;
        for (int32_t y = 0; y < kH; ++y) {
          const auto bgr = RowColour(y);
          const auto yuv = Yuv601(bgr[2], bgr[1], bgr[0]);
          const uint8_t* row = got.data + static_cast<ptrdiff_t>(y) * kW * 2;
          bool same = true;
          for (int32_t x = 0; x < kW / 2 && same; ++x) {
            const uint8_t* pair = row + 4 * x;  // Cb Y0 Cr Y1
            same = std::abs(pair[0] - yuv[1]) <= 2 && std::abs(pair[1] - yuv[0]) <= 2 &&
                   std::abs(pair[2] - yuv[2]) <= 2 && std::abs(pair[3] - yuv[0]) <= 2;
          }
          if (!same && wrong++ == 0) first = y;
        }
        EXPECT_EQ(wrong, 0) << where << ": " << wrong << " rows of another row's colour, the first row " << first;
      }
  }
}

}  // namespace
