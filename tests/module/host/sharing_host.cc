// A host of ZTMedia.so that opens and closes a shared device again and
// again: the device server it started outlives its last client by a grace
// time and then ends, and after that nothing of the module is left in the
// host, neither a child process (running or ended and unreaped) nor a thread.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "module/zentrim_lib.h"
#include "platform/com/object_base.h"
#include "platform/loader/loader.h"
#include "platform/text/utf_convert.h"
#include "support/piped_child.h"
#include "support/process_table.h"
#include "support/temp_registry.h"

namespace {

using Clock = std::chrono::steady_clock;
using EntryNoArgs = HRESULT (*)();

const bool kNullBackends = [] {
  ::setenv("ZT_WINDOW_BACKEND", "null", 1);
  ::setenv("ZT_AUDIO_BACKEND", "null", 1);
  return true;
}();

// Far above the server's grace time after its last client: only a hang reaches it.
constexpr std::chrono::seconds kServerEndLimit{60};

std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ids.insert(e->d_name);
    ::closedir(d);
  }
  return ids;
}

// Threads leave /proc a moment after they end: polled, bounded only against a hang.
bool WaitForThreads(const std::set<std::string>& expected) {
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (ThreadIds() != expected) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string List(const std::vector<pid_t>& pids) {
  std::string text;
  for (pid_t pid : pids) {
    ProcessStat stat;
    ReadProcessStat(pid, &stat);
    text += (text.empty() ? "" : ", ") + std::to_string(pid) + " " + stat.comm + " " + stat.state;
  }
  return text;
}

void SetText(IUnknown* live, const char16_t* name, const char16_t* value) {
  ComPtr<IZTProps> props;
  ASSERT_EQ(live->QueryInterface(IID_IZTProps, props.PutVoid()), S_OK);
  BSTR n = SysAllocString(name), v = SysAllocString(value);
  EXPECT_EQ(props->PropsSet(n, v), S_OK);
  SysFreeString(n);
  SysFreeString(v);
}

// One cycle of a host: a live source opens the first device through the
// sharing server, takes a frame and closes it again; gives the servers of
// this namespace that ran meanwhile.
std::vector<pid_t> OpenPullClose() {
  ComPtr<IUnknown> live;
  EXPECT_EQ(CoCreateInstance(CLSID_ZTLive, nullptr, CLSCTX_ALL, IID_IUnknown, live.PutVoid()), S_OK);
  if (!live) return {};
  SetText(live.Get(), u"device_sharing", u"true");
  ComPtr<IZTDevice> device;
  ComPtr<IZTSource> source;
  EXPECT_EQ(live->QueryInterface(IID_IZTDevice, device.PutVoid()), S_OK);
  EXPECT_EQ(live->QueryInterface(IID_IZTSource, source.PutVoid()), S_OK);
  if (!device || !source) return {};
  BSTR params = SysAllocString(u"format=NTSC");
  EXPECT_EQ(device->DeviceSet(eZTDT_Video, 0, params), S_OK);
  SysFreeString(params);
  EXPECT_EQ(device->DeviceOpen(nullptr, nullptr), S_OK);
  const std::vector<pid_t> servers = NamespaceProcesses("KServer");
  IZTFrame* frame = nullptr;
  EXPECT_EQ(source->SourceFrameGet(100'000'000, &frame, nullptr), S_OK);  // up to 10 s: a loaded machine is slow
  if (frame) frame->Release();
  EXPECT_TRUE(SUCCEEDED(device->DeviceClose()));
  return servers;
}

// The core module and the module loaded and registered, as a host does it.
void LoadAndRegister(HMODULE* media) {
  const HMODULE core = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTCore.so").c_str());
  *media = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTMedia.so").c_str());
  ASSERT_TRUE(core && *media);
  for (HMODULE m : {core, *media}) {
    const auto reg = reinterpret_cast<EntryNoArgs>(GetProcAddress(m, "DllRegisterServer"));
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg(), S_OK);
  }
}

// A host killed at a random moment of a DeviceSet that starts the device
// server: it says on its output that the call begins, then waits to be
// killed.
ZT_CHILD_BODY(KilledSharingHost) {
  const HMODULE core = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTCore.so").c_str());
  const HMODULE media = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTMedia.so").c_str());
  if (!core || !media) return false;
  ComPtr<IUnknown> live;
  if (CoCreateInstance(CLSID_ZTLive, nullptr, CLSCTX_ALL, IID_IUnknown, live.PutVoid()) != S_OK) return false;
  SetText(live.Get(), u"device_sharing", u"true");
  ComPtr<IZTDevice> device;
  if (live->QueryInterface(IID_IZTDevice, device.PutVoid()) != S_OK) return false;
  BSTR params = SysAllocString(u"format=NTSC");
  if (::write(1, "s\n", 2) != 2) return false;
  device->DeviceSet(eZTDT_Video, 0, params);
  for (;;) ::pause();
}

TEST(SharingHostThreaded, NoChildNorThreadStaysAfterTheServerOfManyOpensHasEnded) {
  TempRegistry registry;
  const std::string space = "sharing-host-" + std::to_string(::getpid());
  ::setenv(kSharingNamespaceVariable, space.c_str(), 1);
  HMODULE media = nullptr;
  ASSERT_NO_FATAL_FAILURE(LoadAndRegister(&media));
  const auto canUnloadNow = reinterpret_cast<EntryNoArgs>(GetProcAddress(media, "DllCanUnloadNow"));
  ASSERT_TRUE(canUnloadNow);
  // A sanitizer starts a thread of its own with the process's first one.
  std::thread([] {}).join();
  const std::vector<pid_t> childrenBefore = ChildProcesses();
  const std::set<std::string> threadsBefore = ThreadIds();

  std::set<pid_t> servers;
  for (int cycle = 0; cycle < 20; ++cycle) {
    const std::vector<pid_t> running = OpenPullClose();
    EXPECT_EQ(running.size(), 1u) << "cycle " << cycle;
    servers.insert(running.begin(), running.end());
  }
  // Every object released: the module may unload and has no thread left,
  // though the server may run on for other hosts.
  EXPECT_EQ(canUnloadNow(), S_OK);
  EXPECT_TRUE(WaitForThreads(threadsBefore)) << ThreadIds().size() << " threads, " << threadsBefore.size() << " before";

  ASSERT_FALSE(servers.empty());
  for (pid_t server : servers) EXPECT_TRUE(WaitProcessEnded(server, kServerEndLimit)) << server;
  EXPECT_EQ(ChildProcesses(), childrenBefore) << "children now: " << List(ChildProcesses());
  EXPECT_TRUE(WaitForThreads(threadsBefore)) << ThreadIds().size() << " threads, " << threadsBefore.size() << " before";
  EXPECT_EQ(canUnloadNow(), S_OK);
  ::unsetenv(kSharingNamespaceVariable);
}

// Hosts killed 0 to 3 ms into a DeviceSet that starts the device server:
// every host's output reaches its end, and no process of theirs stays
// beyond the grace time of a server whose clients have gone.
TEST(SharingHost, HostsKilledWhileTheyStartTheServerLeaveNothingBeyondItsGraceTime) {
  TempRegistry registry;
  const std::string space = "sharing-killed-" + std::to_string(::getpid());
  ::setenv(kSharingNamespaceVariable, space.c_str(), 1);
  HMODULE media = nullptr;
  ASSERT_NO_FATAL_FAILURE(LoadAndRegister(&media));
  const char* given = std::getenv("ZT_KILLED_HOSTS_SEED");
  const uint32_t seed = given ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  std::printf("killed hosts seed %u (rerun with ZT_KILLED_HOSTS_SEED=%u)\n", seed, seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
  std::vector<PipedChild> hosts;
  for (int i = 0; i < 50; ++i) {
    PipedChild host = StartPipedChild("KilledSharingHost", "", false);
    ASSERT_GT(host.pid, 0);
    // Past the test framework's own lines.
    std::string line;
    bool begun = false;
    while (!begun && host.ReadLine(&line)) begun = line == "s";
    EXPECT_TRUE(begun) << "host " << i << " did not begin";
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ::kill(host.pid, SIGKILL);
    int status = 0;
    ::waitpid(host.pid, &status, 0);
    host.CloseInput();
    hosts.push_back(host);
  }
  const auto until = Clock::now() + kServerEndLimit;
  auto left = [&until] {
    return static_cast<int>(
        std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
  };
  int held = 0;
  for (PipedChild& host : hosts) {
    if (!host.ReadsToEnd(left())) ++held;
    host.CloseOutput();
  }
  EXPECT_EQ(held, 0) << "host outputs held open after their host was killed; seed " << seed;
  // Processes of this namespace, polled (bounded only against a hang).
  auto ofTheHosts = [] {
    std::vector<pid_t> found;
    const pid_t self = ::getpid();
    ForEachProcess([&](pid_t pid) {
      if (pid != self && !ProcessEnded(pid) && InThisSharingNamespace(pid)) found.push_back(pid);
    });
    return found;
  };
  std::vector<pid_t> stay = ofTheHosts();
  while (!stay.empty() && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    stay = ofTheHosts();
  }
  EXPECT_TRUE(stay.empty()) << "left by killed hosts: " << List(stay) << "; seed " << seed;
  for (const pid_t pid : stay) ::kill(pid, SIGKILL);
  ::unsetenv(kSharingNamespaceVariable);
}

}  // namespace
