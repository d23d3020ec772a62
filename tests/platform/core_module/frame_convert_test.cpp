// ZTConvert's synchronous form: a picture frame into a standard format.
#include <gtest/gtest.h>

#include "frame_test_support.h"

namespace {

struct FrameConvert : FrameTestBase {};

TEST_F(FrameConvert, PictureFrameIntoInterlacedHd) {
  // Declared before the frames, so it is destroyed after their ComPtrs have released them.
  LiveCountsCheck counts(service.Get());
  // A 640 x 480 RGB24 picture, bottom-up, solid red; the picture's aspect is its size.
  const K_VID_PROPS v = VideoOf(eZTCC_RGB24, 640, 480);
  std::vector<uint8_t> pixels(static_cast<size_t>(v.nRowBytes) * 480);
  // Bytes run blue, green, red, so only the third of each pixel is set. The loop takes the buffer
  // as one run of pixels, which relies on 640 * 3 = 1920 bytes a row needing no padding.
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    pixels[i] = 0;
    pixels[i + 1] = 0;
    pixels[i + 2] = 255;
  }
  ComPtr<IZTFrame> picture = Make(v, nullptr, K_AUD_PROPS{}, 0, nullptr, pixels.data());
  ASSERT_TRUE(picture);
  K_AV_PROPS target{};
  target.vidProps = VideoPropsFromFormat(eKVF_HD1080_50i, eZTCC_UYVY);
  ComPtr<IZTFrame> converted;
  ASSERT_EQ(picture->ZTConvert(&target, converted.Put(), 0, nullptr, nullptr), S_OK);
  ASSERT_TRUE(converted);
  const K_AV_PROPS p = PropsOf(converted.Get());
  EXPECT_EQ(p.vidProps.fccType, eZTCC_UYVY);
  EXPECT_EQ(p.vidProps.nWidth, 1920);
  EXPECT_EQ(p.vidProps.nHeight, 1080);
  const uint8_t* out = VideoOfFrame(converted.Get());
  // BT.601 red: Y 82, Cb 90, Cr 240; the 4:3 picture is cropped to fill 16:9.
  int wrong = 0;
  for (int32_t r = 2; r < 1078; r += 5)
    for (int32_t x = 4; x < 1916; x += 8) {
      // UYVY packs two pixels into four bytes, so a row is 1920 * 2 = 3840 bytes. For x = 4 the
      // pair starts at byte 8 and holds Cb, Y, Cr, Y; x stays even so that it lands on a pair.
      const uint8_t* pair = out + r * 3840 + (x / 2) * 4;
      if (std::abs(pair[1] - 82) > 2 || std::abs(pair[0] - 90) > 2 || std::abs(pair[2] - 240) > 2) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(FrameConvert, RefusalsWriteNothing) {
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 64, 16));
  ASSERT_TRUE(frame);
  K_AV_PROPS target{};
  // This target is usable as it stands, so the first three refusals come from the null pointers
  // and the async text, not from the format.
  target.vidProps = VideoOf(eZTCC_RGB32, 32, 8);
  EXPECT_EQ(frame->ZTConvert(&target, nullptr, 0, nullptr, nullptr), E_POINTER);
  ComPtr<IZTFrame> out;
  EXPECT_EQ(frame->ZTConvert(nullptr, out.Put(), 0, nullptr, nullptr), E_POINTER);
  BstrText async(u"_async_call_");
  EXPECT_EQ(frame->ZTConvert(&target, out.Put(), 0, async, nullptr), E_NOTIMPL);
  target.vidProps.nWidth = 0;
  EXPECT_EQ(frame->ZTConvert(&target, out.Put(), 0, nullptr, nullptr), E_INVALIDARG);
  // One out pointer serves the three refusals that are given one, so a frame written by any of
  // them would show here.
  EXPECT_FALSE(out);
}

}  // namespace
