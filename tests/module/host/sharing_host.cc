// A host of ZTMedia.so that opens and closes a shared device again and
// again: the device server it started outlives its last client by a grace
// time and then ends, and after that nothing of the module is left in the
// host, neither a child process (running or ended and unreaped) nor a thread.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_frames.h"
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

// A host that opens a shared device, says so on its output and stays until
// killed: the server it started runs meanwhile.
ZT_CHILD_BODY(KeptSharingHost) {
  const HMODULE core = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTCore.so").c_str());
  const HMODULE media = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTMedia.so").c_str());
  if (!core || !media) return false;
  ComPtr<IUnknown> live;
  if (CoCreateInstance(CLSID_ZTLive, nullptr, CLSCTX_ALL, IID_IUnknown, live.PutVoid()) != S_OK) return false;
  SetText(live.Get(), u"device_sharing", u"true");
  ComPtr<IZTDevice> device;
  if (live->QueryInterface(IID_IZTDevice, device.PutVoid()) != S_OK) return false;
  BSTR params = SysAllocString(u"format=NTSC");
  const HRESULT set = device->DeviceSet(eZTDT_Video, 0, params);
  SysFreeString(params);
  if (set != S_OK || device->DeviceOpen(nullptr, nullptr) != S_OK) return false;
  if (::write(1, "k\n", 2) != 2) return false;
  for (;;) ::pause();
}

// A host of unusual signal state: it ignores SIGPIPE and SIGCHLD, and the
// thread that opens the shared device blocks SIGTERM. The server it starts
// has none of that; the host says so on its output and stays until killed.
ZT_CHILD_BODY(UnusualSignalsSharingHost) {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGCHLD, SIG_IGN);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &term, nullptr);
  return KeptSharingHostChildBody(action);
}

void Interrupted(int) {}

// A host that handles SIGINT, the leader of a process group of its own,
// whose signaller thread sends SIGINT to that group about every 50
// microseconds while its main thread sets a shared device, each time in
// another sharing namespace (so that each starts a server), until five sets
// have had the group signalled during them. It writes each set's result
// ("r <hex>"), the number of sets signalled ("n <count>"), the servers it
// started ("s <pid>"), then "d".
ZT_CHILD_BODY(InterruptedSharingHost) {
  const HMODULE core = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTCore.so").c_str());
  const HMODULE media = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTMedia.so").c_str());
  if (!core || !media) return false;
  struct sigaction handled {};
  handled.sa_handler = Interrupted;
  handled.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &handled, nullptr);
  std::atomic<uint64_t> sent{0};
  std::atomic<bool> stop{false};
  sigset_t interrupt, old;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &interrupt, &old);
  std::thread signaller([&] {
    while (!stop.load()) {
      ::kill(0, SIGINT);
      sent.fetch_add(1);
      // A pause as between a terminal's keys, so that the host's own
      // threads still run.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  const std::string base = std::getenv(kSharingNamespaceVariable) ? std::getenv(kSharingNamespaceVariable) : "";
  std::vector<ComPtr<IUnknown>> lives;
  std::vector<pid_t> servers;
  std::string out;
  int signalled = 0;
  for (int set = 0; signalled < 5 && set < 50; ++set) {
    ::setenv(kSharingNamespaceVariable, (base + "-" + std::to_string(set)).c_str(), 1);
    ComPtr<IUnknown> live;
    if (CoCreateInstance(CLSID_ZTLive, nullptr, CLSCTX_ALL, IID_IUnknown, live.PutVoid()) != S_OK) break;
    SetText(live.Get(), u"device_sharing", u"true");
    ComPtr<IZTDevice> device;
    if (live->QueryInterface(IID_IZTDevice, device.PutVoid()) != S_OK) break;
    BSTR params = SysAllocString(u"format=NTSC");
    const uint64_t before = sent.load();
    const HRESULT hr = device->DeviceSet(eZTDT_Video, 0, params);
    if (sent.load() >= before + 2) ++signalled;
    char line[32];
    std::snprintf(line, sizeof line, "r %08X\n", static_cast<uint32_t>(hr));
    out += line;
    SysFreeString(params);
    for (const pid_t server : NamespaceProcesses("KServer")) servers.push_back(server);
    lives.push_back(live);
  }
  stop.store(true);
  signaller.join();
  lives.clear();
  out += "n " + std::to_string(signalled) + "\n";
  for (const pid_t server : servers) out += "s " + std::to_string(server) + "\n";
  out += "d\n";
  return ::write(1, out.data(), out.size()) == static_cast<ssize_t>(out.size());
}

// A terminal's interrupt to the group of a host that handles it, while the
// host starts the server: every start succeeds, and each server started
// then ends by its grace time after the host.
TEST(SharingHost, AHostWhoseGroupIsInterruptedDuringItsStartsGetsEachServer) {
  TempRegistry registry;
  const host_test::SharingNamespace space("sharing-interrupted-" + std::to_string(::getpid()));
  HMODULE media = nullptr;
  ASSERT_NO_FATAL_FAILURE(LoadAndRegister(&media));
  PipedChild host = StartPipedChild("InterruptedSharingHost", "", true);
  ASSERT_GT(host.pid, 0);
  int results = 0;
  std::vector<pid_t> servers;
  std::string line, signalled;
  while (host.ReadLine(&line) && line != "d") {
    if (line.rfind("r ", 0) == 0) {
      ++results;
      EXPECT_EQ(line, "r 00000000") << "set " << results;
    } else if (line.rfind("n ", 0) == 0) {
      signalled = line.substr(2);
    } else if (line.rfind("s ", 0) == 0) {
      servers.push_back(static_cast<pid_t>(std::stoi(line.substr(2))));
    }
  }
  EXPECT_EQ(line, "d");
  EXPECT_EQ(signalled, "5") << "of " << results << " sets";
  EXPECT_EQ(servers.size(), static_cast<size_t>(results));
  int status = 0;
  ::waitpid(host.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  host.CloseInput();
  host.CloseOutput();
  for (const pid_t server : servers) {
    EXPECT_TRUE(WaitProcessEnded(server, kServerEndLimit)) << server;
    if (!ProcessEnded(server)) ::kill(server, SIGKILL);
  }
}

TEST(SharingHostThreaded, NoChildNorThreadStaysAfterTheServerOfManyOpensHasEnded) {
  TempRegistry registry;
  const host_test::SharingNamespace space("sharing-host-" + std::to_string(::getpid()));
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
}

// Processes of this sharing namespace other than this one, running.
std::vector<pid_t> ProcessesOfTheHosts() {
  std::vector<pid_t> found;
  const pid_t self = ::getpid();
  ForEachProcess([&](pid_t pid) {
    if (pid != self && !ProcessEnded(pid) && InThisSharingNamespace(pid)) found.push_back(pid);
  });
  return found;
}

std::vector<pid_t> ServersOf(const std::vector<pid_t>& pids) {
  std::vector<pid_t> servers;
  for (const pid_t pid : pids) {
    ProcessStat stat;
    if (ReadProcessStat(pid, &stat) && stat.comm == "KServer") servers.push_back(pid);
  }
  return servers;
}

// The server a host starts runs with every signal at its default, whatever
// the host's were: SIGTERM ends it while its client still holds it.
TEST(SharingHost, TheServerOfAHostThatBlocksAndIgnoresSignalsHasNoneOfThat) {
  TempRegistry registry;
  const host_test::SharingNamespace space("sharing-signals-" + std::to_string(::getpid()));
  HMODULE media = nullptr;
  ASSERT_NO_FATAL_FAILURE(LoadAndRegister(&media));
  PipedChild host = StartPipedChild("UnusualSignalsSharingHost", "", false);
  ASSERT_GT(host.pid, 0);
  std::string line;
  bool opened = false;
  while (!opened && host.ReadLine(&line)) opened = line == "k";
  EXPECT_TRUE(opened) << "the host did not open its device";
  const std::vector<pid_t> servers = ServersOf(ProcessesOfTheHosts());
  EXPECT_EQ(servers.size(), 1u);
  for (const pid_t server : servers) {
    const SignalState state = ReadSignalState(server);
    EXPECT_TRUE(state.read);
    EXPECT_EQ(state.blocked & SignalBit(SIGTERM), 0u);
    EXPECT_EQ(state.ignored & (SignalBit(SIGPIPE) | SignalBit(SIGCHLD)), 0u);
    if (state.blocked & SignalBit(SIGTERM)) continue;  // it would end only by its grace time
    ASSERT_EQ(::kill(server, SIGTERM), 0);
    EXPECT_TRUE(WaitProcessEnded(server, kServerEndLimit)) << "a server that blocks SIGTERM";
  }
  ::kill(host.pid, SIGKILL);
  int status = 0;
  ::waitpid(host.pid, &status, 0);
  host.CloseInput();
  host.CloseOutput();
  for (const pid_t server : servers) {
    if (!WaitProcessEnded(server, kServerEndLimit)) ::kill(server, SIGKILL);
  }
}

// Hosts killed 0 to 3 ms into a DeviceSet that starts the device server:
// every host's output reaches its end, and no process of theirs stays
// beyond the grace time of a server whose clients have gone.
TEST(SharingHost, HostsKilledWhileTheyStartTheServerLeaveNothingBeyondItsGraceTime) {
  TempRegistry registry;
  const host_test::SharingNamespace space("sharing-killed-" + std::to_string(::getpid()));
  HMODULE media = nullptr;
  ASSERT_NO_FATAL_FAILURE(LoadAndRegister(&media));
  // What the check below looks at is where the hosts' servers run: a host
  // that keeps its device open shows its server there, and is then killed
  // as the others are.
  {
    PipedChild keeper = StartPipedChild("KeptSharingHost", "", false);
    ASSERT_GT(keeper.pid, 0);
    std::string line;
    bool opened = false;
    while (!opened && keeper.ReadLine(&line)) opened = line == "k";
    EXPECT_TRUE(opened) << "the keeping host did not open its device";
    const std::vector<pid_t> seen = ProcessesOfTheHosts();
    EXPECT_EQ(ServersOf(seen).size(), 1u) << "the kept server is not seen among " << List(seen);
    ::kill(keeper.pid, SIGKILL);
    int status = 0;
    ::waitpid(keeper.pid, &status, 0);
    keeper.CloseInput();
    keeper.CloseOutput();
  }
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
  std::vector<pid_t> stay = ProcessesOfTheHosts();
  while (!stay.empty() && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    stay = ProcessesOfTheHosts();
  }
  EXPECT_TRUE(stay.empty()) << "left by killed hosts: " << List(stay) << "; seed " << seed;
  for (const pid_t pid : stay) ::kill(pid, SIGKILL);
}

}  // namespace
