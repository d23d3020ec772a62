// Device sharing through the live source's frame road: two processes (this
// test binary run twice) open the test-pattern device with "device_sharing"
// on and take 200 frames each through IZTSource.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/media/core_module_client.h"
#include "live/devices/test_pattern_frame.h"
#include "live/live_source.h"
#include "live/plugin_loader.h"
#include "live/server/server_names.h"
#include "live/source_interfaces.h"
#include "core_module_stand_in/frame.h"
#include "platform/sync/shared_names.h"
#include "platform/text/utf_convert.h"
#include "support/core_module_fixture.h"
#include "support/temp_registry.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSlowBuild = true;
#else
constexpr bool kSlowBuild = false;
#endif

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 200;

struct Stream {
  std::vector<uint32_t> counters;
  int32_t width = 0, height = 0;
  int noSignal = 0;
};

// Opens "ZT Pattern 1" with the property string and takes n frames.
HRESULT OpenAndTake(const char16_t* params, bool open, int n, Stream* stream, ComPtr<IZTDevice>* keep) {
  ComPtr<IZTDevice> device;
  HRESULT hr = CreateZTLive(nullptr, IID_IZTDevice, device.PutVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IZTSource> source;
  hr = device->QueryInterface(IID_IZTSource, source.PutVoid());
  if (FAILED(hr)) return hr;
  BSTR p = SysAllocString(params);
  hr = device->DeviceSet(eZTDT_Video, 0, p);
  SysFreeString(p);
  if (FAILED(hr)) return hr;
  if (open && FAILED(hr = device->DeviceOpen(nullptr, nullptr))) return hr;
  for (int i = 0; i < n; ++i) {
    ComPtr<IZTFrame> frame;
    hr = source->SourceFrameGet(30'000'000, frame.Put(), nullptr);
    if (FAILED(hr)) return hr;
    ZT_FRAME_INFO info{};
    frame->ZTAllGet(&info);
    ComPtr<IKFrameObject> object;
    frame->QueryInterface(IID_IKFrameObject, object.PutVoid());
    int32_t bytes = -1;
    if (object && object->DataGet(zt_core_module::FourCCFromText(u"NVSG"), nullptr, 0, &bytes) == S_OK) {
      ++stream->noSignal;
      continue;
    }
    stream->width = info.avProps.vidProps.nWidth;
    stream->height = info.avProps.vidProps.nHeight;
    stream->counters.push_back(ReadBlockCode(reinterpret_cast<const BYTE*>(static_cast<intptr_t>(info.lpVideo)),
                                             info.avProps.vidProps.nWidth, info.avProps.vidProps.nRowBytes));
  }
  if (keep) *keep = device;
  return S_OK;
}

// Every frame in order; under the sanitizers only the order (a slow reader
// loses the oldest frames of the device's queue, and no-signal frames fill in).
bool EveryFrame(const Stream& s) {
  if (s.counters.empty() || (!kSlowBuild && (s.noSignal != 0 || s.counters.size() != kFrames))) return false;
  for (size_t i = 1; i < s.counters.size(); ++i)
    if (kSlowBuild ? s.counters[i] <= s.counters[i - 1] : s.counters[i] != s.counters[i - 1] + 1) return false;
  return true;
}

int Servers() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    int ppid = 0;
    char state = 0;
    if (line.find("(KServer)") == std::string::npos || close == std::string::npos ||
        std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
      continue;
    if (ppid == ::getpid() && state != 'Z') ++n;
  }
  return n;
}

void UseModuleFolder() {
  ClearPluginCachesForTests();
  SetModuleFileNameForTests(Utf8ToUtf16(std::string(ZT_MODULE_DIR) + "/ZTMedia.so").c_str());
}

ZT_CHILD_BODY(SharingSourceClient) {
  CoreModuleRegistration core;
  if (!GetCoreFactory()) return false;
  UseModuleFolder();
  Stream s;
  // Already running: this property string is not passed, the first client's format shows.
  const HRESULT hr = OpenAndTake(u"format=HD1080-25p", false, kFrames, &s, nullptr);
  return SUCCEEDED(hr) && EveryFrame(s) && s.width == 720 && s.height == 486;
}

class SharingFramesThreaded : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!s_core) s_core = new CoreModuleRegistration();
    GetCoreFactory();
  }
  // The registration's store is a temporary folder: removed with it.
  static void TearDownTestSuite() {
    delete s_core;
    s_core = nullptr;
  }
  void SetUp() override {
    if (!GetCoreFactory()) GTEST_SKIP() << "the core module cannot be created";
    m_namespace = "sharing-frames-" + std::to_string(::getpid());
    ::setenv(kSharingNamespaceVariable, m_namespace.c_str(), 1);
    UseModuleFolder();
  }
  void TearDown() override {
    SetModuleFileNameForTests(nullptr);
    ClearPluginCachesForTests();
    ::unsetenv(kSharingNamespaceVariable);
  }
  static inline CoreModuleRegistration* s_core = nullptr;
  std::string m_namespace;
};

TEST_F(SharingFramesThreaded, TwoProcessesTakeEveryFrameThroughTheFrameRoad) {
  ComPtr<IZTDevice> first;
  Stream warmup;
  ASSERT_EQ(OpenAndTake(u"format=NTSC", true, 1, &warmup, &first), S_OK);
  EXPECT_EQ(Servers(), 1);
  const pid_t child = StartChild("SharingSourceClient", "");
  ASSERT_GT(child, 0);
  ComPtr<IZTSource> source;
  ASSERT_EQ(first->QueryInterface(IID_IZTSource, source.PutVoid()), S_OK);
  Stream s;
  for (int i = 0; i < kFrames; ++i) {
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(source->SourceFrameGet(30'000'000, frame.Put(), nullptr), S_OK);
    ZT_FRAME_INFO info{};
    frame->ZTAllGet(&info);
    ComPtr<IKFrameObject> object;
    frame->QueryInterface(IID_IKFrameObject, object.PutVoid());
    int32_t bytes = -1;
    if (object && object->DataGet(zt_core_module::FourCCFromText(u"NVSG"), nullptr, 0, &bytes) == S_OK) {
      ++s.noSignal;
      continue;
    }
    s.height = info.avProps.vidProps.nHeight;
    s.counters.push_back(ReadBlockCode(reinterpret_cast<const BYTE*>(static_cast<intptr_t>(info.lpVideo)),
                                       info.avProps.vidProps.nWidth, info.avProps.vidProps.nRowBytes));
  }
  EXPECT_TRUE(EveryFrame(s)) << s.counters.size() << " frames, " << s.noSignal << " without signal";
  EXPECT_EQ(s.height, 486);
  EXPECT_TRUE(WaitChild(child));
  EXPECT_EQ(Servers(), 1);
  source.Reset();
  first.Reset();
  const auto until = Clock::now() + std::chrono::milliseconds(kServerGraceMs + 30000);
  while (Servers() > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(Servers(), 0);
}

}  // namespace
