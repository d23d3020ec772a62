#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "convert/frame_geometry.h"
#include "convert/frame_processor.h"
#include "frame_geometry_support.h"

namespace {

using namespace convert_test;

class FrameOptions : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service); }
  ComPtr<IKFrameService> service = LinkedCoreService();
  LiveCountsCheck counts{service.Get()};
  FrameProcessor processor;
};

TEST_F(FrameOptions, WeaveTakesEachFieldFromItsFrame) {
  const K_VID_PROPS a = Props(eZTCC_UYVY, 64, 16);
  // The second frame has a padded row step: each is read with its own.
  const K_VID_PROPS b = Props(eZTCC_UYVY, 64, 16, eKI_Progressive, 192);
  ComPtr<IKFrameInternal> first =
      MakeFrame(service.Get(), a, [&](uint8_t* pic) { PaintRows(a, pic, [](int) { return 60; }); });
  ComPtr<IKFrameInternal> second =
      MakeFrame(service.Get(), b, [&](uint8_t* pic) { PaintRows(b, pic, [](int) { return 180; }); });
  for (eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
    const K_VID_PROPS t = Props(eZTCC_UYVY, 64, 16, order);
    ComPtr<IKFrameInternal> out;
    ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), first.Get(), second.Get(), &t, 2, out.Put(), nullptr),
              S_OK);
    const uint8_t* pic = FramePicture(out.Get());
    EXPECT_EQ(FrameProps(out.Get()).eInterlace, order);
    for (int32_t r = 0; r < 16; ++r) {
      const bool firstField = (r % 2 == 0) == (order == eKI_Field1First);
      EXPECT_EQ(YuvAt(eZTCC_UYVY, pic + r * t.nRowBytes, 10)[0], firstField ? 60 : 180) << order << " " << r;
    }
  }
}

// The value of display row r of the first (0) or second (1) frame: the
// frames' values never meet, and neighbouring rows differ by 7.
int WovenMark(int frame, int32_t r) { return 20 + 100 * frame + (r * 7) % 90; }

void PaintMarks(const K_VID_PROPS& p, uint8_t* pic, int frame) {
  for (int32_t r = 0; r < std::abs(p.nHeight); ++r) {
    uint8_t* row = pic + DisplayRowOffset(p, r);
    for (int32_t x = 0; x < p.nWidth; ++x) {
      if (IsRgbPacked(p.fccType))
        std::memset(row + 4 * x, WovenMark(frame, r), 4);
      else
        SetYuvAt(p.fccType, row, x, WovenMark(frame, r), 128, 128);
    }
  }
}

int MarkAt(const K_VID_PROPS& p, const uint8_t* pic, int32_t r) {
  const uint8_t* row = pic + DisplayRowOffset(p, r);
  return IsRgbPacked(p.fccType) ? row[1] : YuvAt(p.fccType, row, 3)[0];
}

// Row counts woven into a frame of their own: the field of display rows
// 0, 2, 4 ... holds an odd count's last row, and each field, bottom-up
// pictures' too, comes from its frame, row for row: the first in time
// (display rows 0, 2, ... of a first-field-first target, 1, 3, ... of a
// second-field-first one) from the first frame, at every height and row
// order.
TEST_F(FrameOptions, WeaveOfAnOddRowCountWritesEveryRowFromItsField) {
  struct Layout {
    eZTCC fcc;
    int32_t sign;
  };
  for (const Layout& l : {Layout{eZTCC_UYVY, 1}, Layout{eZTCC_RGB32, 1}, Layout{eZTCC_RGB32, -1}})
    for (int32_t h : {1, 3, 7, 8, 486, 487})
      for (eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
        const K_VID_PROPS a = Props(l.fcc, 16, l.sign * h);
        ComPtr<IKFrameInternal> first = MakeFrame(service.Get(), a, [&](uint8_t* pic) { PaintMarks(a, pic, 0); });
        ComPtr<IKFrameInternal> second = MakeFrame(service.Get(), a, [&](uint8_t* pic) { PaintMarks(a, pic, 1); });
        K_VID_PROPS t = a;
        t.eInterlace = order;
        ComPtr<IKFrameInternal> out;
        ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), first.Get(), second.Get(), &t, 2, out.Put(), nullptr),
                  S_OK);
        const uint8_t* pic = FramePicture(out.Get());
        int32_t wrong = 0;
        for (int32_t r = 0; r < h; ++r) {
          const bool firstInTime = (r % 2 == 0) == (order == eKI_Field1First);
          if (std::abs(MarkAt(t, pic, r) - WovenMark(firstInTime ? 0 : 1, r)) > 1 && ++wrong <= 3)
            ADD_FAILURE() << l.fcc << " " << l.sign * h << " " << order << " display row " << r;
        }
        EXPECT_EQ(wrong, 0) << l.fcc << " " << l.sign * h << " " << order;
      }
}

// A weave of bottom-up RGB32 frames, then the woven frame converted into
// progressive UYVY, which takes its first field in time: every row comes
// from the first frame, at even and odd row counts alike.
TEST_F(FrameOptions, WovenBottomUpFramesGiveTheFirstFrameAsTheFirstFieldInTime) {
  for (int32_t h : {7, 8, 486, 487})
    for (eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
      const K_VID_PROPS a = Props(eZTCC_RGB32, 16, h);
      ComPtr<IKFrameInternal> first = MakeFrame(service.Get(), a, [&](uint8_t* pic) { PaintMarks(a, pic, 0); });
      ComPtr<IKFrameInternal> second = MakeFrame(service.Get(), a, [&](uint8_t* pic) { PaintMarks(a, pic, 1); });
      K_VID_PROPS t = a;
      t.eInterlace = order;
      ComPtr<IKFrameInternal> woven, out;
      ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), first.Get(), second.Get(), &t, 2, woven.Put(), nullptr),
                S_OK);
      const K_VID_PROPS u = Props(eZTCC_UYVY, 16, h);
      ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), woven.Get(), nullptr, &u, 2, out.Put(), nullptr), S_OK);
      const uint8_t* pic = FramePicture(out.Get());
      // The frames' marks as luma: the first's up to 109, the second's from 119.
      int32_t fromSecond = 0;
      for (int32_t r = 0; r < h; ++r)
        if (MarkAt(u, pic, r) > 114) ++fromSecond;
      EXPECT_EQ(fromSecond, 0) << h << " rows, " << order;
    }
}

// Marks of a frame whose rows lie row step apart, the bytes between them
// another value.
ComPtr<IKFrameInternal> MarkedFrame(IKFrameService* service, const K_VID_PROPS& p, int frame) {
  return MakeFrame(service, p, [&](uint8_t* pic) {
    std::memset(pic, 0x5A, PictureBytes(p));
    PaintMarks(p, pic, frame);
  });
}

// Frames whose row step is above their own bytes (padded rows, and cut
// views, which keep their parent's step) are woven each by its own step,
// into a woven frame of its own: every display row comes from its field's
// frame, row for row.
TEST_F(FrameOptions, WeaveReadsEachFrameWithItsOwnRowStep) {
  struct Pair {
    int32_t firstPadding, secondPadding;
    const char16_t* crop;
  };
  const Pair pairs[] = {{64, 64, nullptr},   {64, 0, nullptr},     {0, 64, nullptr},
                        {0, 0, u"0,0,16,0"}, {64, 0, u"16,0,0,0"}, {0, 0, u"8,3,8,2"}};
  for (const Pair& pair : pairs)
    for (int32_t h : {486, 487})
      for (eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
        const K_VID_PROPS a = Props(eZTCC_UYVY, 64, h, eKI_Progressive, 128 + pair.firstPadding);
        const K_VID_PROPS b = Props(eZTCC_UYVY, 64, h, eKI_Progressive, 128 + pair.secondPadding);
        ComPtr<IKFrameInternal> first = MarkedFrame(service.Get(), a, 0), second = MarkedFrame(service.Get(), b, 1);
        XMLParse::XMLNodePtr options = props_test::MakeNode(u"line");
        int32_t margins[4] = {0, 0, 0, 0};
        if (pair.crop) {
          XMLParse::PropsSetString(options, u"crop", pair.crop);
          ASSERT_EQ(ParseCropRect(pair.crop, margins), S_OK);
        }
        const int32_t w = 64 - margins[0] - margins[2], rows = h - margins[1] - margins[3];
        const K_VID_PROPS t = Props(eZTCC_UYVY, w, rows, order);
        ComPtr<IKFrameInternal> out;
        ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), first.Get(), second.Get(), &t, 2, out.Put(), options),
                  S_OK);
        const uint8_t* pic = FramePicture(out.Get());
        int32_t wrong = 0;
        for (int32_t r = 0; r < rows; ++r) {
          const bool firstInTime = (r % 2 == 0) == (order == eKI_Field1First);
          const int want = WovenMark(firstInTime ? 0 : 1, r + margins[1]);
          for (int32_t x = 0; x < w; ++x)
            if (std::abs(YuvAt(eZTCC_UYVY, pic + static_cast<ptrdiff_t>(r) * t.nRowBytes, x)[0] - want) > 1) {
              ++wrong;
              break;
            }
        }
        EXPECT_EQ(wrong, 0) << "paddings " << pair.firstPadding << " and " << pair.secondPadding << ", crop "
                            << (pair.crop ? "given" : "none") << ", " << h << " rows, " << order << ": rows wrong";
      }
}

// Two 4:2:0 frames have no weave: the result is the first frame, converted
// as it would be alone, never a failure or an unwritten picture.
TEST_F(FrameOptions, FourTwoZeroFramesAreNotWovenAndTheFirstGoesOn) {
  for (eZTCC fcc : {eZTCC_I420, eZTCC_YV12, eZTCC_NV12})
    for (eZTCC into : {fcc, eZTCC_UYVY})
      for (int32_t h : {8, 7}) {
        const K_VID_PROPS a = Props(fcc, 16, h, eKI_Progressive, 16);
        auto paint = [&](int frame) {
          return MakeFrame(service.Get(), a, [&, frame](uint8_t* pic) {
            for (int32_t r = 0; r < h; ++r) std::memset(pic + r * 16, WovenMark(frame, r), 16);
            std::memset(pic + 16 * h, 128 + frame * 20, static_cast<size_t>(16) * ((h + 1) / 2));
          });
        };
        ComPtr<IKFrameInternal> first = paint(0), second = paint(1);
        const K_VID_PROPS t = Props(into, 16, h, eKI_Field1First, into == eZTCC_UYVY ? 0 : 16);
        ComPtr<IKFrameInternal> woven, alone;
        ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), first.Get(), second.Get(), &t, 2, woven.Put(), nullptr),
                  S_OK)
            << fcc << " into " << into << ", " << h << " rows";
        ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), first.Get(), nullptr, &t, 2, alone.Put(), nullptr),
                  S_OK);
        int32_t wovenBytes = 0, aloneBytes = 0;
        const uint8_t* w = FramePicture(woven.Get(), &wovenBytes);
        const uint8_t* o = FramePicture(alone.Get(), &aloneBytes);
        ASSERT_EQ(wovenBytes, aloneBytes);
        EXPECT_EQ(std::memcmp(w, o, static_cast<size_t>(VideoImageBytes(&t))), 0)
            << fcc << " into " << into << ", " << h << " rows";
      }
}

// Into a target of its own an odd row count's last row keeps what the
// target holds; every other row is woven, a bottom-up picture's too.
TEST(WeaveFrameFields, OddRowCountKeepsTheTargetsLastRow) {
  for (int32_t sign : {1, -1})
    for (eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
      const K_VID_PROPS a = Props(eZTCC_RGB32, 8, sign * 5);
      K_VID_PROPS t = a;
      t.eInterlace = order;
      std::vector<uint8_t> first(PictureBytes(a)), second(PictureBytes(a));
      PaintMarks(a, first.data(), 0);
      PaintMarks(a, second.data(), 1);
      GuardedBuffer target(PictureBytes(t), 0xEE);
      ASSERT_EQ(WeaveFrameFields(first.data(), &a, second.data(), &a, target.Data(), &t), S_OK);
      EXPECT_TRUE(target.GuardsIntact());
      for (int32_t r = 0; r < 4; ++r) {
        const int frame = (r % 2 == 0) == (order == eKI_Field1First) ? 0 : 1;
        EXPECT_EQ(MarkAt(t, target.Data(), r), WovenMark(frame, r)) << sign << " " << order << " " << r;
      }
      EXPECT_EQ(MarkAt(t, target.Data(), 4), 0xEE) << sign << " " << order;
    }
}

TEST_F(FrameOptions, MirrorOfAPassThroughIsADeepCopy) {
  const K_VID_PROPS s = Props(eZTCC_YVYU, 8, 2);
  ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
    for (int32_t i = 0; i < 32; ++i) pic[i] = static_cast<uint8_t>(i);
  });
  XMLParse::XMLNodePtr options = props_test::MakeNode(u"line");
  XMLParse::PropsSetString(options, u"mirror", u"HORZ");
  ComPtr<IKFrameInternal> out;
  ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), source.Get(), nullptr, &s, 2, out.Put(), options), S_OK);
  int64_t a = 0, b = 0;
  source->VideoIdGet(&a);
  out->VideoIdGet(&b);
  EXPECT_NE(a, b);
  EXPECT_EQ(FramePicture(source.Get())[0], 0);
  // Last pair Y6 V Y7 U (bytes 12..15) mirrored first as Y7 V Y6 U.
  const uint8_t* pic = FramePicture(out.Get());
  EXPECT_EQ(pic[0], 14);
  EXPECT_EQ(pic[1], 13);
  EXPECT_EQ(pic[2], 12);
  EXPECT_EQ(pic[3], 15);
  // Another text does not mirror (and shares the picture).
  XMLParse::PropsSetString(options, u"mirror", u"sideways");
  ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), source.Get(), nullptr, &s, 2, out.Put(), options), S_OK);
  out->VideoIdGet(&b);
  EXPECT_EQ(a, b);
}

}  // namespace

namespace {

using namespace convert_test;

// Planar 4:2:0 planes: luma w x h, then two chroma planes w/2 x h/2 (U first for I420 and V first for YV12).
struct Planes {
  const uint8_t* y;
  const uint8_t* first;
  const uint8_t* second;
};
Planes PlanesOf(const uint8_t* pic, int32_t w, int32_t h) {
  return {pic, pic + w * h, pic + w * h + (w / 2) * (h / 2)};
}

TEST_F(FrameOptions, PlanarTargetsKeepChromaRolesAndFieldPlanes) {
  // I420 into YV12 at another size: U stays U.
  const K_VID_PROPS s = Props(eZTCC_I420, 64, 32);
  ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
    std::memset(pic, 120, 64 * 32);
    std::memset(pic + 64 * 32, 70, 32 * 16);             // U
    std::memset(pic + 64 * 32 + 32 * 16, 190, 32 * 16);  // V
  });
  const K_VID_PROPS t = Props(eZTCC_YV12, 32, 16);
  ComPtr<IKFrameInternal> out;
  ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), source.Get(), nullptr, &t, 2, out.Put(), nullptr), S_OK);
  const Planes p = PlanesOf(FramePicture(out.Get()), 32, 16);
  EXPECT_NEAR(p.y[8 * 32 + 10], 120, 1);
  EXPECT_NEAR(p.first[4 * 16 + 5], 190, 1);  // V first in YV12
  EXPECT_NEAR(p.second[4 * 16 + 5], 70, 1);

  // Field-coded UYVY, first field first, into NV12 second field first: each
  // plane moves by one of its own rows, so no chroma reaches the luma rows.
  const K_VID_PROPS f = Props(eZTCC_UYVY, 64, 32, eKI_Field1First);
  ComPtr<IKFrameInternal> fields =
      MakeFrame(service.Get(), f, [&](uint8_t* pic) { PaintRows(f, pic, [](int r) { return r % 2 ? 180 : 60; }); });
  const K_VID_PROPS n = Props(eZTCC_NV12, 64, 32, eKI_Field2First);
  ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), fields.Get(), nullptr, &n, 2, out.Put(), nullptr), S_OK);
  const uint8_t* pic = FramePicture(out.Get());
  for (int32_t r = 1; r < 32; ++r) EXPECT_NEAR(pic[r * 64 + 20], r % 2 ? 60 : 180, 2) << r;
  for (int32_t r = 0; r < 16; ++r) EXPECT_NEAR(pic[64 * 32 + r * 64 + 20], 128, 2) << r;
}

}  // namespace
