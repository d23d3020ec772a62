// The whole road a long-running host builds: the live source on the shared
// test-pattern device (HD1080-25p) converted to 720p RGB32 at 25 fps, put
// into a preview shown in an X window of Xvfb with rate control on, while
// two more processes read the same device through the sharing server.
//
// What is checked does not hang on how fast the machine is: the pacing
// clock is the real one, but every hold it asks for is recorded and none
// may exceed one frame interval (the loop this guards against held each put
// for most of a second, and the host lost nine frames in ten); the frames
// the host got come in the device's order, counted against the device's own
// frame numbers (their timecodes) and recorded beside the test's result.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "live/live_source.h"
#include "live/plugin_loader.h"
#include "live/server/server_names.h"
#include "core_module_stand_in/frame.h"
#include "platform/process/module_file_name.h"
#include "platform/sync/shared_names.h"
#include "platform/text/utf_convert.h"
#include "platform/window/xvfb_server.h"
#include "support/temp_registry.h"
#include "tests/preview/ztpreview_support.h"

// Xlib's macros come after every other header.
#include <X11/Xlib.h>

namespace {

using namespace preview_test;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSlowBuild = true;
#else
constexpr bool kSlowBuild = false;
#endif

constexpr int64_t kInterval = 400'000;
// How long the host reads: ZT_ROAD_TEST_SECONDS sets it for a long run by
// hand (the reader processes inherit it); CI keeps the short default.
int RoadSeconds() {
  const char* text = std::getenv("ZT_ROAD_TEST_SECONDS");
  const int seconds = text ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : (kSlowBuild ? 5 : 10);
}
const int kSeconds = RoadSeconds();

void UseModuleFolder() {
  ClearPluginCachesForTests();
  SetModuleFileNameForTests(Utf8ToUtf16(std::string(ZT_MODULE_DIR) + "/ZTMedia.so").c_str());
}

HRESULT OpenShared(ComPtr<IZTDevice>* device, ComPtr<IZTSource>* source) {
  HRESULT hr = CreateZTLive(nullptr, IID_IZTDevice, device->PutVoid());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = (*device)->QueryInterface(IID_IZTSource, source->PutVoid()))) return hr;
  ComPtr<IZTProps> props;
  if (FAILED(hr = (*device)->QueryInterface(IID_IZTProps, props.PutVoid()))) return hr;
  BSTR name = SysAllocString(u"device_sharing"), value = SysAllocString(u"true");
  hr = props->PropsSet(name, value);
  SysFreeString(name);
  SysFreeString(value);
  if (FAILED(hr)) return hr;
  BSTR params = SysAllocString(u"format=HD1080-25p");
  hr = (*device)->DeviceSet(eZTDT_Video, 0, params);
  SysFreeString(params);
  if (FAILED(hr)) return hr;
  return (*device)->DeviceOpen(nullptr, nullptr);
}

// A reader beside the host: its own live source on the shared device.
ZT_CHILD_BODY(SharingReaderBesideThePreview) {
  CoreModuleRegistration core;
  if (!GetCoreFactory()) return false;
  UseModuleFolder();
  ComPtr<IZTDevice> device;
  ComPtr<IZTSource> source;
  if (FAILED(OpenShared(&device, &source))) return false;
  int got = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds + 2);
  while (std::chrono::steady_clock::now() < until) {
    ComPtr<IZTFrame> frame;
    if (SUCCEEDED(source->SourceFrameGet(20'000'000, frame.Put(), nullptr))) ++got;
  }
  return got > 0;
}

// The real counter and a real hold, with every hold asked for kept.
class RecordingClock : public RateTimeSource {
 public:
  int64_t Counter() override {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
  }
  DWORD Hold(int64_t units, const HANDLE*) override {
    {
      std::lock_guard<std::mutex> g(m_m);
      m_holds.push_back(units);
    }
    const int64_t capped = std::min<int64_t>(units, 10'000'000);
    std::this_thread::sleep_for(std::chrono::microseconds(capped / 10));
    return capped < units ? WAIT_TIMEOUT : 0;
  }
  std::vector<int64_t> Holds() {
    std::lock_guard<std::mutex> g(m_m);
    return m_holds;
  }

 private:
  std::mutex m_m;
  std::vector<int64_t> m_holds;
};

int64_t FrameNumber(const K_TIMECODE& tc) {
  return ((int64_t(tc.nHours) * 60 + tc.nMinutes) * 60 + tc.nSeconds) * 25 + tc.nFrames;
}

class PreviewLiveRoadOnX11 : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    m_namespace = "preview-road-" + std::to_string(::getpid());
    ::setenv(kSharingNamespaceVariable, m_namespace.c_str(), 1);
    UseModuleFolder();
  }
  void TearDown() override {
    m_preview = nullptr;
    EXPECT_TRUE(ResetWindowBackend("null", nullptr));
    m_server.reset();
    SetModuleFileNameForTests(nullptr);
    ClearPluginCachesForTests();
    ::unsetenv(kSharingNamespaceVariable);
    PreviewFixture::TearDown();
  }
  std::string m_namespace;
  std::unique_ptr<window_test::XvfbServer> m_server;
  ComPtr<IKPreview> m_preview;
};

TEST_F(PreviewLiveRoadOnX11, RateControlKeepsTheDevicesPaceBesideTwoSharingReaders) {
  m_server = std::make_unique<window_test::XvfbServer>(std::vector<std::string>{"1280x720x24"});
  if (!m_server->Started()) GTEST_SKIP() << m_server->Reason();
  ASSERT_TRUE(ResetWindowBackend("x11", m_server->Display().c_str()));
  Display* dpy = XOpenDisplay(m_server->Display().c_str());
  ASSERT_NE(dpy, nullptr);
  const Window host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 640, 360, 0, 0, 0);
  XMapWindow(dpy, host);
  XSync(dpy, False);

  ComPtr<IZTDevice> device;
  ComPtr<IZTSource> source;
  ASSERT_EQ(OpenShared(&device, &source), S_OK);
  const pid_t readers[2] = {StartChild("SharingReaderBesideThePreview", ""),
                            StartChild("SharingReaderBesideThePreview", "")};
  ASSERT_GT(readers[0], 0);
  ASSERT_GT(readers[1], 0);

  RecordingClock clock;
  CCoZTPreview* object = nullptr;
  m_preview = Create(&object);
  object->PacingClock().SetTimeSource(&clock);
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(m_preview.Get());
  EXPECT_EQ(Get(PropsOf(m_preview.Get()).Get(), u"rate_control"), u"true");  // its default
  ASSERT_EQ(m_preview->PreviewWindowSet(nullptr, static_cast<int64_t>(host)), S_OK);

  K_AV_PROPS wanted{};
  wanted.vidProps.fccType = eZTCC_RGB32;
  wanted.vidProps.nWidth = 1280;
  wanted.vidProps.nHeight = 720;
  wanted.vidProps.dblRate = 25.0;
  // The host pauses once for two seconds (as it would while a device
  // opens elsewhere): the frames it missed leave a gap in the times.
  std::vector<int64_t> numbers;
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::seconds(kSeconds);
  bool paused = false;
  size_t afterPause = 0;
  // At least a few frames after the pause, however slow the build converts.
  while (std::chrono::steady_clock::now() < until || !paused || numbers.size() < afterPause + 5) {
    if (!paused && std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) {
      paused = true;
      std::this_thread::sleep_for(std::chrono::seconds(2));
      afterPause = numbers.size();
    }
    ComPtr<IZTFrame> frame;
    const HRESULT hr = source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), nullptr);
    ASSERT_EQ(hr, S_OK);
    K_TIME t{};
    frame->ZTTimeGet(&t);
    ComPtr<IKFrameObject> object2;
    frame->QueryInterface(IID_IKFrameObject, object2.PutVoid());
    int32_t bytes = -1;
    const bool noSignal =
        object2 && object2->DataGet(zt_core_module::FourCCFromText(u"NVSG"), nullptr, 0, &bytes) == S_OK;
    if (!noSignal) numbers.push_back(FrameNumber(t.tcFrame));
    ASSERT_TRUE(SUCCEEDED(receiver->ReceiverFramePut(frame.Get(), 0, nullptr)));
  }
  for (pid_t r : readers) EXPECT_TRUE(WaitChild(r));

  // No hold beyond one frame interval (and the drift the pacing allows).
  const std::vector<int64_t> holds = clock.Holds();
  for (size_t i = 0; i < holds.size(); ++i) EXPECT_LE(holds[i], kInterval + 100'000) << "hold " << i;
  // Against the device's own count: the frames it made while the host
  // read, and how many of them reached the preview.
  // After the pause (from its second frame on: the first follows the gap).
  ASSERT_GE(numbers.size(), afterPause + 5);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  const int64_t made = numbers.back() - numbers[afterPause + 1] + 1;
  const size_t got = numbers.size() - afterPause - 1;
  // How many reach the host depends on how fast it converts on this
  // machine; what the preview may cost is bounded by the holds above, so
  // the share is kept as a record only.
  EXPECT_GT(got, 0u);
  RecordProperty("frames", int(got));
  RecordProperty("device_frames", int(made));

  receiver = nullptr;
  m_preview = nullptr;
  source.Reset();
  device.Reset();
  XDestroyWindow(dpy, host);
  XCloseDisplay(dpy);
}

}  // namespace
