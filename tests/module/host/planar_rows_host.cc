// 4:2:0 pictures of every small height as a host meets them: the frame the
// factory makes holds (h + 1) / 2 chroma rows at the luma row step (half of
// it for I420 and YV12), as libyuv and FFmpeg lay them out, and converts
// from and into them read and write those planes, the odd last row with a
// chroma row of its own. The layout is written out here, and the BT.601
// equations are the oracle of the conversion from RGB.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host_frames.h"
#include "module/zentrim_lib.h"

namespace {

using host_test::Frame;
using host_test::Picture;
using host_test::PictureOf;

// A progressive record of 25 frames a second; planar pictures have no row
// rule, so their luma row (the width) is given.
K_AV_PROPS Record(eZTCC fcc, int32_t w, int32_t h) {
  K_AV_PROPS p = host_test::Record(fcc, w, h, eKI_Progressive);
  if (fcc != eZTCC_RGB32) p.vidProps.nRowBytes = w;
  return p;
}

// The module and the core module, registered in a registry of the test's own.
class PlanarRowsHost : public host_test::FactoryHost {
 protected:
  // A frame of the record with a picture the module allocates.
  IZTFrame* MakeFrame(eZTCC fcc, int32_t w, int32_t h) {
    K_AV_PROPS p = Record(fcc, w, h);
    IZTFrame* frame = nullptr;
    EXPECT_EQ(m_factory->ZTFrameCreateFromMem(&p, 0, 0, 0, &frame, nullptr), S_OK);
    return frame;
  }
};

// Studio-range BT.601: Y, Cb, Cr of an RGB pixel.
std::array<double, 3> Yuv601(double r, double g, double b) {
  return {16 + 0.257 * r + 0.504 * g + 0.098 * b, 128 - 0.148 * r - 0.291 * g + 0.439 * b,
          128 + 0.439 * r - 0.368 * g - 0.071 * b};
}

// Widths with whole chroma pairs and heights of one to a few rows, odd and even.
constexpr int32_t kWidths[] = {2, 4, 64, 720, 1920};
constexpr int32_t kHeights[] = {1, 2, 3, 5, 6, 7, 9};

// The planes of a 4:2:0 picture as libyuv lays them out: Y of w x h, then
// U and V of w / 2 x (h + 1) / 2 (YV12 V first), or NV12's pairs at the
// luma row step.
struct Planes420 {
  int32_t w, h;
  std::vector<uint8_t> y, u, v;
  Planes420(int32_t width, int32_t height, uint32_t seed)
      : w(width), h(height), y(static_cast<size_t>(w) * h), u(static_cast<size_t>(w / 2) * ((h + 1) / 2)), v(u.size()) {
    std::mt19937 rng(seed);
    for (auto* plane : {&y, &u, &v})
      for (uint8_t& b : *plane) b = static_cast<uint8_t>(16 + rng() % 220);
  }
  size_t Bytes() const { return y.size() + static_cast<size_t>(w) * ((h + 1) / 2); }
  void Write(eZTCC fcc, uint8_t* picture) const {
    std::memcpy(picture, y.data(), y.size());
    uint8_t* chroma = picture + y.size();
    if (fcc == eZTCC_NV12) {
      for (size_t i = 0; i < u.size(); ++i) chroma[2 * i] = u[i], chroma[2 * i + 1] = v[i];
      return;
    }
    std::memcpy(chroma + (fcc == eZTCC_I420 ? 0 : u.size()), u.data(), u.size());
    std::memcpy(chroma + (fcc == eZTCC_I420 ? u.size() : 0), v.data(), v.size());
  }
  // The first sample that differs, or "" when the picture holds these planes.
  std::string Compare(eZTCC fcc, const uint8_t* picture) const {
    for (size_t i = 0; i < y.size(); ++i)
      if (picture[i] != y[i]) return "Y row " + std::to_string(i / w) + " pixel " + std::to_string(i % w);
    const uint8_t* chroma = picture + y.size();
    for (size_t i = 0; i < u.size(); ++i) {
      const size_t cw = static_cast<size_t>(w / 2);
      const std::string at = " row " + std::to_string(i / cw) + " pair " + std::to_string(i % cw);
      const int gu = fcc == eZTCC_NV12 ? chroma[2 * i] : chroma[(fcc == eZTCC_I420 ? 0 : u.size()) + i];
      const int gv = fcc == eZTCC_NV12 ? chroma[2 * i + 1] : chroma[(fcc == eZTCC_I420 ? u.size() : 0) + i];
      if (gu != u[i]) return "U" + at;
      if (gv != v[i]) return "V" + at;
    }
    return "";
  }
};

// Every 4:2:0 layout into every other at its own size: the frames the
// factory makes hold exactly those planes, and each sample lands where the
// layout puts it, the odd last row's chroma row included.
TEST_F(PlanarRowsHost, FramesOfOddHeightHoldAChromaRowOfTheLastRowThatConvertsExactly) {
  const eZTCC layouts[] = {eZTCC_I420, eZTCC_YV12, eZTCC_NV12};
  for (eZTCC from : layouts)
    for (eZTCC into : layouts)
      for (int32_t w : kWidths)
        for (int32_t h : kHeights) {
          const std::string where = "fcc " + std::to_string(from) + " -> " + std::to_string(into) + " " +
                                    std::to_string(w) + " x " + std::to_string(h);
          const Planes420 planes(w, h, static_cast<uint32_t>(w * 31 + h + from));
          const Frame frame(MakeFrame(from, w, h));
          const Picture picture = PictureOf(frame.get());
          ASSERT_TRUE(picture.data) << where;
          // Exactly the planes: the luma rows and, for every chroma row, a row of the luma step.
          ASSERT_EQ(static_cast<size_t>(picture.bytes), planes.Bytes()) << where;
          planes.Write(from, picture.data);

          K_AV_PROPS want = Record(into, w, h);
          IZTFrame* converted = nullptr;
          ASSERT_EQ(frame->ZTConvert(&want, &converted, 0, nullptr, nullptr), S_OK) << where;
          const Frame out(converted);
          const Picture got = PictureOf(out.get());
          ASSERT_EQ(static_cast<size_t>(got.bytes), planes.Bytes()) << where;
          EXPECT_EQ(planes.Compare(into, got.data), "") << where;
        }
}

// A flat RGB32 picture of every small height into 4:2:0 frames the module
// makes: every sample of the layout above holds the colour's Y, Cb and Cr
// (the BT.601 equations), the odd last row's chroma row too; a plane put a
// row off would show the other plane's value or an unwritten one.
TEST_F(PlanarRowsHost, OddHeightsConvertIntoAChromaRowOfTheLastRow) {
  const uint8_t kBgr[3] = {200, 40, 90};
  const auto yuv = Yuv601(kBgr[2], kBgr[1], kBgr[0]);
  for (eZTCC fcc : {eZTCC_I420, eZTCC_YV12, eZTCC_NV12})
    for (int32_t w : kWidths)
      for (int32_t h : kHeights) {
        const std::string where = "fcc " + std::to_string(fcc) + " " + std::to_string(w) + " x " + std::to_string(h);
        const Frame frame(MakeFrame(eZTCC_RGB32, w, -h));
        const Picture in = PictureOf(frame.get());
        ASSERT_EQ(in.bytes, w * h * 4) << where;
        for (int32_t i = 0; i < w * h; ++i) {
          std::memcpy(in.data + 4 * i, kBgr, 3);
          in.data[4 * i + 3] = 255;
        }
        K_AV_PROPS want = Record(fcc, w, h);
        IZTFrame* converted = nullptr;
        ASSERT_EQ(frame->ZTConvert(&want, &converted, 0, nullptr, nullptr), S_OK) << where;
        const Frame planar(converted);
        const Picture out = PictureOf(planar.get());
        const int32_t cw = w / 2, ch = (h + 1) / 2;
        ASSERT_EQ(out.bytes, w * (h + ch)) << where;
        for (int32_t i = 0; i < w * h; ++i)
          ASSERT_NEAR(out.data[i], yuv[0], 1.0) << where << " luma row " << i / w << " pixel " << i % w;
        const uint8_t* chroma = out.data + static_cast<ptrdiff_t>(w) * h;
        for (int32_t r = 0; r < ch; ++r)
          for (int32_t x = 0; x < cw; ++x) {
            const int32_t i = r * cw + x;
            const int u = fcc == eZTCC_NV12 ? chroma[r * w + 2 * x] : chroma[(fcc == eZTCC_I420 ? 0 : cw * ch) + i];
            const int v = fcc == eZTCC_NV12 ? chroma[r * w + 2 * x + 1] : chroma[(fcc == eZTCC_I420 ? cw * ch : 0) + i];
            ASSERT_NEAR(u, yuv[1], 1.0) << where << " Cb row " << r << " pair " << x;
            ASSERT_NEAR(v, yuv[2], 1.0) << where << " Cr row " << r << " pair " << x;
          }
      }
}

// The records that wrote past the picture: 4:2:0 targets of one to three
// rows through ZTConvert, and through the live source's converting getter
// on its test-pattern device (the lanes' work images), every field mode.
// Each converts, into the picture the module allocates (run under
// AddressSanitizer, a write past it ends the test).
TEST_F(PlanarRowsHost, FourTwoZeroTargetsOfAFewRowsConvertInsideTheirPictures) {
  struct Convert {
    eZTCC sf;
    int32_t sw, sh;
    eKInterlace si;
    eZTCC tf;
    int32_t tw, th, rowBytes;
    int32_t ti, scale, layout3d;
  };
  const Convert converts[] = {
      {eZTCC_UYVY, 1920, 1080, eKI_Field2First, eZTCC_NV12, 64, -3, 64, eKI_Field1First, eKST_NoScale, 0},
      {eZTCC_RGB24, 2, 2, eKI_Progressive, eZTCC_I420, 1920, -1, 1920, eKI_Progressive, 1, 0},
      {eZTCC_UYVY, 720, 576, eKI_Field1First, eZTCC_YV12, 720, 3, 720, eKI_Field2First, eKST_Default, 0},
      {eZTCC_RGB32, 64, -6, eKI_Field1First, eZTCC_I420, 64, 1, 64, eKI_Field1First, eKST_Default, 0},
      // Top and bottom: fields of one and two rows in each half.
      {eZTCC_UYVY, 720, 576, eKI_Field1First, eZTCC_NV12, 64, 6, 128, 0, eKST_Default, 0x400},
      {eZTCC_UYVY, 720, 576, eKI_Field1First, eZTCC_I420, 64, 6, 128, 0, eKST_Default, 0x400},
  };
  for (const Convert& c : converts) {
    const std::string where = "fcc " + std::to_string(c.tf) + " " + std::to_string(c.tw) + " x " + std::to_string(c.th);
    K_AV_PROPS sp{};
    sp.vidProps.eVideoFormat = eKVF_Custom;
    sp.vidProps.fccType = c.sf;
    sp.vidProps.nWidth = c.sw;
    sp.vidProps.nHeight = c.sh;
    sp.vidProps.eInterlace = c.si;
    sp.vidProps.dblRate = 50;
    IZTFrame* made = nullptr;
    ASSERT_EQ(m_factory->ZTFrameCreateFromMem(&sp, 0, 0, 0, &made, nullptr), S_OK) << where;
    const Frame source(made);
    K_AV_PROPS t{};
    t.vidProps.eVideoFormat = eKVF_Custom;
    t.vidProps.fccType = c.tf;
    t.vidProps.nWidth = c.tw;
    t.vidProps.nHeight = c.th;
    t.vidProps.nRowBytes = c.rowBytes;
    t.vidProps.eInterlace = static_cast<eKInterlace>(c.ti);
    t.vidProps.eScaleType = static_cast<eKScaleType>(c.scale);
    t.vidProps.e3DFormat = static_cast<eK3DFormat>(c.layout3d);
    IZTFrame* converted = nullptr;
    ASSERT_EQ(source->ZTConvert(&t, &converted, 0, nullptr, nullptr), S_OK) << where;
    const Frame out(converted);
    const int32_t h = c.th < 0 ? -c.th : c.th;
    EXPECT_EQ(PictureOf(out.get()).bytes, c.rowBytes * (h + (h + 1) / 2)) << where;
  }

  IZTDevice* device = nullptr;
  CLSID live{};
  ASSERT_EQ(CLSIDFromProgID(kZTLiveVersionIndependentProgId, &live), S_OK);
  ASSERT_EQ(CoCreateInstance(live, nullptr, CLSCTX_ALL, IID_IZTDevice, reinterpret_cast<void**>(&device)), S_OK);
  IZTProps* props = nullptr;
  IZTSource* getter = nullptr;
  ASSERT_EQ(device->QueryInterface(IID_IZTProps, reinterpret_cast<void**>(&props)), S_OK);
  ASSERT_EQ(device->QueryInterface(IID_IZTSource, reinterpret_cast<void**>(&getter)), S_OK);
  BSTR name = SysAllocString(u"device_sharing"), off = SysAllocString(u"false"), pal = SysAllocString(u"format=PAL");
  EXPECT_EQ(props->PropsSet(name, off), S_OK);
  EXPECT_EQ(device->DeviceSet(eZTDT_Video, 0, pal), S_OK);
  EXPECT_EQ(device->DeviceOpen(nullptr, nullptr), S_OK);
  BSTR quality = SysAllocString(u"scaling_quality=9");
  struct Get {
    eZTCC fcc;
    int32_t w, h, interlace;
    BSTR hints;
  };
  std::vector<Get> gets;
  for (eZTCC fcc : {eZTCC_I420, eZTCC_YV12, eZTCC_NV12})
    for (int32_t h : {2, 3})
      for (int32_t interlace : {4, 5, 0x100, 0x200, -1}) gets.push_back({fcc, 720, h, interlace, nullptr});
  gets.push_back({eZTCC_YV12, 64, 1, eKI_Progressive, quality});
  for (const Get& g : gets) {
    const std::string where = "get fcc " + std::to_string(g.fcc) + " " + std::to_string(g.w) + " x " +
                              std::to_string(g.h) + " interlace " + std::to_string(g.interlace);
    K_AV_PROPS want{};
    want.vidProps.eVideoFormat = eKVF_Custom;
    want.vidProps.fccType = g.fcc;
    want.vidProps.nWidth = g.w;
    want.vidProps.nHeight = g.h;
    want.vidProps.eInterlace = static_cast<eKInterlace>(g.interlace);
    want.vidProps.dblRate = 25;
    for (int i = 0; i < 2; ++i) {
      IZTFrame* got = nullptr;
      ASSERT_EQ(getter->SourceFrameConvertedGet(&want, 100'000'000, &got, g.hints), S_OK) << where;
      const Frame frame(got);
      ASSERT_TRUE(frame) << where;
      EXPECT_GE(PictureOf(frame.get()).bytes, g.w * (g.h + (g.h + 1) / 2)) << where;
    }
  }
  EXPECT_EQ(device->DeviceClose(), S_OK);
  for (BSTR b : {name, off, pal, quality}) SysFreeString(b);
  getter->Release();
  props->Release();
  device->Release();
}

}  // namespace
