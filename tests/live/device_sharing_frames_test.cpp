// Device sharing through the live source's frame road: two processes (this
// test binary run twice) open the test-pattern device with "device_sharing"
// on and take 200 frames each through IZTSource. The device in the server
// runs on the test's clock: the first process moves it a frame (a
// DeviceOpen's property string reaches the device there) once both have
// taken the frame before, and tells the second when to read, so no read
// waits on the clock and no reader falls behind, however loaded the machine.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
#include "support/piped_child.h"
#include "support/process_table.h"
#include "support/temp_registry.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 200;

struct Stream {
  std::vector<uint32_t> counters;
  int32_t width = 0, height = 0;
  int noSignal = 0;
};

// One frame through the live source's road into the stream.
HRESULT Take(IZTSource* source, Stream* stream) {
  ComPtr<IZTFrame> frame;
  const HRESULT hr = source->SourceFrameGet(30'000'000, frame.Put(), nullptr);
  if (FAILED(hr)) return hr;
  ZT_FRAME_INFO info{};
  frame->ZTAllGet(&info);
  ComPtr<IKFrameObject> object;
  frame->QueryInterface(IID_IKFrameObject, object.PutVoid());
  int32_t bytes = -1;
  if (object && object->DataGet(zt_core_module::FourCCFromText(u"NVSG"), nullptr, 0, &bytes) == S_OK) {
    ++stream->noSignal;
    return S_OK;
  }
  stream->width = info.avProps.vidProps.nWidth;
  stream->height = info.avProps.vidProps.nHeight;
  stream->counters.push_back(ReadBlockCode(reinterpret_cast<const BYTE*>(static_cast<intptr_t>(info.lpVideo)),
                                           info.avProps.vidProps.nWidth, info.avProps.vidProps.nRowBytes));
  return S_OK;
}

// Opens "ZT Pattern 1" with the property string (opening the device too when asked).
HRESULT OpenPattern(const char16_t* params, bool open, ComPtr<IZTDevice>* device, ComPtr<IZTSource>* source) {
  HRESULT hr = CreateZTLive(nullptr, IID_IZTDevice, device->PutVoid());
  if (FAILED(hr)) return hr;
  hr = (*device)->QueryInterface(IID_IZTSource, source->PutVoid());
  if (FAILED(hr)) return hr;
  BSTR p = SysAllocString(params);
  hr = (*device)->DeviceSet(eZTDT_Video, 0, p);
  SysFreeString(p);
  if (FAILED(hr)) return hr;
  return open ? (*device)->DeviceOpen(nullptr, nullptr) : S_OK;
}

// Every frame in order, none without signal.
bool EveryFrame(const Stream& s) {
  if (s.noSignal != 0 || s.counters.size() != kFrames) return false;
  for (size_t i = 1; i < s.counters.size(); ++i)
    if (s.counters[i] != s.counters[i - 1] + 1) return false;
  return true;
}

// The running servers of this test's sharing namespace (a server is never
// a child of the host that started it).
int Servers() { return static_cast<int>(NamespaceProcesses("KServer").size()); }

void UseModuleFolder() {
  ClearPluginCachesForTests();
  SetModuleFileNameForTests(Utf8ToUtf16(std::string(ZT_MODULE_DIR) + "/ZTMedia.so").c_str());
}

// The second process: says "ready" once its reader is added, then takes a
// frame for each line on its input and answers "frame <block code>".
ZT_CHILD_BODY(SharingSourceClient) {
  CoreModuleRegistration core;
  if (!GetCoreFactory()) return false;
  UseModuleFolder();
  ComPtr<IZTDevice> device;
  ComPtr<IZTSource> source;
  // Already running: this property string is not passed, the first client's format shows.
  if (FAILED(OpenPattern(u"format=HD1080-25p", false, &device, &source))) return false;
  std::printf("ready\n");
  std::fflush(stdout);
  Stream s;
  char line[64];
  for (int i = 0; i < kFrames && std::fgets(line, sizeof line, stdin); ++i) {
    if (FAILED(Take(source.Get(), &s))) return false;
    std::printf("frame %u\n", s.counters.empty() ? 0u : s.counters.back());
    std::fflush(stdout);
  }
  return EveryFrame(s) && s.width == 720 && s.height == 486;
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
  ComPtr<IZTSource> source;
  ASSERT_EQ(OpenPattern(u"format=NTSC clock=manual", true, &first, &source), S_OK);
  Stream s, theirs;
  ASSERT_EQ(Take(source.Get(), &s), S_OK);
  EXPECT_EQ(Servers(), 1);
  PipedChild child = StartPipedChild("SharingSourceClient", "", false);
  ASSERT_GT(child.pid, 0);
  // A test that failed half-way leaves no child behind.
  struct Reap {
    PipedChild& c;
    ~Reap() {
      c.CloseInput();
      c.CloseOutput();
      if (c.pid > 0) {
        ::kill(c.pid, SIGKILL);
        ::waitpid(c.pid, nullptr, 0);
      }
    }
  } reap{child};
  std::string line;
  while (line != "ready") ASSERT_TRUE(child.ReadLine(&line));
  // The child's reader starts at the newest frame, the one this process
  // took first: the child takes it too, then both take each frame the
  // clock brings, the clock moving only once both have the one before.
  const std::unique_ptr<OLECHAR, void (*)(BSTR)> step(SysAllocString(u"advance_usec=33367"), SysFreeString);
  while (theirs.counters.size() < kFrames) {
    if (!theirs.counters.empty()) {
      ASSERT_EQ(first->DeviceOpen(nullptr, step.get()), S_OK);  // an NTSC frame's time, rounded up
      ASSERT_EQ(Take(source.Get(), &s), S_OK);
    }
    ASSERT_TRUE(child.WriteLine("next"));
    ASSERT_TRUE(child.ReadLine(&line));
    ASSERT_EQ(line.rfind("frame ", 0), 0u) << line;
    theirs.counters.push_back(static_cast<uint32_t>(std::stoul(line.substr(6))));
  }
  EXPECT_TRUE(EveryFrame(s)) << s.counters.size() << " frames, " << s.noSignal << " without signal";
  EXPECT_EQ(s.height, 486);
  EXPECT_EQ(theirs.counters, s.counters);
  child.CloseInput();
  EXPECT_TRUE(child.ReadsToEnd(60000));
  EXPECT_TRUE(WaitChild(child.pid));
  child.pid = -1;
  EXPECT_EQ(Servers(), 1);
  source.Reset();
  first.Reset();
  const auto until = Clock::now() + std::chrono::milliseconds(kServerGraceMs + 30000);
  while (Servers() > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(Servers(), 0);
}

}  // namespace
