// Device sharing end to end: live sources in this process and in child
// processes (this test binary again) open the test-pattern device through
// one KServer process and read its frames through the proxy; the server
// ends with its clients. Tests that count frames run the device on a clock
// they move (a client's DeviceOpen carries the step to the server's device)
// and tell their other readers when a frame is there. The failure group
// puts stand-in servers in a module folder of its own.
#include "live/device_sharing.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <fstream>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "core/media/core_module_interfaces.h"
#include "live/devices/test_pattern_frame.h"
#include "live/live_source.h"
#include "live/plugin_loader.h"
#include "live/props_interfaces.h"
#include "live/server/device_proxy.h"
#include "live/server/device_server.h"
#include "live/server/server_names.h"
#include "live/server/sharing_protocol.h"
#include "platform/com/running_object_table.h"
#include "platform/sync/named_event.h"
#include "platform/sync/shared_names.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/event.h"
#include "support/frame_ring_memory.h"
#include "support/piped_child.h"
#include "support/process_table.h"
#include "support/scratch_dir.h"
#include "support/temp_registry.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr CLSID kPatterns = {0x604BE365, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}};
constexpr int64_t kFrameWait = 30'000'000;  // 3 s in 100-ns units: generous under the sanitizers
constexpr int kFrames = 200;

void UseModuleFolder(const std::string& folder) {
  ClearPluginCachesForTests();
  SetModuleFileNameForTests(Utf8ToUtf16(folder + "/ZTMedia.so").c_str());
}

// 75% colour bars of BT.601 (studio range), white to black, as Y, U, V.
constexpr BYTE kBars75[8][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};

// The test pattern below its block-code rows: the bars sampled mid-bar on
// every row, and the white of the marker that moves 8 pixels a frame.
bool BarsRight(const BYTE* p, int32_t width, int32_t height, int32_t rowBytes, uint32_t counter) {
  if (!p || width < 16) return false;
  const int32_t marker = static_cast<int32_t>((counter * 8u) % static_cast<uint32_t>(width)) & ~1;
  for (int32_t y = kBlockSize; y < height; ++y) {
    const BYTE* row = p + static_cast<ptrdiff_t>(y) * rowBytes;
    for (int b = 0; b < 8; ++b) {
      const int32_t x = ((2 * b + 1) * width / 16) & ~1;
      const BYTE* px = row + static_cast<ptrdiff_t>(x) * 2;
      if (px[0] != kBars75[b][1] || px[2] != kBars75[b][2]) return false;
      if ((x < marker || x >= marker + 8) && (px[1] != kBars75[b][0] || px[3] != kBars75[b][0])) return false;
    }
    const BYTE* white = row + static_cast<ptrdiff_t>(marker) * 2;
    if (white[1] != 235 || white[3] != 235) return false;
  }
  return true;
}

// Live sources opened on one device, through the live source's IZTDevice.
struct Client {
  ComPtr<IZTDevice> live;
  ComPtr<IKLiveDevice> device;
  int64_t reader = 0;
  // Of the frames pulled: how many read a slot of the server's ring, and
  // how many had bars that were not right.
  int inRing = 0;
  int wrongBars = 0;

  HRESULT Open(const char16_t* deviceName, const char16_t* params, bool sharing = true) {
    HRESULT hr = CreateZTLive(nullptr, IID_IZTDevice, live.PutVoid());
    if (FAILED(hr)) return hr;
    if (!sharing) {
      ComPtr<IZTProps> props;
      live->QueryInterface(IID_IZTProps, props.PutVoid());
      BSTR n = SysAllocString(u"device_sharing"), v = SysAllocString(u"false");
      hr = props->PropsSet(n, v);
      SysFreeString(n);
      SysFreeString(v);
      if (FAILED(hr)) return hr;
    }
    auto* source = static_cast<CCoZTLive*>(live.Get());
    int32_t index = -1;
    for (size_t i = 0; i < source->DeviceCount(); ++i)
      if (source->DeviceNameAt(i) == deviceName) index = static_cast<int32_t>(i);
    if (index < 0) return E_INVALIDARG;
    BSTR p = params ? SysAllocString(params) : nullptr;
    hr = live->DeviceSet(eZTDT_Video, index, p);
    SysFreeString(p);
    if (FAILED(hr)) return hr;
    hr = source->QueryDeviceInterface(IID_IKLiveDevice, device.PutVoid());
    if (FAILED(hr)) return hr;
    return device->ReaderAdd(&reader);
  }
  HRESULT Start() { return live->DeviceOpen(nullptr, nullptr); }
  // One NTSC frame's time (33 366.7 us, rounded up) on the server device's
  // manual clock: a DeviceOpen's property string reaches the device there.
  HRESULT Advance() {
    BSTR p = SysAllocString(u"advance_usec=33367");
    const HRESULT hr = live->DeviceOpen(nullptr, p);
    SysFreeString(p);
    return hr;
  }
  // The next n frames of a reader the clock waits for alone: one frame's
  // time before each read, so each finds its frame there.
  HRESULT PullStepping(int n, std::vector<uint32_t>* counters) {
    for (int i = 0; i < n; ++i) {
      HRESULT hr = Advance();
      if (SUCCEEDED(hr)) hr = Pull(1, counters);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  // The block-code counters of n frames, with the picture size of the last.
  HRESULT Pull(int n, std::vector<uint32_t>* counters, int32_t* width = nullptr, int32_t* height = nullptr) {
    for (int i = 0; i < n; ++i) {
      IUnknown* frame = nullptr;
      const HRESULT hr = device->ReaderFrameGet(&reader, &frame, kFrameWait, nullptr);
      if (FAILED(hr)) return hr;
      if (!frame) return E_UNEXPECTED;
      IKFrameObject* object = nullptr;
      if (FAILED(frame->QueryInterface(IID_IKFrameObject, reinterpret_cast<void**>(&object)))) {
        frame->Release();
        return E_NOINTERFACE;
      }
      K_AV_PROPS props{};
      int32_t bytes = 0;
      int64_t address = 0;
      object->AVPropsGet(&props);
      object->VideoGetBytes(&bytes, &address);
      const auto* picture = reinterpret_cast<const BYTE*>(static_cast<intptr_t>(address));
      counters->push_back(ReadBlockCode(picture, props.vidProps.nWidth, props.vidProps.nRowBytes));
      if (!BarsRight(picture, props.vidProps.nWidth, props.vidProps.nHeight, props.vidProps.nRowBytes,
                     counters->back()))
        ++wrongBars;
      if (InRing(picture)) ++inRing;
      if (width) *width = props.vidProps.nWidth;
      if (height) *height = props.vidProps.nHeight;
      object->Release();
      frame->Release();
    }
    return S_OK;
  }
  void Close() {
    if (device && reader) device->ReaderRemove(reader);
    device.Reset();
    live.Reset();
  }
};

// The first client's property string: the server's device runs on the
// test's clock, which moves a frame only once every reader has taken the
// one before, so no reader falls behind the device's queue however slow
// the build or loaded the machine.
constexpr const char16_t* kManualNtsc = u"format=NTSC clock=manual";

// Every frame, in order.
bool Consecutive(const std::vector<uint32_t>& c) {
  for (size_t i = 1; i < c.size(); ++i)
    if (c[i] != c[i - 1] + 1) return false;
  return !c.empty();
}

// Running (not yet ended) processes of the test's sharing namespace with that
// command name: the servers it started, and what they run as (a server is
// never a child of the host that started it).
std::vector<pid_t> Running(const std::string& comm) { return NamespaceProcesses(comm); }

bool WaitForNone(const std::string& comm, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (!Running(comm).empty()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

bool NameConnects(const char16_t* item) {
  IUnknown* found = nullptr;
  const HRESULT hr = FindRunningObject(item, &found);
  if (found) found->Release();
  return SUCCEEDED(hr);
}

class SharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    m_namespace = "sharing-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
    ::setenv(kSharingNamespaceVariable, m_namespace.c_str(), 1);
    UseModuleFolder(ZT_MODULE_DIR);
  }
  void TearDown() override {
    SetModuleFileNameForTests(nullptr);
    ClearPluginCachesForTests();
    // No test leaves a server behind.
    EXPECT_TRUE(WaitForNone("KServer", std::chrono::milliseconds(kServerGraceMs + 30000)));
    ::unsetenv(kSharingNamespaceVariable);
    ::unsetenv("ZT_DEVICE_I_NAMES");
  }
  std::string m_namespace;
  TempRegistry registry;
};

// Suites named *Threaded run again under ThreadSanitizer.
using SharingThreaded = SharingTest;

// A second client: opens the shared device asking for another format and
// says "ready" (its reader added); then for each line on its input reads a
// frame and answers "frame <block code>": n frames (the argument), or until
// it is killed (0). The test tells it once the clock has brought the frame;
// a read that finds none yet waits again (a time-out only says that the
// clock has not moved).
ZT_CHILD_BODY(SharingClient) {
  UseModuleFolder(ZT_MODULE_DIR);
  Client c;
  if (FAILED(c.Open(u"ZT Pattern 1", u"format=HD1080-25p"))) return false;
  std::printf("ready\n");
  std::fflush(stdout);
  const size_t n = std::stoul(action);
  std::vector<uint32_t> counters;
  int32_t width = 0, height = 0;
  char line[64];
  while ((n == 0 || counters.size() < n) && std::fgets(line, sizeof line, stdin)) {
    HRESULT hr;
    while ((hr = c.Pull(1, &counters, &width, &height)) == HRESULT_FROM_WIN32(ERROR_TIMEOUT)) {
    }
    if (FAILED(hr)) return false;
    std::printf("frame %u\n", counters.back());
    std::fflush(stdout);
  }
  c.Close();
  // The first client's format shows here too: this one's property string was
  // not passed. Every frame read its slot of the server's ring in place.
  return counters.size() == n && Consecutive(counters) && width == 720 && height == 486 &&
         c.inRing == static_cast<int>(n) && c.wrongBars == 0;
}

// Second clients in child processes (SharingClient), each told when to read.
struct ChildClients {
  std::vector<PipedChild> children;
  std::vector<std::vector<uint32_t>> counters;  // each child's answers

  ChildClients() = default;
  ChildClients(const ChildClients&) = delete;
  ChildClients& operator=(const ChildClients&) = delete;
  // A test that failed half-way leaves none behind.
  ~ChildClients() {
    for (PipedChild& c : children) {
      c.CloseInput();
      c.CloseOutput();
      if (c.pid > 0) {
        ::kill(c.pid, SIGKILL);
        ::waitpid(c.pid, nullptr, 0);
      }
    }
  }
  // n children of `frames` frames each (0: until killed); true once every
  // one has added its reader.
  bool Start(size_t n, int frames) {
    for (size_t i = 0; i < n; ++i) {
      children.push_back(StartPipedChild("SharingClient", std::to_string(frames), false));
      counters.emplace_back();
      if (children.back().pid <= 0) return false;
      // The test binary's own first lines come before the child's.
      std::string line;
      while (line != "ready")
        if (!children.back().ReadLine(&line)) return false;
    }
    return true;
  }
  // Each child reads a frame: Tell, then Collect its answer.
  bool Tell() {
    for (PipedChild& c : children)
      if (!c.WriteLine("next")) return false;
    return true;
  }
  bool Collect() {
    for (size_t i = 0; i < children.size(); ++i) {
      std::string line;
      if (!children[i].ReadLine(&line) || line.rfind("frame ", 0) != 0) return false;
      counters[i].push_back(static_cast<uint32_t>(std::stoul(line.substr(6))));
    }
    return true;
  }
  // True when every child, its frames taken, ends with success.
  bool Finish() {
    bool ok = true;
    for (PipedChild& c : children) {
      c.CloseInput();
      ok = c.ReadsToEnd(60000) && ok;
      c.CloseOutput();
      ok = WaitChild(c.pid) && ok;
      c.pid = -1;
    }
    return ok;
  }
};

// One frame through every reader: the clock moves a frame (not before the
// first), the children are told, the first client reads, and the step ends
// once every child has answered, so the clock never passes a reader by.
::testing::AssertionResult Step(Client& first, ChildClients& others, bool advance, std::vector<uint32_t>* counters,
                                int32_t* width = nullptr, int32_t* height = nullptr) {
  if (advance) {
    const HRESULT hr = first.Advance();
    if (FAILED(hr)) return ::testing::AssertionFailure() << "advance: " << std::hex << hr;
  }
  if (!others.Tell()) return ::testing::AssertionFailure() << "a child took no word";
  const HRESULT hr = first.Pull(1, counters, width, height);
  if (FAILED(hr)) return ::testing::AssertionFailure() << "read: " << std::hex << hr;
  if (!others.Collect()) return ::testing::AssertionFailure() << "a child gave no frame";
  return ::testing::AssertionSuccess();
}

TEST_F(SharingTest, ItemNamesReplaceEverySpace) {
  EXPECT_EQ(DeviceItemName(u"ZT Pattern  1 "), u"KDevice_I:ZT_Pattern__1_");
  EXPECT_EQ(DeviceItemName(u"My \"Cam\""), u"KDevice_I:My_\"Cam\"");
  EXPECT_EQ(DeviceItemName(nullptr), u"KDevice_I:");
}

TEST_F(SharingThreaded, TwoProcessesShareOneServer) {
  Client first;
  ASSERT_EQ(first.Open(u"ZT Pattern 1", kManualNtsc), S_OK);
  ASSERT_EQ(first.Start(), S_OK);
  ASSERT_EQ(Running("KServer").size(), 1u);
  EXPECT_TRUE(NameConnects(u"KDevice_I:ZT_Pattern_1"));
  // Only the capture interfaces cross: the live source keeps its own properties and formats.
  ComPtr<IUnknown> other;
  EXPECT_EQ(first.device->QueryInterface(IID_IZTProps, other.PutVoid()), E_NOINTERFACE);
  EXPECT_EQ(first.device->QueryInterface(IID_IZTFormat, other.PutVoid()), E_NOINTERFACE);

  ChildClients second;
  ASSERT_TRUE(second.Start(1, kFrames));
  // Frame by frame: the clock moves once both readers have the frame.
  std::vector<uint32_t> counters;
  int32_t width = 0, height = 0;
  for (int i = 0; i < kFrames; ++i) ASSERT_TRUE(Step(first, second, i > 0, &counters, &width, &height)) << i;
  EXPECT_TRUE(Consecutive(counters));
  EXPECT_EQ(second.counters[0], counters);  // the same frames in both processes
  EXPECT_EQ(width, 720);
  EXPECT_EQ(height, 486);
  EXPECT_EQ(first.inRing, kFrames);
  EXPECT_EQ(first.wrongBars, 0);
  EXPECT_TRUE(second.Finish());
  EXPECT_EQ(Running("KServer").size(), 1u);  // the second client found the first's server

  first.Close();
  const auto closed = Clock::now();
  EXPECT_TRUE(WaitForNone("KServer", std::chrono::milliseconds(kServerGraceMs + 30000)));
  EXPECT_GE(Clock::now() - closed, std::chrono::milliseconds(kServerGraceMs / 2));
  EXPECT_FALSE(NameConnects(u"KDevice_I:ZT_Pattern_1"));
}

TEST_F(SharingThreaded, FourProcessesEachTakeEveryFrameFromTheRing) {
  constexpr int kEach = kFrames / 2;
  Client first;
  ASSERT_EQ(first.Open(u"ZT Pattern 1", kManualNtsc), S_OK);
  ASSERT_EQ(first.Start(), S_OK);
  ChildClients others;
  ASSERT_TRUE(others.Start(3, kEach));
  std::vector<uint32_t> counters;
  for (int i = 0; i < kEach; ++i) ASSERT_TRUE(Step(first, others, i > 0, &counters)) << i;
  EXPECT_TRUE(Consecutive(counters));
  for (const std::vector<uint32_t>& theirs : others.counters) EXPECT_EQ(theirs, counters);
  EXPECT_EQ(first.inRing, kEach);
  EXPECT_EQ(first.wrongBars, 0);
  EXPECT_TRUE(others.Finish());
  EXPECT_EQ(Running("KServer").size(), 1u);
  first.Close();
}

TEST_F(SharingThreaded, AServerKilledUnderItsReadersLeavesTheirFramesAndIsStartedAgain) {
  Client c;
  ASSERT_EQ(c.Open(u"ZT Pattern 1", u"format=NTSC"), S_OK);
  ASSERT_EQ(c.Start(), S_OK);
  const std::vector<pid_t> servers = Running("KServer");
  ASSERT_EQ(servers.size(), 1u);
  std::vector<uint32_t> counters;
  ASSERT_EQ(c.Pull(3, &counters), S_OK);
  IUnknown* kept = nullptr;
  ASSERT_EQ(c.device->ReaderFrameGet(&c.reader, &kept, kFrameWait, nullptr), S_OK);
  ComPtr<IKFrameObject> object;
  ASSERT_EQ(kept->QueryInterface(IID_IKFrameObject, object.PutVoid()), S_OK);
  kept->Release();
  int32_t bytes = 0;
  int64_t address = 0;
  object->VideoGetBytes(&bytes, &address);
  const auto* picture = reinterpret_cast<const BYTE*>(static_cast<intptr_t>(address));
  ASSERT_TRUE(InRing(picture));
  const uint32_t counter = ReadBlockCode(picture, 720, 1440);

  ASSERT_EQ(::kill(servers[0], SIGKILL), 0);
  ASSERT_TRUE(WaitForNone("KServer", std::chrono::milliseconds(30000)));
  // Its names stay behind a killed server: this test clears them.
  RemoveNamedEvent(StopEventName(static_cast<DWORD>(servers[0])).c_str());
  RemoveNamedEvent(ReadyEventName(kPatterns, static_cast<DWORD>(servers[0])).c_str());
  // The frame still reads its slot, whole; the next call fails as a dead server's calls do.
  EXPECT_EQ(ReadBlockCode(picture, 720, 1440), counter);
  EXPECT_TRUE(BarsRight(picture, 720, 486, 1440, counter));
  EXPECT_EQ(c.Pull(1, &counters), HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE));
  object.Reset();
  c.Close();

  // Opened again, the device comes from a new server, through a new ring.
  Client again;
  ASSERT_EQ(again.Open(u"ZT Pattern 1", kManualNtsc), S_OK);
  ASSERT_EQ(again.Start(), S_OK);
  const std::vector<pid_t> restarted = Running("KServer");
  ASSERT_EQ(restarted.size(), 1u);
  EXPECT_NE(restarted[0], servers[0]);
  counters.clear();
  EXPECT_EQ(again.Pull(1, &counters), S_OK);
  EXPECT_EQ(again.PullStepping(19, &counters), S_OK);
  EXPECT_TRUE(Consecutive(counters));
  EXPECT_EQ(again.inRing, 20);
  EXPECT_EQ(again.wrongBars, 0);
  again.Close();
}

TEST_F(SharingThreaded, AKilledClientLeavesTheOthersStreamWhole) {
  Client first;
  ASSERT_EQ(first.Open(u"ZT Pattern 1", kManualNtsc), S_OK);
  ASSERT_EQ(first.Start(), S_OK);
  ChildClients other;
  ASSERT_TRUE(other.Start(1, 0));
  std::vector<uint32_t> counters;
  for (int i = 0; i < 45; ++i) ASSERT_TRUE(Step(first, other, i > 0, &counters)) << i;
  EXPECT_EQ(other.counters[0], counters);
  // Killed reading (or about to read) a frame the clock has not brought.
  ASSERT_TRUE(other.Tell());
  const pid_t child = other.children[0].pid;
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  other.children[0].pid = -1;
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(first.PullStepping(60, &counters), S_OK);
  EXPECT_TRUE(Consecutive(counters));
  EXPECT_EQ(first.inRing, 105);
  EXPECT_EQ(first.wrongBars, 0);
  EXPECT_EQ(Running("KServer").size(), 1u);
  first.Close();
  EXPECT_TRUE(WaitForNone("KServer", std::chrono::milliseconds(kServerGraceMs + 30000)));
  EXPECT_FALSE(NameConnects(u"KDevice_I:ZT_Pattern_1"));
}

TEST_F(SharingThreaded, TwoLiveSourcesInOneProcessShareTheServer) {
  Client a, b;
  ASSERT_EQ(a.Open(u"ZT Pattern 1", kManualNtsc), S_OK);
  ASSERT_EQ(a.Start(), S_OK);
  ASSERT_EQ(b.Open(u"ZT Pattern 1", u"format=PAL"), S_OK);
  EXPECT_EQ(Running("KServer").size(), 1u);
  // Side by side, frame by frame: b's thread reads when told, and the
  // clock moves once both have the frame.
  std::vector<uint32_t> ca, cb;
  int32_t width = 0, height = 0;
  std::binary_semaphore go(0), done(0);
  HRESULT bRead = S_OK;
  std::thread other([&] {
    for (int i = 0; i < 60; ++i) {
      go.acquire();
      if (SUCCEEDED(bRead)) bRead = b.Pull(1, &cb, &width, &height);
      done.release();
    }
  });
  HRESULT aRead = S_OK;
  for (int i = 0; i < 60; ++i) {
    if (i > 0 && SUCCEEDED(aRead)) aRead = a.Advance();
    go.release();
    if (SUCCEEDED(aRead)) aRead = a.Pull(1, &ca);
    done.acquire();
  }
  other.join();
  EXPECT_EQ(aRead, S_OK);
  EXPECT_EQ(bRead, S_OK);
  EXPECT_TRUE(Consecutive(ca));
  EXPECT_EQ(cb, ca);
  EXPECT_EQ(height, 486);
  // One source going leaves the other's server.
  a.Close();
  std::this_thread::sleep_for(std::chrono::milliseconds(kServerGraceMs + 500));
  EXPECT_EQ(b.PullStepping(10, &cb), S_OK);
  EXPECT_EQ(cb.size(), 70u);
  EXPECT_TRUE(Consecutive(cb));
  b.Close();
  EXPECT_TRUE(WaitForNone("KServer", std::chrono::milliseconds(kServerGraceMs + 30000)));
}

TEST_F(SharingThreaded, NamesWithSpacesAndQuotesArriveWhole) {
  // A module folder whose path has spaces, holding the plug-in and the server.
  const ScratchDir scratch("zt sharing ");
  ASSERT_TRUE(scratch.Made());
  const std::string& dir = scratch.Path();
  fs::create_symlink(std::string(ZT_MODULE_DIR) + "/ZTDevice_I.so", dir + "/ZTDevice_I.so");
  fs::create_symlink(std::string(ZT_MODULE_DIR) + "/KServer", dir + "/KServer");
  UseModuleFolder(dir);
  ::setenv("ZT_DEVICE_I_NAMES", "My \"Cam\" 1|Other", 1);
  Client c;
  ASSERT_EQ(c.Open(u"My \"Cam\" 1", nullptr), S_OK);
  const std::vector<std::u16string> args = LastProcessArgumentsForTests();
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[3], u"KDevice_I:My_\"Cam\"_1");
  EXPECT_EQ(Utf16ToUtf8(args[4]), dir + "/ZTDevice_I.dll");
  EXPECT_NE(LastProcessCommandLineForTests().find(u"\"KDevice_I:My_\"Cam\"_1\""), std::u16string::npos);
  EXPECT_TRUE(NameConnects(u"KDevice_I:My_\"Cam\"_1"));
  c.Close();
  EXPECT_TRUE(WaitForNone("KServer", std::chrono::milliseconds(kServerGraceMs + 30000)));
}

TEST_F(SharingThreaded, MalformedMessagesCloseTheirConnectionOnly) {
  Client c;
  ASSERT_EQ(c.Open(u"ZT Pattern 1", kManualNtsc), S_OK);
  ASSERT_EQ(c.Start(), S_OK);
  const std::string address = RunningObjectAddress(u"!KDevice_I:ZT_Pattern_1");
  const std::vector<std::vector<uint8_t>> bad = {
      {4, 0, 0, 0, 0x41, 0x42, 0x43, 0x44},  // no hello
      {0xFF, 0xFF, 0xFF, 0x7F},              // a length far above the bound
  };
  for (const std::vector<uint8_t>& message : bad) {
    const int s = ConnectRunningObject(address);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(sharing::WriteMessage(s, message));
    char byte = 0;
    EXPECT_EQ(::recv(s, &byte, 1, 0), 0);  // closed by the server
    ::close(s);
  }
  std::vector<uint32_t> counters;
  EXPECT_EQ(c.Pull(1, &counters), S_OK);
  EXPECT_EQ(c.PullStepping(4, &counters), S_OK);
  EXPECT_TRUE(Consecutive(counters));
  c.Close();
}

TEST_F(SharingThreaded, TheStopEventEndsTheServerAndItsProxiesSeeABrokenPipe) {
  Client c;
  ASSERT_EQ(c.Open(u"ZT Pattern 1", nullptr), S_OK);
  const std::vector<pid_t> servers = Running("KServer");
  ASSERT_EQ(servers.size(), 1u);
  const std::u16string stopName = StopEventName(static_cast<DWORD>(servers[0]));
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
  ASSERT_NE(stop, nullptr);
  SetEvent(stop);
  CloseHandle(stop);
  // Well before the grace time would end it, with a client still attached.
  EXPECT_TRUE(WaitForNone("KServer", std::chrono::milliseconds(30000)));
  std::vector<uint32_t> counters;
  EXPECT_EQ(c.Pull(1, &counters), HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE));
  EXPECT_EQ(c.device->ReaderAdd(&c.reader), HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE));
  // The server took its names with it.
  EXPECT_FALSE(RemoveNamedEvent(stopName.c_str()));
  c.Close();
}

// A live source without sharing finds the device another host shares
// running and reads it through that host's server. Whatever the owner does
// then (another format, a close, its going) and then the server's end, each
// call of the attached source returns, and a frame it holds stays whole.
// The proxy it holds is no device object of its own: it has none of the
// device's attributes.
TEST_F(SharingThreaded, ASourceWithoutSharingOutlivesTheOwnersChangesAndTheServersEnd) {
  Client owner, attached;
  ASSERT_EQ(owner.Open(u"ZT Pattern 1", u"format=NTSC"), S_OK);
  ASSERT_EQ(owner.Start(), S_OK);
  ASSERT_EQ(attached.Open(u"ZT Pattern 1", u"format=HD1080-25p", false), S_OK);
  ASSERT_EQ(attached.Start(), S_OK);
  const std::vector<pid_t> servers = Running("KServer");
  ASSERT_EQ(servers.size(), 1u);
  ComPtr<IKAttributes> attributes;
  EXPECT_EQ(static_cast<CCoZTLive*>(attached.live.Get())->QueryDeviceInterface(IID_IKAttributes, attributes.PutVoid()),
            E_NOINTERFACE);
  EXPECT_FALSE(attributes);
  std::vector<uint32_t> counters;
  int32_t width = 0, height = 0;
  ASSERT_EQ(attached.Pull(3, &counters, &width, &height), S_OK);
  EXPECT_EQ(height, 486);  // the owner's format, not the one asked for here

  // The owner's device changes its format: the attached frames follow.
  BSTR pal = SysAllocString(u"format=PAL");
  EXPECT_TRUE(SUCCEEDED(owner.live->DeviceOpen(nullptr, pal)));
  SysFreeString(pal);
  for (int i = 0; i < 100 && height != 576; ++i) ASSERT_EQ(attached.Pull(1, &counters, &width, &height), S_OK) << i;
  EXPECT_EQ(width, 720);
  EXPECT_EQ(height, 576);

  // The owner closes its device, then goes: the device stays for the reader attached.
  EXPECT_TRUE(SUCCEEDED(owner.live->DeviceClose()));
  EXPECT_EQ(attached.Pull(3, &counters), S_OK);
  owner.Close();
  EXPECT_EQ(attached.Pull(3, &counters), S_OK);
  EXPECT_EQ(Running("KServer"), servers);

  // A frame held while the server ends.
  IUnknown* kept = nullptr;
  ASSERT_EQ(attached.device->ReaderFrameGet(&attached.reader, &kept, kFrameWait, nullptr), S_OK);
  ComPtr<IKFrameObject> object;
  ASSERT_EQ(kept->QueryInterface(IID_IKFrameObject, object.PutVoid()), S_OK);
  kept->Release();
  int32_t bytes = 0;
  int64_t address = 0;
  object->VideoGetBytes(&bytes, &address);
  const auto* picture = reinterpret_cast<const BYTE*>(static_cast<intptr_t>(address));
  const uint32_t counter = ReadBlockCode(picture, 720, 1440);
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, StopEventName(static_cast<DWORD>(servers[0])).c_str());
  ASSERT_NE(stop, nullptr);
  SetEvent(stop);
  CloseHandle(stop);
  EXPECT_TRUE(WaitForNone("KServer", std::chrono::milliseconds(30000)));
  EXPECT_EQ(ReadBlockCode(picture, 720, 1440), counter);
  EXPECT_TRUE(BarsRight(picture, 720, 576, 1440, counter));
  object.Reset();
  EXPECT_EQ(attached.Pull(1, &counters), HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE));
  EXPECT_FALSE(SUCCEEDED(attached.live->DeviceOpen(nullptr, nullptr)));
  attached.live->DeviceClose();
  attached.Close();
  EXPECT_EQ(owner.wrongBars + attached.wrongBars, 0);
}

// A registered object that is no device (another marshal's) is not used: the
// device is made here, and it gets the host's property string.
TEST_F(SharingThreaded, AFoundObjectWithoutTheCaptureInterfaceIsNotAlreadyRunning) {
  struct Plain final : IUnknown {
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      *ppv = riid == IID_IUnknown ? this : nullptr;
      return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
  };
  static Plain plain;
  static const RunningObjectMarshal plainMarshal = {[](IUnknown*, int socket) {
                                                      char byte;
                                                      ::recv(socket, &byte, 1, 0);
                                                      ::close(socket);
                                                    },
                                                    [](const std::string&, int socket, IUnknown** object) {
                                                      ::close(socket);
                                                      *object = &plain;
                                                      return S_OK;
                                                    }};
  IUnknown* none = nullptr;
  FindRunningObject(u"KDevice_I:nothing", &none);  // the sharing marshal is installed once, here
  SetRunningObjectMarshal(&plainMarshal);
  IRunningObjectTable* table = nullptr;
  GetRunningObjectTable(0, &table);
  IMoniker* name = nullptr;
  CreateItemMoniker(u"!", u"KDevice_I:ZT_Pattern_1", &name);
  DWORD cookie = 0;
  ASSERT_EQ(table->Register(0, &plain, name, &cookie), S_OK);
  Client c;
  const HRESULT opened = c.Open(u"ZT Pattern 1", u"format=NTSC", false);
  table->Revoke(cookie);
  name->Release();
  InstallDeviceSharingMarshal();
  ASSERT_EQ(opened, S_OK);
  EXPECT_TRUE(Running("KServer").empty());
  ASSERT_EQ(c.Start(), S_OK);
  std::vector<uint32_t> counters;
  int32_t height = 0;
  EXPECT_EQ(c.Pull(2, &counters, nullptr, &height), S_OK);
  EXPECT_EQ(height, 486);
  c.Close();
}

// The stand-in that signals its ready event and registers nothing; it ends
// when asked to.
ZT_CHILD_BODY(StandinReadyOnly) {
  std::ifstream in("/proc/self/cmdline");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end - start));
    start = end == std::string::npos ? all.size() : end + 1;
  }
  CLSID clsid{};
  if (args.size() < 2 || CLSIDFromString(Utf8ToUtf16(args[1]).c_str(), &clsid) != S_OK) return false;
  const DWORD self = static_cast<DWORD>(::getpid());
  const std::u16string readyName = ReadyEventName(clsid, self), stopName = StopEventName(self);
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
  SetEvent(ready);
  const bool stopped = WaitForSingleObject(stop, 20000) == WAIT_OBJECT_0;
  CloseHandle(ready);
  CloseHandle(stop);
  RemoveNamedEvent(readyName.c_str());
  RemoveNamedEvent(stopName.c_str());
  // The argument, when given, names a file that tells the test the stop came.
  if (stopped && !action.empty()) std::ofstream(action) << "stopped\n";
  return stopped;
}

class SharingFailures : public SharingTest {
 protected:
  void SetUp() override {
    SharingTest::SetUp();
    UseModuleFolder(m_dir.Path());
  }
  void Standin(const std::string& script) {
    const std::string path = m_dir / "KServer";
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  HRESULT Launch(Clock::duration* took) {
    IKLiveDevice* device = nullptr;
    const auto start = Clock::now();
    const std::u16string module = Utf8ToUtf16(std::string(ZT_MODULE_DIR) + "/ZTDevice_I.so");
    const HRESULT hr = LaunchDeviceServer(kPatterns, &device, nullptr, u"KDevice_I:Standin", module.c_str());
    *took = Clock::now() - start;
    if (device) device->Release();
    return hr;
  }
  ScratchDir m_dir{"zt_standin_"};
};

TEST_F(SharingFailures, MissingServerExecutable) {
  Clock::duration took{};
  EXPECT_EQ(Launch(&took), static_cast<HRESULT>(0x80070002u));
}

TEST_F(SharingFailures, ServerThatEndsAtOnce) {
  Standin("exit 0");
  Clock::duration took{};
  // The code tells which wait ended it: the stand-in's end gives "process
  // aborted", the ready time-out would give "time-out". No clock is read,
  // so a loaded machine gives the same verdict.
  EXPECT_EQ(Launch(&took), static_cast<HRESULT>(0x8007042Bu));
}

// Kills any stand-in left running, so a failed check leaves no process behind.
void KillRunning(const std::string& comm) {
  for (pid_t pid : Running(comm)) ::kill(pid, SIGKILL);
}

TEST_F(SharingFailures, SlowServerThatNeverSignals) {
  // The stand-in would outlive any bound below by far: only the host's
  // terminate can have ended it.
  Standin("exec sleep 3600");
  Clock::duration took{};
  EXPECT_EQ(Launch(&took), static_cast<HRESULT>(0x800705B4u));
  // The ready wait, then the stop wait, then the stand-in is terminated.
  // Only the lower bound is checked: a loaded machine can only add to it.
  EXPECT_GE(took, std::chrono::milliseconds(kServerReadyTimeoutMs + kServerStopTimeoutMs - 200));
  EXPECT_TRUE(WaitForNone("sleep", std::chrono::milliseconds(120000)));
  KillRunning("sleep");
}

TEST_F(SharingFailures, SlowServerThatRegistersNothing) {
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  const std::string stopped = m_dir / "stopped";
  Standin(std::string(kChildActionVariable) + "='StandinReadyOnly:" + stopped + "' exec '" + exe +
          "' \"$@\" >/dev/null");
  Clock::duration took{};
  EXPECT_EQ(Launch(&took), MK_E_UNAVAILABLE);
  // 30 lookups 20 ms apart (a lower bound, which load only lengthens), then
  // a stop the stand-in obeys: it leaves its mark only when the stop event
  // reached it, so it ended by itself rather than by the host's terminate.
  EXPECT_GE(took, std::chrono::milliseconds(kServerLookups * kServerLookupPauseMs));
  EXPECT_TRUE(fs::exists(stopped)) << "the stand-in was not stopped by its stop event";
  const std::string comm = fs::path(exe).filename().string().substr(0, 15);
  EXPECT_TRUE(WaitForNone(comm, std::chrono::milliseconds(120000)));
  KillRunning(comm);
}

// --- How the server stands apart from the host that started it ---

// Descriptor number -> what it refers to, for a running process.
std::map<int, std::string> OpenDescriptors(pid_t pid) {
  std::map<int, std::string> out;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code ec;
    out[std::stoi(entry.path().filename().string())] = fs::read_symlink(entry.path(), ec).string();
  }
  return out;
}

// Process group and session (fields 5 and 6 of the stat line).
std::pair<pid_t, pid_t> GroupAndSession(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  char state = 0;
  int ppid = 0, group = 0, session = 0;
  if (line.empty()) return {0, 0};
  std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d %d %d", &state, &ppid, &group, &session);
  return {group, session};
}

// Gone, or ended and waiting to be reaped by whoever adopted it.
bool Gone(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return true;
  char state = 0;
  return std::sscanf(line.c_str() + line.rfind(')') + 1, " %c", &state) == 1 && (state == 'Z' || state == 'X');
}

bool WaitGone(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (!Gone(pid)) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

// The first host: starts the server for "ZT Pattern 1", prints its pid,
// then holds the device until its input ends.
ZT_CHILD_BODY(FirstHost) {
  UseModuleFolder(ZT_MODULE_DIR);
  Client c;
  if (FAILED(c.Open(u"ZT Pattern 1", kManualNtsc)) || FAILED(c.Start())) return false;
  const std::vector<pid_t> servers = Running("KServer");
  if (servers.size() != 1) return false;
  std::printf("server %d\n", static_cast<int>(servers[0]));
  std::fflush(stdout);
  char ch = 0;
  while (::read(0, &ch, 1) == 1) {
  }
  c.Close();
  return true;
}

// The first host in a process group of its own, and the server it started.
pid_t StartFirstHost(PipedChild* host) {
  *host = StartPipedChild("FirstHost", "", true);
  if (host->pid <= 0) return -1;
  std::string line;
  while (line.rfind("server ", 0) != 0)
    if (!host->ReadLine(&line)) return -1;
  return static_cast<pid_t>(std::stoi(line.substr(7)));
}

TEST_F(SharingTest, TheServerHoldsNoneOfItsStartersDescriptorsAndHasASessionOfItsOwn) {
  int leaky[2] = {-1, -1};  // inheritable, as a host's own pipes may be
  ASSERT_EQ(::pipe(leaky), 0);
  const std::string pipeName = fs::read_symlink("/proc/self/fd/" + std::to_string(leaky[0])).string();
  Client c;
  ASSERT_EQ(c.Open(u"ZT Pattern 1", nullptr), S_OK);
  const std::vector<pid_t> servers = Running("KServer");
  ASSERT_EQ(servers.size(), 1u);
  const std::map<int, std::string> fds = OpenDescriptors(servers[0]);
  // Its error output goes to a file of its own when a run keeps the servers' output.
  const char* logs = std::getenv("ZT_SERVER_LOG_DIR");
  for (int standard = 0; standard < 3; ++standard) {
    ASSERT_TRUE(fds.count(standard)) << standard;
    if (standard == 2 && logs && *logs) {
      EXPECT_EQ(fds.at(standard), std::string(logs) + "/KServer." + std::to_string(servers[0]) + ".log");
    } else {
      EXPECT_EQ(fds.at(standard), "/dev/null") << standard;
    }
  }
  for (const auto& [fd, target] : fds) EXPECT_NE(target, pipeName) << fd;
  const auto [group, session] = GroupAndSession(servers[0]);
  EXPECT_EQ(session, servers[0]);
  EXPECT_EQ(group, servers[0]);
  EXPECT_NE(session, ::getsid(0));
  c.Close();
  ::close(leaky[0]);
  ::close(leaky[1]);
}

TEST_F(SharingTest, AHostWhoseOutputIsAPipeReadsToItsEndWhileTheServerRuns) {
  PipedChild host;
  const pid_t server = StartFirstHost(&host);
  ASSERT_GT(server, 0);
  // The clock is the first host's, but any client's DeviceOpen moves it.
  Client second;
  ASSERT_EQ(second.Open(u"ZT Pattern 1", nullptr), S_OK);
  std::vector<uint32_t> counters;
  EXPECT_EQ(second.PullStepping(5, &counters), S_OK);
  host.CloseInput();
  // The host's end closes the pipe: the server, which this process still
  // reads from, holds no copy of it. (The guard only turns a hang into a failure.)
  EXPECT_TRUE(host.ReadsToEnd(20000));
  host.CloseOutput();
  EXPECT_TRUE(WaitChild(host.pid));
  EXPECT_FALSE(Gone(server));
  EXPECT_EQ(second.PullStepping(10, &counters), S_OK);
  EXPECT_EQ(counters.size(), 15u);
  EXPECT_TRUE(Consecutive(counters));
  second.Close();
  EXPECT_TRUE(WaitGone(server, std::chrono::milliseconds(kServerGraceMs + 8000)));
}

TEST_F(SharingTest, AnInterruptToTheFirstHostsGroupLeavesTheServerToTheOthers) {
  PipedChild host;
  const pid_t server = StartFirstHost(&host);
  ASSERT_GT(server, 0);
  Client second;
  ASSERT_EQ(second.Open(u"ZT Pattern 1", nullptr), S_OK);
  std::vector<uint32_t> counters;
  EXPECT_EQ(second.PullStepping(5, &counters), S_OK);
  // Ctrl-C in the first host's terminal.
  ASSERT_EQ(::kill(-host.pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(host.pid, &status, 0), host.pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  host.CloseInput();
  host.CloseOutput();
  EXPECT_EQ(second.PullStepping(30, &counters), S_OK);
  EXPECT_EQ(counters.size(), 35u);
  EXPECT_TRUE(Consecutive(counters));
  EXPECT_FALSE(Gone(server));
  second.Close();
  EXPECT_TRUE(WaitGone(server, std::chrono::milliseconds(kServerGraceMs + 8000)));
}

// --- Reader identifiers belong to the session that added them ---

// A third process tries the small identifiers the others were given, then
// adds and reads a reader of its own (argument: the first host's pid).
ZT_CHILD_BODY(ReaderThief) {
  UseModuleFolder(ZT_MODULE_DIR);
  IUnknown* found = nullptr;
  if (FAILED(FindRunningObject(u"KDevice_I:ZT_Pattern_1", &found)) || !found) return false;
  ComPtr<IKLiveDevice> device;
  const HRESULT qi = found->QueryInterface(IID_IKLiveDevice, device.PutVoid());
  found->Release();
  if (FAILED(qi)) return false;
  constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  BSTR remove = SysAllocString(u"remove_reader");
  bool ok = true;
  for (int64_t id = 1; id <= 16; ++id) {
    for (BSTR command : {static_cast<BSTR>(nullptr), remove}) {
      int64_t reader = id;
      IUnknown* frame = nullptr;
      const HRESULT hr = device->ReaderFrameGet(&reader, &frame, 2'000'000, command);
      if (frame) frame->Release();
      if (hr != kNotFound || frame || reader != 0) {
        std::fprintf(stderr, "reader %lld answered %08X\n", static_cast<long long>(id), static_cast<unsigned>(hr));
        ok = false;
      }
    }
    if (device->ReaderRemove(id) != kNotFound) ok = false;
  }
  SysFreeString(remove);
  // Nor can it detach another process.
  if (device->ProcessDetach(static_cast<DWORD>(std::stoul(action))) != E_ACCESSDENIED) ok = false;
  int64_t mine = 0;
  IUnknown* frame = nullptr;
  if (device->ReaderAdd(&mine) != S_OK || device->ReaderFrameGet(&mine, &frame, kFrameWait, nullptr) != S_OK || !frame)
    ok = false;
  if (frame) frame->Release();
  if (device->ReaderRemove(mine) != S_OK) ok = false;
  return ok;
}

TEST_F(SharingThreaded, AThirdProcessCanNeitherReadNorRemoveOtherHostsReaders) {
  Client first;
  ASSERT_EQ(first.Open(u"ZT Pattern 1", kManualNtsc), S_OK);
  ASSERT_EQ(first.Start(), S_OK);
  ChildClients second;
  ASSERT_TRUE(second.Start(1, 35));
  std::vector<uint32_t> counters;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(first, second, i > 0, &counters)) << i;
  // The thief's own reader starts at the newest frame, there already.
  const pid_t thief = StartChild("ReaderThief", std::to_string(::getpid()));
  ASSERT_GT(thief, 0);
  EXPECT_TRUE(WaitChild(thief));
  // This host's reader and the second host's read on, every frame.
  for (int i = 5; i < 35; ++i) ASSERT_TRUE(Step(first, second, true, &counters)) << i;
  EXPECT_TRUE(Consecutive(counters));
  EXPECT_EQ(second.counters[0], counters);
  EXPECT_TRUE(second.Finish());
  first.Close();
}

// --- The calls the proxy carries to the server's device ---

// A device in this process behind a DeviceServer: it records what reached it.
class RecordingDevice final : public IKLiveDevice, public IZTDevice {
 public:
  static constexpr HRESULT kShown = static_cast<HRESULT>(0x8004020Du);

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IKLiveDevice) {
      *ppv = static_cast<IKLiveDevice*>(this);
    } else if (riid == IID_IZTDevice) {
      *ppv = static_cast<IZTDevice*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // Shared with the server's connection threads, which may end after the test.
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override {
    const int n = --refs;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  HRESULT DeviceGetCount(eZTDeviceType, int32_t*) override { return E_NOTIMPL; }
  HRESULT DeviceGetByIndex(eZTDeviceType, int32_t, BSTR*, int32_t*) override { return E_NOTIMPL; }
  HRESULT DeviceSet(eZTDeviceType, int32_t, BSTR) override { return E_NOTIMPL; }
  HRESULT DeviceGet(eZTDeviceType, int32_t*, BSTR*) override { return E_NOTIMPL; }
  HRESULT DeviceShowProps(eZTDeviceType type, BSTR kind, LONG window) override {
    std::lock_guard<std::mutex> guard(lock);
    shown.push_back({type, kind ? std::optional<std::u16string>(kind) : std::nullopt, window});
    return kShown;
  }
  HRESULT DeviceOpen(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT DeviceClose() override {
    std::lock_guard<std::mutex> guard(lock);
    ++closes;
    return S_OK;
  }
  HRESULT DeviceGetInternal(eZTDeviceType, IUnknown**) override { return E_NOTIMPL; }
  HRESULT LiveDeviceReserved() override { return E_NOTIMPL; }
  HRESULT ReaderFrameGet(int64_t*, IUnknown**, int64_t, BSTR) override { return E_NOTIMPL; }
  HRESULT ReaderAdd(int64_t*) override { return E_NOTIMPL; }
  HRESULT ReaderRemove(int64_t) override { return E_NOTIMPL; }
  HRESULT ProcessAttach(DWORD) override { return S_OK; }
  HRESULT ProcessDetach(DWORD) override { return S_OK; }

  struct Shown {
    eZTDeviceType type;
    std::optional<std::u16string> kind;
    LONG window;
    bool operator==(const Shown&) const = default;
  };
  std::atomic<int> refs{1};
  std::mutex lock;
  std::vector<Shown> shown;
  int closes = 0;
};

TEST_F(SharingThreaded, ShowPropsAndCloseCrossToTheServersDevice) {
  auto* recorder = new RecordingDevice;
  RecordingDevice& device = *recorder;
  auto* server = DeviceServer::Create(recorder, 0);
  InstallDeviceSharingMarshal();
  IRunningObjectTable* table = nullptr;
  ASSERT_EQ(GetRunningObjectTable(0, &table), S_OK);
  IMoniker* name = nullptr;
  ASSERT_EQ(CreateItemMoniker(u"!", u"KDevice_I:Recorder", &name), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(table->Register(0, server, name, &cookie), S_OK);
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(FindRunningObject(u"KDevice_I:Recorder", &a), S_OK);
  ASSERT_EQ(FindRunningObject(u"KDevice_I:Recorder", &b), S_OK);
  ComPtr<IZTDevice> first, second;
  ASSERT_EQ(a->QueryInterface(IID_IZTDevice, first.PutVoid()), S_OK);
  ASSERT_EQ(b->QueryInterface(IID_IZTDevice, second.PutVoid()), S_OK);

  BSTR kind = SysAllocString(u"format");
  EXPECT_EQ(first->DeviceShowProps(eZTDT_Audio, kind, 0x2A00017), RecordingDevice::kShown);
  EXPECT_EQ(second->DeviceShowProps(eZTDT_Video, nullptr, -1), RecordingDevice::kShown);
  SysFreeString(kind);
  {
    std::lock_guard<std::mutex> guard(device.lock);
    EXPECT_EQ(device.shown, (std::vector<RecordingDevice::Shown>{{eZTDT_Audio, u"format", 0x2A00017},
                                                                 {eZTDT_Video, std::nullopt, -1}}));
  }
  // Another client still has the device: it stays open for it.
  EXPECT_EQ(first->DeviceClose(), S_FALSE);
  second.Reset();
  b->Release();
  // The second client's connections close on the server's threads.
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (server->OpenSessions() > 1 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server->OpenSessions(), 1u);
  {
    std::lock_guard<std::mutex> guard(device.lock);
    EXPECT_EQ(device.closes, 0);
  }
  EXPECT_EQ(first->DeviceClose(), S_OK);
  {
    std::lock_guard<std::mutex> guard(device.lock);
    EXPECT_EQ(device.closes, 1);
  }
  first.Reset();
  a->Release();
  EXPECT_EQ(table->Revoke(cookie), S_OK);
  name->Release();
  server->Release();
  recorder->Release();
}

// --- Bounded waits on a new connection ---

TEST_F(SharingThreaded, AHelloThatIsNeverAnsweredFailsTheLookupAfterTheBound) {
  // A registration that accepts and then says nothing.
  static const RunningObjectMarshal silent = {[](IUnknown*, int socket) {
                                                char byte;
                                                while (::recv(socket, &byte, 1, 0) > 0) {
                                                }
                                                ::close(socket);
                                              },
                                              CreateDeviceProxy};
  IUnknown* none = nullptr;
  FindRunningObject(u"KDevice_I:nothing", &none);  // the sharing marshal is installed once, here
  SetRunningObjectMarshal(&silent);
  SetRunningObjectHandshakeMsForTests(200);
  IRunningObjectTable* table = nullptr;
  GetRunningObjectTable(0, &table);
  IMoniker* name = nullptr;
  CreateItemMoniker(u"!", u"KDevice_I:Silent", &name);
  struct Plain final : IUnknown {
    HRESULT QueryInterface(REFIID, void** ppv) override {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
  };
  static Plain plain;
  DWORD cookie = 0;
  ASSERT_EQ(table->Register(0, &plain, name, &cookie), S_OK);
  IUnknown* found = nullptr;
  EXPECT_EQ(FindRunningObject(u"KDevice_I:Silent", &found), HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE));
  EXPECT_EQ(found, nullptr);
  table->Revoke(cookie);
  name->Release();
  InstallDeviceSharingMarshal();

  // The server's side: a peer that connects and never says hello is let go.
  auto* recorder = new RecordingDevice;
  auto* server = DeviceServer::Create(recorder, 0);
  ASSERT_EQ(CreateItemMoniker(u"!", u"KDevice_I:Mute", &name), S_OK);
  ASSERT_EQ(table->Register(0, server, name, &cookie), S_OK);
  const int s = ConnectRunningObject(RunningObjectAddress(u"!KDevice_I:Mute"));
  ASSERT_GE(s, 0);
  pollfd p{s, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 20000), 1);  // a hang guard: closed by the server after its bound
  char byte = 0;
  EXPECT_EQ(::recv(s, &byte, 1, 0), 0);
  ::close(s);
  SetRunningObjectHandshakeMsForTests(0);
  EXPECT_EQ(table->Revoke(cookie), S_OK);
  name->Release();
  server->Release();
  recorder->Release();
}

}  // namespace
