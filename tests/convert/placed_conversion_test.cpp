#include "convert/placed_conversion.h"

#include <gtest/gtest.h>

#include "convert/conversion_workspace.h"
#include "primitives/resize/resize_with_shift_driver.h"
#include "frame_geometry_support.h"
#include "layout_picture.h"

namespace {

using namespace convert_test;

// Luma per display row from f(row), chroma 128, in a packed 4:2:2 picture.
std::vector<uint8_t> RowCoded(const K_VID_PROPS& p, const std::function<int(int)>& f) {
  std::vector<uint8_t> pic(static_cast<size_t>(VideoImageBytes(&p)), 0);
  PaintRows(p, pic.data(), f);
  return pic;
}

int LumaAt(const K_VID_PROPS& p, const uint8_t* pic, int32_t x, int32_t r) {
  return YuvAt(p.fccType, pic + DisplayRowOffset(p, r), x)[0];
}

// Rows 2..h-3 of column x: every even row near even, every odd row near odd.
int WrongRows(const K_VID_PROPS& p, const uint8_t* pic, int even, int odd) {
  int wrong = 0;
  for (int32_t r = 2; r < std::abs(p.nHeight) - 2; ++r)
    if (std::abs(LumaAt(p, pic, p.nWidth / 2, r) - (r % 2 ? odd : even)) > 3) ++wrong;
  return wrong;
}

TEST(PlacedConversion, SizesFromRecords) {
  EXPECT_EQ(WidthFromRowBytes(eZTCC_v210, 5120), 1920);
  EXPECT_EQ(WidthFromRowBytes(eZTCC_RGB24, 5760), 1920);
  EXPECT_EQ(WidthFromRowBytes(eZTCC_UYVY, 3840), 1920);
  EXPECT_EQ(WidthFromRowBytes(eZTCC_I420, 1920), 1920);
  EXPECT_EQ(WidthFromRowBytes(eZTCC_Default, 1920), 0);
  const PlaneGeometry rgb{eZTCC_RGB24, 1922, 1080, 0}, i420{eZTCC_I420, 1920, 1080, 0};
  EXPECT_EQ(PictureBytesOfGeometry(&rgb), 5768u * 1080u);
  EXPECT_EQ(PictureBytesOfGeometry(&i420), 0u);
  EXPECT_EQ(PictureBytesOfGeometry(nullptr), 0u);
  EXPECT_TRUE(PlacedPathExpresses(Props(eZTCC_RGB24, 1920, 1080)));
  EXPECT_FALSE(PlacedPathExpresses(Props(eZTCC_RGB24, 1922, 1080, eKI_Progressive, 5770)));
  EXPECT_FALSE(PlacedPathExpresses(Props(eZTCC_v210, 1920, 1080)));
  EXPECT_FALSE(PlacedPathExpresses(Props(eZTCC_NV12, 1920, 1080)));
}

// Field 2 first into a progressive target with all three targets: the
// target from field 2, the first-field target a copy of it, the
// second-field target from field 1. A progressive source: one conversion
// and two copies.
TEST(PlacedConversion, FieldTargetsAndCopies) {
  ConversionWorkspace ws;
  const K_VID_PROPS s = Props(eZTCC_UYVY, 128, 64, eKI_Field2First);
  const K_VID_PROPS t = Props(eZTCC_UYVY, 192, 96, eKI_Progressive);
  const std::vector<uint8_t> pic = RowCoded(s, [](int r) { return r % 2 ? 180 : 60; });
  std::vector<uint8_t> a(VideoImageBytes(&t)), b(a.size()), c(a.size());
  ASSERT_EQ(ws.ConvertPictureEx(pic.data(), a.data(), b.data(), c.data(), &s, &t, 16), S_OK);
  EXPECT_EQ(WrongRows(t, a.data(), 180, 180), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(WrongRows(t, c.data(), 60, 60), 0);

  const K_VID_PROPS p = Props(eZTCC_UYVY, 128, 64, eKI_Progressive);
  const std::vector<uint8_t> ramp = RowCoded(p, [](int r) { return 30 + r * 3; });
  std::fill(b.begin(), b.end(), 0);
  ASSERT_EQ(ws.ConvertPictureEx(ramp.data(), a.data(), b.data(), c.data(), &p, &t, 6), S_OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  // Only field targets, progressive source: the second is a copy of the first.
  std::fill(c.begin(), c.end(), 0);
  ASSERT_EQ(ws.ConvertPictureEx(ramp.data(), nullptr, b.data(), c.data(), &p, &t, 6), S_OK);
  EXPECT_EQ(b, c);
  EXPECT_EQ(a, b);
}

// 1080 lines first-field-first into 576 lines second-field-first: the
// first field in time comes out on the odd rows.
TEST(PlacedConversion, FieldOrderTurnsByOneRow) {
  ConversionWorkspace ws;
  const K_VID_PROPS s = Props(eZTCC_UYVY, 1920, 1080, eKI_Field1First);
  const std::vector<uint8_t> pic = RowCoded(s, [](int r) { return r % 2 ? 180 : 60; });
  for (eKInterlace order : {eKI_Field2First, eKI_Field1First}) {
    const K_VID_PROPS t = Props(eZTCC_UYVY, 1920, 576, order);
    std::vector<uint8_t> out(VideoImageBytes(&t));
    ASSERT_EQ(ws.ConvertPictureEx(pic.data(), out.data(), nullptr, nullptr, &s, &t, 6), S_OK);
    const bool turned = order == eKI_Field2First;
    EXPECT_EQ(WrongRows(t, out.data(), turned ? 180 : 60, turned ? 60 : 180), 0) << order;
  }
}

// An interlaced target of an odd row count: its first field holds the
// extra row, which is made from that field like the others (it was left as
// the scratch planes held it). Field-coded source: even rows 60, odd 180.
TEST(PlacedConversion, OddInterlacedTargetsWriteEveryRow) {
  K_VID_PROPS s = Props(eZTCC_UYVY, 720, 576, eKI_Field1First);
  s.eScaleType = eKST_IgnoreAR;
  const std::vector<uint8_t> pic = RowCoded(s, [](int r) { return r % 2 ? 180 : 60; });
  for (eZTCC fcc : {eZTCC_YUY2, eZTCC_UYVY}) {
    for (int32_t width : {2, 6}) {
      for (int32_t height : {3, 5, 7}) {
        for (int32_t quality : {5, 8}) {
          SCOPED_TRACE(testing::Message() << FccName(fcc) << " " << width << "x" << height << " q" << quality);
          ConversionWorkspace ws;
          const K_VID_PROPS t = Props(fcc, width, height, eKI_Field1First);
          std::vector<uint8_t> out(VideoImageBytes(&t), 0x77);
          ASSERT_EQ(ws.ConvertPictureEx(pic.data(), out.data(), nullptr, nullptr, &s, &t, quality), S_OK);
          for (int32_t r = 0; r < height; ++r) {
            for (int32_t x = 0; x < width; ++x) {
              const std::array<int, 3> yuv = YuvAt(fcc, out.data() + DisplayRowOffset(t, r), x);
              EXPECT_NEAR(yuv[0], r % 2 ? 180 : 60, 3) << x << "," << r;
              EXPECT_NEAR(yuv[1], 128, 2) << x << "," << r;
              EXPECT_NEAR(yuv[2], 128, 2) << x << "," << r;
            }
          }
        }
      }
    }
  }
}

// Letterbox bars: on the general path YUV targets hold Y 16, Cb 128, Cr 128,
// RGB32 targets 0 bytes, I420 its planes' black; through the equal-size
// shortcut an RGB32 target is filled opaque.
TEST(PlacedConversion, LetterboxBarsAreBlack) {
  ConversionWorkspace ws;
  K_VID_PROPS s = Props(eZTCC_UYVY, 96, 72);  // 4:3 into 16:9
  s.nAspectX = 4;
  s.nAspectY = 3;
  s.eScaleType = eKST_LetterBox;
  std::vector<uint8_t> pic(VideoImageBytes(&s));
  PaintRgb(s, pic.data(), [](int, int) { return std::array<int, 3>{200, 90, 40}; });
  for (eZTCC fcc : {eZTCC_UYVY, eZTCC_YUY2, eZTCC_RGB32, eZTCC_I420}) {
    K_VID_PROPS t = Props(fcc, 256, 144);
    t.nAspectX = 16;
    t.nAspectY = 9;
    std::vector<uint8_t> out(VideoImageBytes(&t), 0x77);
    ASSERT_EQ(ws.ConvertPictureEx(pic.data(), out.data(), nullptr, nullptr, &s, &t, 4), S_OK) << FccName(fcc);
    // 4:3 in 144 rows is 192 wide: bars of 32 columns.
    for (int32_t r : {0, 70, 143}) {
      for (int32_t x : {0, 31, 224, 255}) {
        if (fcc == eZTCC_RGB32) {
          const uint8_t* px = out.data() + DisplayRowOffset(t, r) + x * 4;
          EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0) << x << "," << r;
        } else if (fcc == eZTCC_I420) {
          EXPECT_EQ(out[static_cast<size_t>(r) * 256 + x], 16) << x << "," << r;
          EXPECT_EQ(out[256 * 144 + static_cast<size_t>(r / 2) * 128 + x / 2], 128) << x << "," << r;
          EXPECT_EQ(out[256 * 144 * 5 / 4 + static_cast<size_t>(r / 2) * 128 + x / 2], 128) << x << "," << r;
        } else {
          const std::array<int, 3> yuv = YuvAt(fcc, out.data() + DisplayRowOffset(t, r), x);
          EXPECT_EQ(yuv, (std::array<int, 3>{16, 128, 128})) << FccName(fcc) << " " << x << "," << r;
        }
      }
    }
  }
  // Equal placed size, smaller than the target: the shortcut fills opaque black.
  K_VID_PROPS small = Props(eZTCC_UYVY, 64, 36);
  small.eScaleType = eKST_NoScale;
  std::vector<uint8_t> src(VideoImageBytes(&small));
  PaintRgb(small, src.data(), [](int, int) { return std::array<int, 3>{200, 90, 40}; });
  const K_VID_PROPS t = Props(eZTCC_RGB32, 128, 72);
  std::vector<uint8_t> out(VideoImageBytes(&t), 0x77);
  ASSERT_EQ(ws.ConvertPictureEx(src.data(), out.data(), nullptr, nullptr, &small, &t, 4), S_OK);
  EXPECT_EQ(out[0] | out[1] | out[2], 0);
  EXPECT_EQ(out[3], 255);
}

// A picture placed unscaled in a wider target of the other field order:
// the one-row turn of the fields copies the placed view's own rows, so the
// bars beside it stay black and nothing is written past the target (the
// view's row starts 64 bytes into the target's row, with its step).
TEST(PlacedConversion, FieldTurnOfAPlacedViewStaysInItsRows) {
  K_VID_PROPS s = Props(eZTCC_UYVY, 576, 360, eKI_Field1First);
  s.eScaleType = eKST_NoScale;
  std::vector<uint8_t> pic(VideoImageBytes(&s));
  PaintRgb(s, pic.data(), [](int x, int r) { return std::array<int, 3>{(x * 3 + r) % 256, (r * 5) % 256, 90}; });
  for (eZTCC fcc : {eZTCC_UYVY, eZTCC_RGB32, eZTCC_RGB24})
    for (int32_t sign : {1, -1}) {
      if (sign < 0 && !IsRgbFourCC(fcc)) continue;
      for (bool driver : {false, true}) {
        SCOPED_TRACE(testing::Message() << FccName(fcc) << " sign " << sign << (driver ? " through the entry" : ""));
        const K_VID_PROPS t = Props(fcc, 640, sign * 360, eKI_Field2First);
        GuardedBuffer out(static_cast<size_t>(VideoImageBytes(&t)), 0x77);
        ConversionWorkspace ws;
        const HRESULT hr = driver ? ws.ConvertPictureGuarded(pic.data(), out.Data(), nullptr, nullptr, &s, &t, 10, -1)
                                  : ws.ConvertPictureEx(pic.data(), out.Data(), nullptr, nullptr, &s, &t, 10);
        ASSERT_EQ(hr, S_OK);
        EXPECT_TRUE(out.GuardsIntact());
        int wrong = 0;
        for (int32_t r = 0; r < 360; ++r)
          for (int32_t x : {0, 31, 608, 639}) {
            const uint8_t* row = out.Data() + DisplayRowOffset(t, r);
            if (IsRgbFourCC(fcc)) {
              const uint8_t* px = row + x * RgbBytes(fcc);
              if (px[0] | px[1] | px[2]) ++wrong;
            } else if (YuvAt(fcc, row, x) != (std::array<int, 3>{16, 128, 128})) {
              ++wrong;
            }
          }
        EXPECT_EQ(wrong, 0);
      }
    }
}

TEST(PlacedConversion, RefusalsWriteNothing) {
  ConversionWorkspace ws;
  const K_VID_PROPS s = Props(eZTCC_UYVY, 64, 36), t = Props(eZTCC_UYVY, 96, 54);
  std::vector<uint8_t> pic(VideoImageBytes(&s), 100), out(VideoImageBytes(&t), 0x77);
  EXPECT_EQ(ws.ConvertPictureEx(nullptr, out.data(), nullptr, nullptr, &s, &t, 4), E_POINTER);
  EXPECT_EQ(ws.ConvertPictureEx(pic.data(), nullptr, nullptr, nullptr, &s, &t, 4), E_POINTER);
  EXPECT_EQ(ws.ConvertPictureEx(pic.data(), out.data(), nullptr, nullptr, nullptr, &t, 4), E_POINTER);
  // Records the geometry cannot address, scaled: refused, not left unwritten.
  const K_VID_PROPS v210 = Props(eZTCC_v210, 96, 54), nv12 = Props(eZTCC_NV12, 96, 54);
  const K_VID_PROPS rgb24 = Props(eZTCC_RGB24, 30, 20, eKI_Progressive, 94);
  std::vector<uint8_t> big(1 << 16, 0x77);
  const std::vector<uint8_t> before = big;
  EXPECT_EQ(ws.ConvertPictureEx(pic.data(), big.data(), nullptr, nullptr, &s, &v210, 4), E_INVALIDARG);
  EXPECT_EQ(ws.ConvertPictureEx(pic.data(), big.data(), nullptr, nullptr, &s, &nv12, 4), E_INVALIDARG);
  EXPECT_EQ(ws.ConvertPictureEx(pic.data(), big.data(), nullptr, nullptr, &s, &rgb24, 4), E_INVALIDARG);
  EXPECT_EQ(big, before);
  // The driver sends them to the general path instead.
  EXPECT_EQ(ws.ConvertPictureGuarded(pic.data(), big.data(), nullptr, nullptr, &s, &v210, 16, -1), S_OK);
  EXPECT_NE(big, before);
  // v210 at equal size converts through the shortcut.
  const K_VID_PROPS v210s = Props(eZTCC_v210, 64, 36);
  EXPECT_EQ(ws.ConvertPictureEx(pic.data(), big.data(), nullptr, nullptr, &s, &v210s, 4), S_OK);
}

// I420 and YV12 of an odd row count on the placed path, as target and as
// source, directly and through the driver's field-aware quality: each
// plane where the frame's own layout keeps it.
TEST(PlacedConversion, OddHeight420PlanesWhereTheFrameKeepsThem) {
  constexpr int kR = 200, kG = 90, kB = 40;
  const std::array<int, 3> yuv = Rounded(Bt601Yuv(kR, kG, kB));
  K_VID_PROPS packed = Props(eZTCC_UYVY, 64, 36);
  packed.eScaleType = eKST_IgnoreAR;
  std::vector<uint8_t> pic(VideoImageBytes(&packed));
  PaintRgb(packed, pic.data(), [](int, int) { return std::array<int, 3>{kR, kG, kB}; });
  for (eZTCC fcc : {eZTCC_I420, eZTCC_YV12}) {
    for (int32_t quality : {4, 16}) {
      SCOPED_TRACE(testing::Message() << FccName(fcc) << " quality " << quality);
      const K_VID_PROPS t = Props(fcc, 48, 27);
      EXPECT_TRUE(PlacedPathExpresses(t));
      ConversionWorkspace ws;
      Frame420 direct(fcc, 48, 27), viaDriver(fcc, 48, 27);
      ASSERT_EQ(ws.ConvertPictureEx(pic.data(), direct.bytes.data(), nullptr, nullptr, &packed, &t, quality), S_OK);
      EXPECT_EQ(direct.Wrong(yuv[0], yuv[1], yuv[2], 1), 0);
      ASSERT_EQ(
          ws.ConvertPictureGuarded(pic.data(), viaDriver.bytes.data(), nullptr, nullptr, &packed, &t, quality, -1),
          S_OK);
      EXPECT_EQ(viaDriver.Wrong(yuv[0], yuv[1], yuv[2], 1), 0);

      // The odd picture as source, into the other 4:2:0 layout of another odd height.
      K_VID_PROPS s = t;
      s.eScaleType = eKST_IgnoreAR;
      const eZTCC other = fcc == eZTCC_I420 ? eZTCC_YV12 : eZTCC_I420;
      const K_VID_PROPS u = Props(other, 64, 35);
      Frame420 source(fcc, 48, 27), out(other, 64, 35);
      source.Fill(yuv[0], yuv[1], yuv[2]);
      ASSERT_EQ(ws.ConvertPictureEx(source.bytes.data(), out.bytes.data(), nullptr, nullptr, &s, &u, quality), S_OK);
      EXPECT_EQ(out.Wrong(yuv[0], yuv[1], yuv[2], 1), 0);
    }
  }
}

// 8-bit RGB on the placed path is resized as any RGB picture, into 8-bit
// RGB only: its fields kept apart (field-coded rows: even 60, odd 180) and
// turned in order by the top-down rows it always has, a ramp kept, equal
// sizes copied, letterbox bars 0. No other layout converts to or from it:
// nothing is written.
TEST(PlacedConversion, Rgb8ResizedLikeAnyRgbPicture) {
  // The first and last rows, which a one-row turn of the field order
  // fills from one field only, are left out.
  auto rows = [](const K_VID_PROPS& p, const std::vector<uint8_t>& pic, int even, int odd) {
    int wrong = 0;
    for (int32_t r = 1; r + 1 < std::abs(p.nHeight); ++r)
      for (int32_t x = 0; x < p.nWidth; ++x)
        if (std::abs(pic[static_cast<size_t>(r) * p.nRowBytes + x] - (r % 2 ? odd : even)) > 2) ++wrong;
    return wrong;
  };
  const K_VID_PROPS s = Props(eZTCC_RGB8, 96, 48, eKI_Field1First);
  std::vector<uint8_t> fields(VideoImageBytes(&s));
  for (int32_t r = 0; r < 48; ++r) std::memset(fields.data() + r * 96, r % 2 ? 180 : 60, 96);
  struct Case {
    eKInterlace order;
    int even, odd;
  } const cases[] = {{eKI_Field1First, 60, 180}, {eKI_Field2First, 180, 60}, {eKI_Progressive, 60, 60}};
  for (const Case& c : cases) {
    for (int32_t quality : {2, 6, 16}) {
      SCOPED_TRACE(testing::Message() << "target " << c.order << " quality " << quality);
      const K_VID_PROPS t = Props(eZTCC_RGB8, 48, 24, c.order);
      ConversionWorkspace ws;
      std::vector<uint8_t> direct(VideoImageBytes(&t), 0x77), viaDriver(direct.size(), 0x77);
      ASSERT_EQ(ws.ConvertPictureEx(fields.data(), direct.data(), nullptr, nullptr, &s, &t, quality), S_OK);
      EXPECT_EQ(rows(t, direct, c.even, c.odd), 0);
      ASSERT_EQ(ws.ConvertPictureGuarded(fields.data(), viaDriver.data(), nullptr, nullptr, &s, &t, quality, -1), S_OK);
      EXPECT_EQ(rows(t, viaDriver, c.even, c.odd), 0);
    }
  }

  // A flat picture stays flat, exactly, at every size and quality: every
  // stage's weights sum to one.
  {
    K_VID_PROPS flat = Props(eZTCC_RGB8, 96, 48);
    flat.eScaleType = eKST_IgnoreAR;
    for (uint8_t v : {uint8_t{1}, uint8_t{140}, uint8_t{255}}) {
      const std::vector<uint8_t> in(VideoImageBytes(&flat), v);
      for (const std::array<int32_t, 2> size : {std::array<int32_t, 2>{48, 24}, {150, 70}, {96, 70}, {37, 101}})
        for (int32_t quality : {1, 2, 4, 5, 6, 7, 8, 16}) {
          SCOPED_TRACE(testing::Message()
                       << "flat " << int(v) << " " << size[0] << "x" << size[1] << " quality " << quality);
          const K_VID_PROPS t = Props(eZTCC_RGB8, size[0], size[1]);
          ConversionWorkspace ws;
          std::vector<uint8_t> out(VideoImageBytes(&t), 0x77);
          ASSERT_EQ(ws.ConvertPictureGuarded(in.data(), out.data(), nullptr, nullptr, &flat, &t, quality, -1), S_OK);
          int wrong = 0;
          for (int32_t r = 0; r < size[1]; ++r)
            for (int32_t c = 0; c < size[0]; ++c) wrong += out[static_cast<size_t>(r) * t.nRowBytes + c] != v;
          EXPECT_EQ(wrong, 0);
        }
    }
  }

  // A progressive ramp v = 10 + 2x + y, which the cubic filter keeps: each
  // target pixel takes the ramp's value where its centre falls in the
  // source, away from the edges (within the rounding of the 8-bit weights
  // and of the result); equal sizes are a copy.
  K_VID_PROPS p = Props(eZTCC_RGB8, 96, 48);
  p.eScaleType = eKST_IgnoreAR;
  std::vector<uint8_t> ramp(VideoImageBytes(&p));
  for (int32_t r = 0; r < 48; ++r)
    for (int32_t x = 0; x < 96; ++x) ramp[static_cast<size_t>(r) * 96 + x] = static_cast<uint8_t>(10 + 2 * x + r);
  for (const std::array<int32_t, 2> size : {std::array<int32_t, 2>{48, 24}, {150, 70}, {96, 48}}) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    const K_VID_PROPS t = Props(eZTCC_RGB8, size[0], size[1]);
    ConversionWorkspace ws;
    std::vector<uint8_t> out(VideoImageBytes(&t), 0x77);
    ASSERT_EQ(ws.ConvertPictureGuarded(ramp.data(), out.data(), nullptr, nullptr, &p, &t, 6, -1), S_OK);
    int wrong = 0;
    for (int32_t r = 0; r < size[1]; ++r) {
      const double y = (r + 0.5) * 48 / size[1] - 0.5;
      for (int32_t c = 0; c < size[0]; ++c) {
        const double x = (c + 0.5) * 96 / size[0] - 0.5;
        if (x < 2 || x > 93 || y < 2 || y > 45) continue;
        const int got = out[static_cast<size_t>(r) * t.nRowBytes + c];
        if (std::abs(got - (10 + 2 * x + y)) > 1.5 && ++wrong < 4) ADD_FAILURE() << c << "," << r << ": " << got;
      }
    }
    EXPECT_EQ(wrong, 0);
    if (size[0] == 96) {
      EXPECT_EQ(out, ramp);
    }
  }

  // 4:3 into 16:9 letterboxed: 192 of 256 columns, bars of 32 at 0.
  K_VID_PROPS box = Props(eZTCC_RGB8, 96, 72);
  box.nAspectX = 4;
  box.nAspectY = 3;
  box.eScaleType = eKST_LetterBox;
  const std::vector<uint8_t> grey(VideoImageBytes(&box), 140);
  K_VID_PROPS wide = Props(eZTCC_RGB8, 256, 144);
  wide.nAspectX = 16;
  wide.nAspectY = 9;
  {
    ConversionWorkspace ws;
    std::vector<uint8_t> out(VideoImageBytes(&wide), 0x77);
    ASSERT_EQ(ws.ConvertPictureEx(grey.data(), out.data(), nullptr, nullptr, &box, &wide, 4), S_OK);
    for (int32_t r : {0, 70, 143})
      for (int32_t x : {0, 31, 40, 128, 215, 224, 255})
        EXPECT_EQ(out[static_cast<size_t>(r) * 256 + x], x < 32 || x >= 224 ? 0 : 140) << x << "," << r;
  }

  // No route between 8-bit RGB and another layout, at any size.
  const HRESULT noRoute = static_cast<HRESULT>(0x80040201u);
  const K_VID_PROPS rgb32 = Props(eZTCC_RGB32, 48, -24), uyvy = Props(eZTCC_UYVY, 48, 24),
                    same = Props(eZTCC_RGB32, 96, -48);
  std::vector<uint8_t> big(1 << 16, 0x77), pic32(VideoImageBytes(&same), 50);
  const std::vector<uint8_t> before = big;
  const K_VID_PROPS small8 = Props(eZTCC_RGB8, 48, 24);
  for (int32_t quality : {2, 16}) {
    ConversionWorkspace ws;
    for (const K_VID_PROPS* t : {&rgb32, &uyvy, &same}) {
      EXPECT_EQ(ws.ConvertPictureEx(ramp.data(), big.data(), nullptr, nullptr, &p, t, quality), noRoute);
      EXPECT_EQ(ws.ConvertPictureGuarded(ramp.data(), big.data(), nullptr, nullptr, &p, t, quality, -1), noRoute);
    }
    EXPECT_EQ(ws.ConvertPictureEx(pic32.data(), big.data(), nullptr, nullptr, &same, &small8, quality), noRoute);
    EXPECT_EQ(ws.ConvertPictureGuarded(pic32.data(), big.data(), nullptr, nullptr, &same, &p, quality, -1), noRoute);
    EXPECT_EQ(big, before);
  }
}

// The driver's two paths: field-aware quality, or a cubic filter making an
// interlaced picture smaller into an interlaced target, takes the placed
// path (the same bytes as calling it directly); the rest the general path.
// A letterboxed picture: the bars are black and every row the picture
// covers is the picture's, whatever the targets held before. The oracle is
// a target that already holds the black fill (so filling it again changes
// nothing); a target of other bytes must come out the same.
TEST(PlacedConversion, LetterboxTargetsKeepNothingOfTheirEarlierBytes) {
  auto props = [](eZTCC fcc, int32_t w, int32_t h, eKInterlace scan, int16_t ax, int16_t ay) {
    K_VID_PROPS p = Props(fcc, w, h, scan);
    p.nAspectX = ax;
    p.nAspectY = ay;
    p.eScaleType = eKST_LetterBox;
    return p;
  };
  struct Case {
    K_VID_PROPS s, t;
    int32_t quality;
    bool fieldTargets;
  };
  const Case cases[] = {
      {props(eZTCC_UYVY, 960, 540, eKI_Field1First, 16, 9), props(eZTCC_UYVY, 720, 576, eKI_Field1First, 4, 3), 6,
       false},
      {props(eZTCC_UYVY, 960, 540, eKI_Field1First, 16, 9), props(eZTCC_UYVY, 720, 576, eKI_Field2First, 4, 3), 4,
       true},
      {props(eZTCC_YUY2, 640, 360, eKI_Field2First, 16, 9), props(eZTCC_YUY2, 352, 287, eKI_Progressive, 4, 3), 2,
       true},
      {props(eZTCC_UYVY, 640, 360, eKI_Progressive, 16, 9), props(eZTCC_HDYC, 362, 291, eKI_Field1First, 4, 3), 16,
       false},
      {props(eZTCC_YUY2, 300, 100, eKI_Progressive, 3, 1), props(eZTCC_UYVY, 200, 150, eKI_Progressive, 4, 3), 8,
       false},
      // Pillar-boxed: the bars are columns, the whole target is filled first.
      {props(eZTCC_UYVY, 96, 72, eKI_Progressive, 4, 3), props(eZTCC_UYVY, 256, 144, eKI_Progressive, 16, 9), 5, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pic(static_cast<size_t>(VideoImageBytes(&c.s)));
    uint32_t seed = 3;
    for (uint8_t& b : pic) {
      seed = seed * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(16 + (seed >> 24) % 220);
    }
    const size_t bytes = static_cast<size_t>(VideoImageBytes(&c.t));
    auto run = [&](bool black) {
      std::vector<std::vector<uint8_t>> out(3, std::vector<uint8_t>(bytes, 0xE7));
      // Y 16 with Cb and Cr 128 in the target's byte order.
      const bool yFirst = c.t.fccType == eZTCC_YUY2;
      if (black)
        for (auto& o : out)
          for (size_t i = 0; i < bytes; ++i) o[i] = static_cast<uint8_t>((i % 2 == 0) == yFirst ? 16 : 128);
      ConversionWorkspace ws;
      EXPECT_EQ(ws.ConvertPictureEx(pic.data(), out[0].data(), c.fieldTargets ? out[1].data() : nullptr,
                                    c.fieldTargets ? out[2].data() : nullptr, &c.s, &c.t, c.quality),
                S_OK);
      return out;
    };
    SCOPED_TRACE(std::string(FccName(c.s.fccType)) + " into " + FccName(c.t.fccType) + " " +
                 std::to_string(c.t.nWidth) + "x" + std::to_string(c.t.nHeight));
    const auto expected = run(true), got = run(false);
    EXPECT_EQ(got[0], expected[0]);
    if (c.fieldTargets) {
      EXPECT_EQ(got[1], expected[1]);
      EXPECT_EQ(got[2], expected[2]);
    }
    // The first row is a bar of black.
    const std::array<int, 3> yuv = YuvAt(c.t.fccType, got[0].data(), 0);
    EXPECT_EQ(yuv, (std::array<int, 3>{16, 128, 128}));
  }
}

// The cubic scalers keep their tables while a geometry holds: geometries
// and qualities taken in turn on one workspace give the bytes of a fresh
// workspace (and the kept tables dropped) for each.
TEST(PlacedConversion, GeometriesInTurnGiveFreshBytes) {
  struct Job {
    K_VID_PROPS s, t;
    int32_t quality;
  };
  const Job jobs[] = {
      {Props(eZTCC_UYVY, 960, 540, eKI_Field1First), Props(eZTCC_UYVY, 720, 576, eKI_Field1First), 6},
      {Props(eZTCC_UYVY, 960, 540, eKI_Field1First), Props(eZTCC_UYVY, 720, 576, eKI_Field1First), 5},
      {Props(eZTCC_YUY2, 640, 360), Props(eZTCC_YUY2, 352, 288), 6},
      {Props(eZTCC_UYVY, 720, 576, eKI_Field2First), Props(eZTCC_RGB32, 1024, 576), 4},
      {Props(eZTCC_RGB32, 300, 200), Props(eZTCC_RGB32, 517, 301), 7},
  };
  std::vector<std::vector<uint8_t>> sources, fresh;
  uint32_t seed = 5;
  for (const Job& j : jobs) {
    std::vector<uint8_t> pic(static_cast<size_t>(VideoImageBytes(&j.s)));
    for (uint8_t& b : pic) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 24);
    }
    sources.push_back(pic);
    ClearResizeWithShiftTables();
    ConversionWorkspace alone;
    std::vector<uint8_t> out(static_cast<size_t>(VideoImageBytes(&j.t)), 0);
    ASSERT_EQ(alone.ConvertPictureEx(pic.data(), out.data(), nullptr, nullptr, &j.s, &j.t, j.quality), S_OK);
    fresh.push_back(out);
  }
  ConversionWorkspace ws;
  const size_t n = std::size(jobs);
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < n; ++i) {
      const size_t k = round == 1 ? n - 1 - i : i;
      SCOPED_TRACE("job " + std::to_string(k) + " round " + std::to_string(round));
      std::vector<uint8_t> out(fresh[k].size(), 0);
      ASSERT_EQ(
          ws.ConvertPictureEx(sources[k].data(), out.data(), nullptr, nullptr, &jobs[k].s, &jobs[k].t, jobs[k].quality),
          S_OK);
      EXPECT_EQ(out, fresh[k]);
    }
}

TEST(PictureConversionDriver, ChoosesBetweenItsTwoPaths) {
  const K_VID_PROPS s = Props(eZTCC_UYVY, 192, 108, eKI_Field1First);
  std::vector<uint8_t> pic(VideoImageBytes(&s));
  PaintRgb(s, pic.data(), [](int x, int r) { return std::array<int, 3>{(x * 5) % 256, (r * 7) % 256, 90}; });
  struct Case {
    K_VID_PROPS target;
    int32_t quality, method;
    bool placed;
  } const cases[] = {
      {Props(eZTCC_UYVY, 96, 54, eKI_Field2First), 6, 6, true},
      {Props(eZTCC_UYVY, 96, 54, eKI_Progressive), 6, 6, false},
      {Props(eZTCC_UYVY, 96, 54, eKI_Field2First), 4, 4, false},
      {Props(eZTCC_RGB32, 288, 162, eKI_Progressive), 16, 6, true},
      {Props(eZTCC_RGB32, 288, 162, eKI_Progressive), 6, 6, false},
  };
  for (const Case& c : cases) {
    ConversionWorkspace a, b;
    std::vector<uint8_t> viaDriver(VideoImageBytes(&c.target), 1), direct(viaDriver.size(), 2);
    ASSERT_EQ(a.ConvertPictureGuarded(pic.data(), viaDriver.data(), nullptr, nullptr, &s, &c.target, c.quality, -1),
              S_OK);
    K_VID_PROPS sc = s, tc = c.target;
    CompleteVideoProps(&sc, false);
    CompleteVideoProps(&tc, false);
    const HRESULT hr = c.placed ? b.ConvertPictureEx(pic.data(), direct.data(), nullptr, nullptr, &sc, &tc, c.method)
                                : b.ConvertByFactor(pic.data(), direct.data(), nullptr, nullptr, &sc, &tc, c.method);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(viaDriver, direct) << FccName(c.target.fccType) << " quality " << c.quality;
    // The two paths differ on these pictures, so the match names the path.
    ConversionWorkspace other;
    std::vector<uint8_t> otherPath(viaDriver.size(), 3);
    if (c.placed)
      ASSERT_EQ(other.ConvertByFactor(pic.data(), otherPath.data(), nullptr, nullptr, &sc, &tc, c.method), S_OK);
    else
      ASSERT_EQ(other.ConvertPictureEx(pic.data(), otherPath.data(), nullptr, nullptr, &sc, &tc, c.method), S_OK);
    EXPECT_NE(viaDriver, otherPath) << FccName(c.target.fccType) << " quality " << c.quality;
  }
}

}  // namespace
