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
