// v210 from the live source's converting getter, against libavcodec's v210
// encoder and decoder: the test-pattern device's UYVY frame at its own size
// (720, 1280 and 1920 wide) and scaled to every width from 2 to 64 and to
// 3840, the v210 frame compared with the UYVY frame the same request gives
// for the same source frame, tight and padded rows, in every tier.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "core_module_stand_in/frame.h"
#include "live/live_source.h"
#include "live/plugin_loader.h"
#include "platform/process/module_file_name.h"
#include "platform/text/utf_convert.h"
#include "primitives/dispatch/processor_tier.h"
#include "support/core_module_fixture.h"
#include "support/temp_registry.h"
#include "support/v210_checks.h"
#include "support/tier_hold.h"

namespace {

using namespace v210_checks;

struct Text {
  BSTR s = nullptr;
  explicit Text(const char16_t* t) : s(t ? SysAllocString(t) : nullptr) {}
  ~Text() { SysFreeString(s); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return s; }
};

class LiveV210Reference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!s_core) s_core = new CoreModuleRegistration();
    GetCoreFactory();
  }
  static void TearDownTestSuite() {
    delete s_core;
    s_core = nullptr;
  }
  void SetUp() override {
    if (!GetCoreFactory()) GTEST_SKIP() << "the core module cannot be created";
    ClearPluginCachesForTests();
    SetModuleFileNameForTests(Utf8ToUtf16(std::string(ZT_MODULE_DIR) + "/ZTMedia.so").c_str());
    ASSERT_EQ(CreateZTLive(nullptr, IID_IZTDevice, device.PutVoid()), S_OK);
    ASSERT_EQ(device->QueryInterface(IID_IZTSource, source.PutVoid()), S_OK);
    ComPtr<IZTProps> props;
    ASSERT_EQ(device->QueryInterface(IID_IZTProps, props.PutVoid()), S_OK);
    Text n(u"device_sharing"), v(u"false");
    ASSERT_EQ(props->PropsSet(n, v), S_OK);
  }
  void TearDown() override {
    source.Reset();
    device.Reset();
    SetModuleFileNameForTests(nullptr);
    ClearPluginCachesForTests();
  }
  // The test-pattern device on a clock the test drives (it never advances
  // here, so every request converts the same frame).
  void Open(const char16_t* format) {
    Text params((std::u16string(u"format=") + format + u" clock=manual").c_str());
    ASSERT_EQ(device->DeviceSet(eZTDT_Video, 0, params), S_OK);
    ASSERT_EQ(device->DeviceOpen(nullptr, nullptr), S_OK);
  }
  // The converted frame of that format, size and row step (0: its own).
  ComPtr<IZTFrame> Fetch(eZTCC fcc, int32_t width, int32_t height, int32_t step, const K_VID_PROPS& in) {
    K_AV_PROPS wanted{};
    wanted.vidProps.fccType = fcc;
    wanted.vidProps.nWidth = width;
    wanted.vidProps.nHeight = height;
    wanted.vidProps.nRowBytes = step;
    wanted.vidProps.eInterlace = eKI_Progressive;
    wanted.vidProps.dblRate = in.dblRate;
    wanted.vidProps.eScaleType = eKST_IgnoreAR;  // the whole picture, stretched
    Text hints(u"repeat_last=true");
    ComPtr<IZTFrame> frame;
    EXPECT_EQ(source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), hints), S_OK);
    return frame;
  }

  static inline CoreModuleRegistration* s_core = nullptr;
  TempRegistry registry;
  ComPtr<IZTDevice> device;
  ComPtr<IZTSource> source;
};

ZT_FRAME_INFO Info(IZTFrame* frame) {
  ZT_FRAME_INFO info{};
  if (frame) frame->ZTAllGet(&info);
  return info;
}

const uint8_t* Bytes(const ZT_FRAME_INFO& info) {
  return reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(info.lpVideo));
}

TEST_F(LiveV210Reference, EveryWidthEveryTierThroughTheConvertingGetter) {
  struct Input {
    const char16_t* format;
    std::vector<int32_t> widths;
    int32_t height;  // 0: the input's own
  };
  std::vector<int32_t> narrow;
  // A single pixel is no 4:2:2 request: the getter gives the input's own format.
  for (int32_t w = 2; w <= 64; ++w) narrow.push_back(w);
  const Input inputs[] = {{u"PAL", {720}, 0},
                          {u"HD720-50p", {1280}, 0},
                          {u"HD1080-25p", {1920}, 0},
                          {u"HD720-50p", narrow, 5},
                          {u"HD720-50p", {3840}, 4}};
  for (const Input& input : inputs) {
    SCOPED_TRACE(Utf16ToUtf8(input.format));
    device->DeviceClose();  // the previous input's, if any
    Open(input.format);
    ComPtr<IZTFrame> first;
    {
      Text hints(u"repeat_last=true");
      ASSERT_EQ(source->SourceFrameGet(20'000'000, first.Put(), hints), S_OK);
    }
    const K_VID_PROPS in = Info(first.Get()).avProps.vidProps;
    ASSERT_EQ(in.fccType, eZTCC_UYVY);
    const int32_t height = input.height ? input.height : std::abs(in.nHeight);
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      TierHold hold(tier);
      for (const int32_t width : input.widths) {
        // The UYVY picture of the same request is the v210 one's source.
        ComPtr<IZTFrame> uyvy = Fetch(eZTCC_UYVY, width, height, 0, in);
        ASSERT_TRUE(uyvy);
        const ZT_FRAME_INFO u = Info(uyvy.Get());
        // The getter completes a 4:2:2 request to an even width; the v210
        // frame has the UYVY one's.
        const int32_t made = u.avProps.vidProps.nWidth;
        EXPECT_EQ(made, width & ~1);
        for (const int32_t extra : {0, 52}) {
          SCOPED_TRACE("width " + std::to_string(width) + " extra " + std::to_string(extra) + " tier " +
                       std::to_string(tier));
          const int32_t step = extra ? RowBytesOfFourCC(eZTCC_v210, made) + extra : 0;
          ComPtr<IZTFrame> v210 = Fetch(eZTCC_v210, width, height, step, in);
          ASSERT_TRUE(v210);
          const ZT_FRAME_INFO v = Info(v210.Get());
          ASSERT_EQ(v.avProps.vidProps.fccType, eZTCC_v210);
          ASSERT_EQ(v.avProps.vidProps.nWidth, made);
          ASSERT_EQ(std::abs(v.avProps.vidProps.nHeight), height);
          if (extra) {
            ASSERT_EQ(v.avProps.vidProps.nRowBytes, step);
          }
          EXPECT_TRUE(PackedMatches(eZTCC_UYVY, Bytes(u), u.avProps.vidProps.nRowBytes, Bytes(v),
                                    v.avProps.vidProps.nRowBytes, made, height));
          EXPECT_TRUE(LastGroupRepeats(Bytes(v), v.avProps.vidProps.nRowBytes, made, height));
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace
