// Letterbox bars of an I420 or YV12 target inside a wider canvas: a frame
// of the core module whose row step is at least twice its width, its every
// byte first set to a pattern, converted into through the converter's
// given-frame form (the road of the asynchronous conversions) on the placed
// path. The bytes beside each plane's rows belong to another picture of the
// canvas and keep the pattern, and so does every byte after the planes'
// last rows; the picture's own bytes outside the placed picture are black.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "converter_frames.h"

namespace {

using namespace converter_test;

uint8_t Pattern(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

struct CanvasCase {
  eZTCC fcc;
  int32_t width, height, rowBytes;
  uint32_t word;  // quality | field << 16, as the given-frame form takes it
};

std::string Name(const CanvasCase& c) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %dx%d step %d word 0x%X", c.fcc == eZTCC_I420 ? "I420" : "YV12", c.width,
                c.height, c.rowBytes, unsigned(c.word));
  return text;
}

TEST(PlanarCanvasFill, BarsFillOnlyThePicturesOwnBytesOfEachPlaneRow) {
  const CanvasCase cases[] = {
      {eZTCC_I420, 64, 64, 192, 10},
      {eZTCC_YV12, 64, 64, 192, 12},
      {eZTCC_I420, 64, 64, 192, 12 | 2 << 16},
      {eZTCC_YV12, 64, -64, 192, 10 | 1 << 16},
      {eZTCC_YV12, 7, 8, 34, 12},
      {eZTCC_I420, 7, 8, 34, 10 | 2 << 16},
      {eZTCC_YV12, 64, 63, 128, 12},
      {eZTCC_I420, 6, 9, 12, 12},
  };
  Converter c;
  // A flat RGB32 64 x 48 source: its picture never takes the bars' black.
  K_VID_PROPS sv{};
  sv.eVideoFormat = eKVF_Custom;
  sv.fccType = eZTCC_RGB32;
  sv.nWidth = 64;
  sv.nHeight = 48;
  sv.nRowBytes = 256;
  sv.nAspectX = 4;
  sv.nAspectY = 3;
  sv.dblRate = 25;
  ComPtr<IZTFrame> source = VideoFrame(sv, Time(0, 400000), 0);
  ASSERT_TRUE(source);
  {
    int32_t bytes = 0;
    uint8_t* p = Picture(source.Get(), &bytes);
    ASSERT_TRUE(p);
    const uint8_t pixel[4] = {0x20, 0x60, 0xA0, 0xFF};
    for (int32_t i = 0; i + 4 <= bytes; i += 4) std::memcpy(p + i, pixel, 4);
  }
  for (const CanvasCase& k : cases) {
    SCOPED_TRACE(Name(k));
    K_AV_PROPS tp{};
    K_VID_PROPS& t = tp.vidProps;
    t.eVideoFormat = eKVF_Custom;
    t.fccType = k.fcc;
    t.nWidth = k.width;
    t.nHeight = k.height;
    t.nRowBytes = k.rowBytes;
    t.eScaleType = eKST_LetterBox;
    t.nAspectX = 1;
    t.nAspectY = 1;
    t.dblRate = 25;
    ComPtr<IKFrameInternal> made;
    ASSERT_EQ(Service()->FrameCreateFromProps(&tp, 0, 0, made.Put(), nullptr), S_OK);
    ComPtr<IZTFrame> canvas = QueryAs<IZTFrame>(made.Get());
    int32_t size = 0;
    uint8_t* picture = Picture(made.Get(), &size);
    ASSERT_TRUE(picture);
    const int32_t h = k.height < 0 ? -k.height : k.height, ch = Chroma420Rows(h);
    // The picture's own bytes are those of its even width: a 4:2:0 record
    // of an odd width is converted without its last pixel, which keeps its
    // bytes as well.
    const int32_t step = k.rowBytes, cstep = step / 2, own = k.width & ~1, cown = own / 2;
    ASSERT_EQ(size, step * h + 2 * cstep * ch);
    for (int32_t i = 0; i < size; ++i) picture[i] = Pattern(static_cast<size_t>(i));

    IZTFrame* out = canvas.Get();
    int32_t word = static_cast<int32_t>(k.word);
    ASSERT_EQ(c.conv->ConverterFrameConvert(Bstr(u"canvas"), source.Get(), nullptr, &out, &word, nullptr), S_OK);
    ASSERT_EQ(out, canvas.Get());

    // Each plane: (offset, step, rows, own bytes, black).
    struct Plane {
      int32_t at, step, rows, own;
      uint8_t black;
    };
    const Plane planes[3] = {
        {0, step, h, own, 16}, {step * h, cstep, ch, cown, 128}, {step * h + cstep * ch, cstep, ch, cown, 128}};
    std::vector<bool> owned(static_cast<size_t>(size), false);
    for (const Plane& p : planes) {
      int32_t pictureRows = 0, firstPicture = -1, lastPicture = -1;
      for (int32_t r = 0; r < p.rows; ++r) {
        const uint8_t* row = picture + p.at + r * p.step;
        bool black = true;
        for (int32_t x = 0; x < p.own; ++x) {
          owned[static_cast<size_t>(p.at + r * p.step + x)] = true;
          black = black && row[x] == p.black;
        }
        if (black) continue;
        ++pictureRows;
        if (firstPicture < 0) firstPicture = r;
        lastPicture = r;
        // A flat picture: every byte of its rows holds the one colour.
        for (int32_t x = 0; x < p.own; ++x)
          EXPECT_EQ(row[x], picture[p.at + firstPicture * p.step])
              << "plane at " << p.at << " row " << r << " byte " << x;
        EXPECT_NE(row[0], p.black) << "plane at " << p.at << " row " << r;
      }
      // Bars above and below one band of picture rows.
      EXPECT_GT(pictureRows, 0) << "plane at " << p.at;
      EXPECT_LT(pictureRows, p.rows) << "plane at " << p.at;
      EXPECT_EQ(lastPicture - firstPicture + 1, pictureRows) << "plane at " << p.at;
    }
    int32_t changed = 0;
    for (int32_t i = 0; i < size; ++i) {
      if (!owned[static_cast<size_t>(i)] && picture[i] != Pattern(static_cast<size_t>(i)) && changed++ < 8)
        ADD_FAILURE() << "byte " << i << " beside the picture holds " << int(picture[i]);
    }
    EXPECT_EQ(changed, 0);
  }
}

}  // namespace
