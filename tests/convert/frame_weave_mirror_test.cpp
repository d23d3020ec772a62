#include <gtest/gtest.h>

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
