// KServer: holds one device object for the live sources of several
// processes. Started with (class, client pid, item name[, module path]) as
// separate arguments; it creates the device object, registers it under the
// item name (or the ready event's name), signals its ready event and serves
// every connection on its own thread. It ends when its stop event is
// signalled, or a grace time after its last client detached or ended.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "live/device_interfaces.h"
#include "live/plugin_loader.h"
#include "live/server/device_proxy.h"
#include "live/server/device_server.h"
#include "live/server/server_names.h"
#include "platform/com/apartment.h"
#include "platform/com/class_table.h"
#include "platform/com/running_object_table.h"
#include "platform/process/process.h"
#include "platform/sync/named_event.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/event.h"
#include "platform/threads/scoped_handle.h"

namespace {

// Exit codes: the client sees any early end as ERROR_PROCESS_ABORTED.
constexpr int kBadArguments = 2;
constexpr int kNoDevice = 3;
constexpr int kNoRegistration = 4;
constexpr int kNoEvents = 5;

bool ParsePid(const char* text, DWORD* pid) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (!*text || *end || v > 0xFFFFFFFFull) return false;
  *pid = static_cast<DWORD>(v);
  return true;
}

// A server runs detached, its error output on /dev/null. With
// ZT_SERVER_LOG_DIR set (CI sets it) that output goes to a file of the
// server's own in that folder instead, so what a server reports there (a
// sanitizer's findings among it) is kept for whoever started the run.
void KeepErrorOutput() {
  const char* folder = std::getenv("ZT_SERVER_LOG_DIR");
  if (!folder || !*folder) return;
  const std::string path = std::string(folder) + "/KServer." + std::to_string(getpid()) + ".log";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::dup2(fd, 2);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  KeepErrorOutput();
  if (argc < 4 || argc > 5) return kBadArguments;
  CLSID clsid{};
  DWORD clientPid = 0;
  if (CLSIDFromString(Utf8ToUtf16(argv[1]).c_str(), &clsid) != S_OK || !ParsePid(argv[2], &clientPid))
    return kBadArguments;
  const std::u16string item = Utf8ToUtf16(argv[3]);
  const std::u16string module = argc == 5 ? Utf8ToUtf16(argv[4]) : std::u16string();
  CoInitializeEx(nullptr, 0);

  IKLiveDevice* device = nullptr;
  HRESULT hr =
      !module.empty()
          ? LoadPluginObject(1, module.c_str(), clsid, IID_IKLiveDevice, reinterpret_cast<void**>(&device), nullptr)
          : CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IKLiveDevice, reinterpret_cast<void**>(&device));
  if (FAILED(hr) || !device) return kNoDevice;

  const DWORD self = GetCurrentProcessId();
  const std::u16string readyName = ReadyEventName(clsid, self);
  const std::u16string stopName = StopEventName(self);
  DeviceServer* server = DeviceServer::Create(device, clientPid);
  device->Release();
  if (!server) return kNoDevice;

  InstallDeviceSharingMarshal();
  IRunningObjectTable* table = nullptr;
  IMoniker* moniker = nullptr;
  DWORD cookie = 0;
  hr = GetRunningObjectTable(0, &table);
  if (SUCCEEDED(hr)) hr = CreateItemMoniker(u"!", item.empty() ? readyName.c_str() : item.c_str(), &moniker);
  if (SUCCEEDED(hr)) hr = table->Register(0, server, moniker, &cookie);
  if (moniker) moniker->Release();
  const bool registered = SUCCEEDED(hr);
  // Another server holds the name already: the client's lookup finds that one.
  if (!registered && hr != HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) return kNoRegistration;

  ScopedHandle stop(CreateEventW(nullptr, TRUE, FALSE, stopName.c_str()));
  ScopedHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
  if (!stop || !ready) {
    if (registered) table->Revoke(cookie);
    return kNoEvents;
  }
  SetEvent(ready.Get());

  using Clock = std::chrono::steady_clock;
  bool alone = false;
  Clock::time_point aloneSince{};
  if (registered) {
    for (;;) {
      if (WaitForSingleObject(stop.Get(), 50) == WAIT_OBJECT_0) break;
      // A client is an attached process that runs, or a proxy still connected
      // (its process may be one this server cannot watch).
      if (server->LiveClients() > 0 || server->OpenSessions() > 0) {
        alone = false;
        continue;
      }
      if (!alone) {
        alone = true;
        aloneSince = Clock::now();
      }
      if (Clock::now() - aloneSince >= std::chrono::milliseconds(kServerGraceMs)) break;
    }
    // No new connections from here; the open ones end with the process.
    table->Revoke(cookie);
  } else {
    // Stay until the client has seen the ready event.
    WaitForSingleObject(stop.Get(), 1000);
  }
  ready.Reset();
  stop.Reset();
  RemoveNamedEvent(readyName.c_str());
  RemoveNamedEvent(stopName.c_str());
  // Connection threads may still use the device: the process ends without
  // unwinding them.
  std::_Exit(0);
}
