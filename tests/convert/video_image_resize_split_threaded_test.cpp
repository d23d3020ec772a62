// A plane's resize with its rows shared with a helper thread gives the bytes
// of the resize in one pass, for every stage the split touches: the vertical
// pass (progressive and both field layouts, shifted fields, bottom-up
// pictures), the horizontal pass of every interpolation mode, and the
// filter stage behind them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "convert/plane_helper.h"
#include "convert/resize_context.h"
#include "convert/video_image_resize.h"
#include "core/media/video_format.h"

namespace {

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return v;
}

struct Case {
  eZTCC fcc;
  int32_t sw, sh, dw, dh;  // heights negative: bottom-up RGB
  int32_t mode;
  bool interlaced;
  uint32_t fieldFlags;
  int32_t filter;
};

TEST(ResizeSplitThreaded, HelperGivesTheBytesOfOnePass) {
  const Case cases[] = {
      {eZTCC_RGB8, 1920, 1080, 1280, 720, 2, false, 0, 0},
      {eZTCC_RGB8, 1920, 1080, 1280, 720, 4, false, 0, 0},
      {eZTCC_RGB8, 1920, 1081, 1279, 721, 1, false, 0, 0},
      {eZTCC_RGB8, 1919, 1077, 1283, 719, 5, false, 0, 0},
      {eZTCC_RGB8, 1920, 1080, 1280, 723, 6, true, 0, 0},
      {eZTCC_RGB8, 1920, 1080, 1280, 720, 7, true, 1, 0},
      {eZTCC_RGB8, 1920, 1080, 1280, 720, 16, false, 0, 0},
      {eZTCC_RGB8, 1920, 1080, 1280, 720, 8, false, 0, 0},
      {eZTCC_RGB8, 1280, 721, 1920, 1081, 2, false, 0, 0},
      {eZTCC_RGB8, 1920, 1080, 1920, 577, 2, true, 0, 0},
      {eZTCC_RGB8, 1920, 1081, 1920, 1080, 4, true, kFieldSwap | kFieldShiftDown, 0},
      {eZTCC_RGB8, 1920, 1080, 1920, 721, 4, true, kFieldShiftUp, 0},
      {eZTCC_RGB8, 1920, 1080, 1280, 720, 2, false, 0, 20},
      {eZTCC_RGB8, 1920, 1080, 1280, 721, 4, true, 0, -30},
      {eZTCC_RGB24, 999, 601, 701, 433, 2, false, 0, 0},
      {eZTCC_RGB24, 999, 601, 701, 433, 4, true, 0, 0},
      {eZTCC_RGB32, 720, 577, 641, 481, 4, false, 0, 0},
      {eZTCC_RGB32, 720, -577, 641, -481, 2, false, 0, 0},
      {eZTCC_RGB32, 720, -576, 1024, -767, 6, true, 0, 10},
  };
  PlaneHelper helper;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    // Row padding on both sides, so a step wider than a row is honoured.
    const int32_t srcRowPixels = c.sw + 3, dstRowPixels = c.dw + 5;
    const PlaneGeometry sg{c.fcc, c.sw, c.sh, srcRowPixels}, dg{c.fcc, c.dw, c.dh, dstRowPixels};
    const std::vector<uint8_t> src = Noise(PlaneImageBytes(&sg), 0x5EED + index);
    const ResizeSettings settings{c.mode, 1.0, c.fieldFlags, c.filter};
    std::vector<uint8_t> one(PlaneImageBytes(&dg), 0x11), split(one);
    ResizeLane oneLane, splitLane;
    const HRESULT a = ResizeVideoImage(&oneLane, src.data(), one.data(), &sg, &dg, c.interlaced, &settings);
    const HRESULT b =
        ResizeVideoImage(&splitLane, src.data(), split.data(), &sg, &dg, c.interlaced, &settings, &helper);
    ASSERT_EQ(a, S_OK);
    ASSERT_EQ(b, a);
    ASSERT_TRUE(one == split);
    // The lane's tables are kept: the next picture splits the same way.
    ASSERT_EQ(ResizeVideoImage(&splitLane, src.data(), split.data(), &sg, &dg, c.interlaced, &settings, &helper), S_OK);
    ASSERT_TRUE(one == split);
  }
}

TEST(ResizeSplitThreaded, FailuresOfEitherHalfAreReported) {
  // Bad mode: each band's primitive refuses it, as the one pass does.
  PlaneHelper helper;
  const std::vector<uint8_t> src = Noise(1920 * 1080, 7);
  std::vector<uint8_t> one(1280 * 720), split(1280 * 720);
  const PlaneGeometry sg{eZTCC_RGB8, 1920, 1080, 1920}, dg{eZTCC_RGB8, 1280, 720, 1280};
  const ResizeSettings settings{3, 1.0, 0, 0};
  ResizeLane oneLane, splitLane;
  const HRESULT a = ResizeVideoImage(&oneLane, src.data(), one.data(), &sg, &dg, false, &settings);
  EXPECT_TRUE(FAILED(a));
  EXPECT_EQ(ResizeVideoImage(&splitLane, src.data(), split.data(), &sg, &dg, false, &settings, &helper), a);
}

}  // namespace
