// Overlays and captions drawn into frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame_test_support.h"

namespace {

using FramePicture = FrameTestBase;

TEST_F(FramePicture, OverlayBlendsAndClips) {
  LiveCountsCheck counts(service.Get());
  ComPtr<IZTFrame> dst = Make(VideoOf(eZTCC_UYVY, 8, 4));  // black: Cb 128, Y 16
  ComPtr<IZTFrame> src = Make(VideoOf(eZTCC_UYVY, 4, 2), u"solid_color=white");
  ASSERT_EQ(dst->ZTOverlay(src.Get(), nullptr, 3, 1, 0.5, nullptr, nullptr), S_OK);
  const uint8_t* p = VideoOfFrame(dst.Get());
  const int32_t r = PropsOf(dst.Get()).vidProps.nRowBytes;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      // The odd x goes down to the pixel pair: columns 2 to 5, rows 1 and 2; (16 + 235) / 2 rounds to 126.
      const bool inside = y >= 1 && y <= 2 && x >= 2 && x <= 5;
      EXPECT_EQ(p[y * r + x * 2 + 1], inside ? 126 : 16) << x << "," << y;
      EXPECT_EQ(p[y * r + x * 2], 128);
    }
  // Clipped at the corner, alpha 1 copies.
  ASSERT_EQ(dst->ZTOverlay(src.Get(), nullptr, 6, 3, 1.0, nullptr, nullptr), S_OK);
  EXPECT_EQ(p[3 * r + 6 * 2 + 1], 235);
  EXPECT_EQ(p[3 * r + 7 * 2 + 1], 235);
  EXPECT_EQ(p[2 * r + 7 * 2 + 1], 16);
  // Outside entirely: nothing to do.
  EXPECT_EQ(dst->ZTOverlay(src.Get(), nullptr, 100, -50, 1.0, nullptr, nullptr), S_OK);
  // Another format is converted first (black RGB: Y 16); one the conversion cannot make fails.
  ComPtr<IZTFrame> rgb = Make(VideoOf(eZTCC_RGB32, 4, 2));
  ASSERT_EQ(dst->ZTOverlay(rgb.Get(), nullptr, 0, 0, 1.0, nullptr, nullptr), S_OK);
  EXPECT_EQ(p[1 * r + 2 * 2 + 1], 16);
  EXPECT_EQ(p[1 * r + 5 * 2 + 1], 126);
  ComPtr<IZTFrame> palette = Make(VideoOf(eZTCC_RGB8, 4, 2));
  EXPECT_TRUE(FAILED(dst->ZTOverlay(palette.Get(), nullptr, 0, 0, 1.0, nullptr, nullptr)));
  EXPECT_EQ(dst->ZTOverlay(src.Get(), nullptr, 0, 0, std::nan(""), nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(dst->ZTOverlay(nullptr, nullptr, 0, 0, 1.0, nullptr, nullptr), E_POINTER);
}

TEST_F(FramePicture, OverlayPlacesWholeChromaSitesInEveryFormat) {
  // White 4 x 4 at (3, 3) on black 12 x 8, read back through the frame
  // conversion into UYVY: the position moves left to a chroma pair and, for
  // 4:2:0, up to a chroma row. An overlay of another format (4:2:2, or RGB
  // onto 4:2:2) is converted into the target's format first.
  LiveCountsCheck counts(service.Get());
  struct Case {
    eZTCC fcc;
    int32_t top;  // the first white row
  } cases[] = {{eZTCC_UYVY, 3}, {eZTCC_YUY2, 3}, {eZTCC_RGB24, 3}, {eZTCC_RGB32, 3},
               {eZTCC_v210, 3}, {eZTCC_NV12, 2}, {eZTCC_I420, 2},  {eZTCC_YV12, 2}};
  for (const Case& k : cases)
    for (const eZTCC from : {k.fcc, k.fcc == eZTCC_UYVY ? eZTCC_RGB32 : eZTCC_UYVY}) {
      const bool rgb = k.fcc == eZTCC_RGB24 || k.fcc == eZTCC_RGB32;
      ComPtr<IZTFrame> dst = Make(VideoOf(k.fcc, 12, 8), u"solid_color=black");
      ComPtr<IZTFrame> src = Make(VideoOf(from, 4, 4), u"solid_color=white");
      ASSERT_EQ(dst->ZTOverlay(src.Get(), nullptr, 3, 3, 1.0, nullptr, nullptr), S_OK) << k.fcc << " from " << from;
      K_AV_PROPS into{};
      into.vidProps = VideoOf(eZTCC_UYVY, 12, 8);
      ComPtr<IZTFrame> seen;
      ASSERT_EQ(dst->ZTConvert(&into, seen.Put(), 0, nullptr, nullptr), S_OK) << k.fcc;
      const uint8_t* p = VideoOfFrame(seen.Get());
      const int32_t r = PropsOf(seen.Get()).vidProps.nRowBytes;
      // RGB keeps its own pixel: no chroma pair to move to.
      const int32_t left = rgb ? 3 : 2;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
          const bool white = x >= left && x < left + 4 && y >= k.top && y < k.top + 4;
          EXPECT_NEAR(p[y * r + x * 2 + 1], white ? 235 : 16, 2)
              << k.fcc << " from " << from << " at " << x << "," << y;
        }
    }
}

TEST_F(FramePicture, OverlayFollowsEachOrientation) {
  // A bottom-up source onto a top-down target: image rows meet image rows.
  K_VID_PROPS topDown = VideoOf(eZTCC_RGB32, 4, 4);
  topDown.nHeight = -4;
  ComPtr<IZTFrame> dst = Make(topDown);
  ComPtr<IZTFrame> src = Make(VideoOf(eZTCC_RGB32, 2, 2));  // bottom-up
  uint8_t* s = VideoOfFrame(src.Get());
  s[0] = 10;  // stored first: the bottom image row
  s[8] = 20;  // the top image row
  ASSERT_EQ(dst->ZTOverlay(src.Get(), nullptr, 1, 1, 1.0, nullptr, nullptr), S_OK);
  const uint8_t* d = VideoOfFrame(dst.Get());
  EXPECT_EQ(d[1 * 16 + 4], 20);
  EXPECT_EQ(d[2 * 16 + 4], 10);
}

TEST_F(FramePicture, CaptionCentredOverAHalfBlackBox) {
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 96, 48), u"solid_color=white");
  BstrText text(u"HI"), extra(u"face='Arial' bg-color='black(128)'");
  ASSERT_EQ(frame->ZTPrint(text, 2.0, nullptr, eZTTF_Center, extra), S_OK);
  const uint8_t* p = VideoOfFrame(frame.Get());
  const int32_t r = PropsOf(frame.Get()).vidProps.nRowBytes;
  // The box: 50% black over white, 235 x (127 / 255) + 16 x (128 / 255) = 125.07.
  int left = 96, right = -1, top = 48, bottom = -1, inkLeft = 96, inkRight = -1, inkTop = 48, inkBottom = -1;
  int boxPixels = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 96; ++x) {
      const uint8_t luma = p[y * r + x * 2 + 1];
      ASSERT_TRUE(luma == 125 || luma == 235) << x << "," << y << ": " << int{luma};
      if (luma == 125) {
        ++boxPixels;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (p[y * r + x * 2 + 1] == 235) {
        inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
        inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
      }
  ASSERT_GT(boxPixels, 0);
  EXPECT_EQ(left, 95 - right);
  EXPECT_EQ(top, 47 - bottom);
  // Two glyphs of 16 x 32 pixels fit the box, and ink lies inside it.
  EXPECT_GE(right - left + 1, 32);
  EXPECT_GE(bottom - top + 1, 32);
  EXPECT_LT(inkRight, 96);
  EXPECT_GT(inkRight - inkLeft, 16);
  EXPECT_GT(inkBottom - inkTop, 12);
}

TEST_F(FramePicture, CaptionsInEveryFormatInkTheSamePixels) {
  // White on black: read back in UYVY, every format inks the pixels that
  // UYVY itself inks; r210, which has no conversion, is checked in place.
  BstrText text(u"Hi!");
  auto inked = [&](eZTCC fcc) {
    ComPtr<IZTFrame> f = Make(VideoOf(fcc, 48, 24), u"solid_color=black");
    EXPECT_EQ(f->ZTPrint(text, 1.0, nullptr, eZTTF_Center, nullptr), S_OK) << fcc;
    ComPtr<IZTFrame> seen = f;
    if (fcc != eZTCC_UYVY) {
      K_AV_PROPS into{};
      into.vidProps = VideoOf(eZTCC_UYVY, 48, 24);
      seen.Reset();
      EXPECT_EQ(f->ZTConvert(&into, seen.Put(), 0, nullptr, nullptr), S_OK) << fcc;
    }
    std::vector<bool> ink(48 * 24);
    if (!seen) return ink;
    const uint8_t* p = VideoOfFrame(seen.Get());
    for (int i = 0; i < 48 * 24; ++i) ink[static_cast<size_t>(i)] = p[i * 2 + 1] > 128;
    return ink;
  };
  const std::vector<bool> model = inked(eZTCC_UYVY);
  EXPECT_GT(std::count(model.begin(), model.end(), true), 20);
  for (eZTCC fcc : {eZTCC_v210, eZTCC_NV12, eZTCC_I420, eZTCC_YV12, eZTCC_RGB24}) EXPECT_EQ(inked(fcc), model) << fcc;
  ComPtr<IZTFrame> r210 = Make(VideoOf(eZTCC_r210, 64, 24), u"solid_color=black");
  ASSERT_EQ(r210->ZTPrint(text, 1.0, nullptr, eZTTF_TopLeft, nullptr), S_OK);
  const uint8_t* p = VideoOfFrame(r210.Get());
  int white = 0, other = 0;
  for (int i = 0; i < 64 * 24; ++i) {
    const uint32_t w = uint32_t{p[i * 4]} << 24 | p[i * 4 + 1] << 16 | p[i * 4 + 2] << 8 | p[i * 4 + 3];
    if (w == 0x3FFFFFFFu)
      ++white;
    else if (w != 0)
      ++other;
  }
  EXPECT_GT(white, 20);
  EXPECT_EQ(other, 0);
}

TEST_F(FramePicture, LongCaptionsStayInsideTheirView) {
  // A small view in the middle of a larger picture: everything around it is a guard.
  ComPtr<IZTFrame> parent = Make(VideoOf(eZTCC_RGB32, 48, 24), u"solid_color=#102030");
  RECT r{16, 8, 32, 16};
  ComPtr<IZTFrame> view;
  ASSERT_EQ(parent->ZTCut(-1, &r, view.Put()), S_OK);
  BstrText text(u"A caption far longer than the frame is wide\nand a second line"), extra(u"bg-color=red");
  for (int flags : {eZTTF_TopLeft, eZTTF_Center, eZTTF_BottomRight}) {
    ASSERT_EQ(view->ZTPrint(text, 2.0, nullptr, static_cast<eZTTextFlags>(flags), extra), S_OK);
  }
  const uint8_t* p = VideoOfFrame(parent.Get());
  int changed = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 48; ++x) {
      // Bottom-up storage: image row y is stored at row 23 - y.
      const uint8_t* px = p + (23 - y) * 192 + x * 4;
      const bool inView = x >= 16 && x < 32 && y >= 8 && y < 16;
      const bool same = px[0] == 0x30 && px[1] == 0x20 && px[2] == 0x10;
      if (!inView) {
        ASSERT_TRUE(same) << x << "," << y;
      }
      changed += inView && !same;
    }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(view->ZTPrint(nullptr, 1.0, nullptr, eZTTF_TopLeft, nullptr), E_INVALIDARG);
  EXPECT_EQ(view->ZTPrint(text, 0.0, nullptr, eZTTF_TopLeft, nullptr), E_INVALIDARG);
  ComPtr<IZTFrame> palette = Make(VideoOf(eZTCC_RGB8, 12, 4));
  EXPECT_EQ(palette->ZTPrint(text, 1.0, nullptr, eZTTF_TopLeft, nullptr), E_NOTIMPL);
}

}  // namespace
