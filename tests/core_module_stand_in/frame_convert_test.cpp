// ZTConvert's synchronous form: a picture frame into a standard format.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "frame_test_support.h"

namespace {

struct FrameConvert : FrameTestBase {};

TEST_F(FrameConvert, PictureFrameIntoInterlacedHd) {
  LiveCountsCheck counts(service.Get());
  // A 640 x 480 RGB24 picture, bottom-up, solid red; the picture's aspect is its size.
  const K_VID_PROPS v = VideoOf(eZTCC_RGB24, 640, 480);
  std::vector<uint8_t> pixels(static_cast<size_t>(v.nRowBytes) * 480);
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
      const uint8_t* pair = out + r * 3840 + (x / 2) * 4;
      if (std::abs(pair[1] - 82) > 2 || std::abs(pair[0] - 90) > 2 || std::abs(pair[2] - 240) > 2) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(FrameConvert, RefusalsWriteNothing) {
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 64, 16));
  ASSERT_TRUE(frame);
  K_AV_PROPS target{};
  target.vidProps = VideoOf(eZTCC_RGB32, 32, 8);
  EXPECT_EQ(frame->ZTConvert(&target, nullptr, 0, nullptr, nullptr), E_POINTER);
  ComPtr<IZTFrame> out;
  EXPECT_EQ(frame->ZTConvert(nullptr, out.Put(), 0, nullptr, nullptr), E_POINTER);
  BstrText async(u"_async_call_");
  // The asynchronous form takes its source in the out pointer.
  EXPECT_EQ(frame->ZTConvert(&target, out.Put(), 0, async, nullptr), E_POINTER);
  target.vidProps.nWidth = 0;
  EXPECT_EQ(frame->ZTConvert(&target, out.Put(), 0, nullptr, nullptr), E_INVALIDARG);
  EXPECT_FALSE(out);
}

// A converter that records the given-frame calls it is called back with.
class RecordingConverter final : public IZTConverter {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IZTConverter) return E_NOINTERFACE;
    *ppv = static_cast<IZTConverter*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT ConverterFrameConvert(BSTR line, IZTFrame* in, K_AV_PROPS* props, IZTFrame** out, int32_t* rest,
                                BSTR list) override {
    ++calls;
    seenLine = line ? std::u16string(line) : u"(null)";
    seenIn = in;
    seenProps = props;
    seenOut = out ? *out : nullptr;
    seenWord = rest ? *rest : -1;
    seenList = list;
    seenListText = list ? std::u16string(list) : u"(null)";
    return result;
  }
  HRESULT ConverterReset(BSTR) override { return S_OK; }
  int calls = 0;
  std::u16string seenLine;
  IZTFrame* seenIn = nullptr;
  K_AV_PROPS* seenProps = reinterpret_cast<K_AV_PROPS*>(1);
  IZTFrame* seenOut = nullptr;
  int32_t seenWord = 0;
  BSTR seenList = reinterpret_cast<BSTR>(1);
  std::u16string seenListText;
  HRESULT result = S_OK;
};

TEST_F(FrameConvert, AsynchronousFormCallsBackTheNamedConverter) {
  ComPtr<IZTFrame> source = Make(VideoOf(eZTCC_UYVY, 64, 16));
  ComPtr<IZTFrame> target = Make(VideoOf(eZTCC_UYVY, 32, 8));
  ASSERT_TRUE(source && target);
  BstrText async(u"_ASYNC_CALL_");
  BstrText line(u"line 1");
  IZTFrame* in = source.Get();
  // No converter named on this thread.
  EXPECT_EQ(target->ZTConvert(nullptr, &in, 0x00020004, async, line), E_UNEXPECTED);
  ComPtr<IKCoreAsyncCallers> callers;
  ASSERT_EQ(service->QueryInterface(IID_IKCoreAsyncCallers, callers.PutVoid()), S_OK);
  RecordingConverter rec;
  IUnknown* previous = reinterpret_cast<IUnknown*>(1);
  ASSERT_EQ(callers->AsyncCallerSwap(&rec, &previous), S_OK);
  EXPECT_EQ(previous, nullptr);
  rec.result = static_cast<HRESULT>(0x80070428);
  // The call returns at once; the converter's result is the wait's.
  EXPECT_EQ(target->ZTConvert(nullptr, &in, 0x00020004, async, line), S_OK);
  EXPECT_EQ(target->ZTWaitAsync(), rec.result);
  EXPECT_EQ(rec.calls, 1);
  EXPECT_EQ(rec.seenLine, u"line 1");
  EXPECT_EQ(rec.seenIn, source.Get());
  EXPECT_EQ(rec.seenProps, nullptr);
  EXPECT_EQ(rec.seenOut, target.Get());
  EXPECT_EQ(rec.seenWord, 0x00020004);
  // The call back names itself with the marker of the asynchronous calls.
  EXPECT_EQ(rec.seenListText, u"_async_call_");
  EXPECT_EQ(in, source.Get());  // the source is never written over
  // Another thread has no converter of its own.
  HRESULT other = S_OK;
  std::thread([&] { other = target->ZTConvert(nullptr, &in, 4, async, line); }).join();
  EXPECT_EQ(other, E_UNEXPECTED);
  EXPECT_EQ(rec.calls, 1);
  ASSERT_EQ(callers->AsyncCallerSwap(nullptr, &previous), S_OK);
  EXPECT_EQ(previous, static_cast<IUnknown*>(&rec));
  EXPECT_EQ(target->ZTConvert(nullptr, &in, 4, async, line), E_UNEXPECTED);
}

}  // namespace
