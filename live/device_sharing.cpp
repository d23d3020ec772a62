/*
 * Starts a device's server process, finds the object it registers in the running object table, and
 * stops the server when the start does not work out. LaunchDeviceServer drives the sequence: start
 * the process, wait for its ready event, poll FindRunningObject, then ask the object for
 * IKLiveDevice. Each failure after the process has started goes through StopDeviceServer, so a
 * failed launch keeps no process handles. The two processes meet through names: the ready event's
 * is built from the class and the server's process id, the stop event's from the id alone.
 */
#include "live/device_sharing.h"

#include <mutex>
#include <vector>

#include "core/media/core_module_client.h"
#include "core/text/replace_in_string.h"
#include "live/plugin_loader.h"
#include "live/props_interfaces.h"
#include "live/server/device_proxy.h"
#include "live/server/server_names.h"
#include "platform/base/last_error.h"
#include "platform/com/running_object_table.h"
#include "platform/sync/named_event.h"
#include "platform/threads/event.h"
#include "platform/threads/scoped_handle.h"

namespace {

// Asked of a found object in this order before the query that decides; a refusal here does not
// affect the launch.
constexpr IID kIdProbes[] = {
    {0x4F366020, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}},
    {0x4F366A00, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}},
    {0x4F366170, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}},
    {0x4F367A40, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}},
    {0x4F366105, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}},
    {0xCD799F70, 0x3FD4, 0x4237, {0x92, 0xD4, 0xD1, 0x87, 0xB5, 0x88, 0xD9, 0x99}},
    {0xCD799F77, 0x3FD4, 0x4237, {0x92, 0xD4, 0xD1, 0x87, 0xB5, 0x88, 0xD9, 0x99}},
    {0x4F367A10, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}},
    {0x082DA400, 0xEEC4, 0x4EF1, {0x84, 0x1E, 0x3A, 0x28, 0x0E, 0x7D, 0x03, 0x83}},
    IID_IZTProps,
    {0x10DB43C6, 0x89AF, 0x4CD2, {0x90, 0xA4, 0xFB, 0x91, 0xB3, 0x2D, 0xB3, 0xE0}},  // IZTReader
    IID_IZTDevice,
    IID_IZTFormat,
    {0xCD799B77, 0x3FD4, 0x4237, {0x92, 0xD4, 0xD1, 0x87, 0xB5, 0x88, 0xD9, 0x99}},  // IZTSource
    IID_IKLiveDevice,
};

std::u16string GuidText(REFCLSID clsid) {
  OLECHAR text[kGuidTextLength + 1] = {};
  StringFromGUID2(clsid, text, kGuidTextLength + 1);
  return text;
}

// The do-while gives "0" for zero; 407 is built from the back as "7", "07", "407".
std::u16string Decimal(DWORD v) {
  std::u16string s;
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v);
  return s;
}

// The system's command-line text of the start, for the log only: the
// arguments themselves travel as a vector, so no quoting can split them.
std::u16string CommandLineText(const std::vector<std::u16string>& a) {
  std::u16string line = u"\"" + a[0] + u"\" " + a[1] + u" " + a[2] + u" ";
  if (a.size() == 5) return line + u"\"" + a[3] + u"\" " + a[4];
  return line + a[3];
}

// Zeroing the structure makes a second call harmless and lets StopDeviceServer return at once on
// its zero process id.
void CloseProcessHandles(PROCESS_INFORMATION* p) {
  if (p->hThread) CloseHandle(p->hThread);
  if (p->hProcess) CloseHandle(p->hProcess);
  *p = PROCESS_INFORMATION{};
}

}  // namespace

// "ZT Pattern 1" becomes "KDevice_I:ZT_Pattern_1". The replacement can work inside the string's
// own buffer because both texts are one character long.
std::u16string DeviceItemName(const OLECHAR* deviceName) {
  std::u16string item = u"KDevice_I:";
  if (deviceName) item += deviceName;
  ReplaceInString(item.data(), u" ", u"_", -1);
  return item;
}

HRESULT FindRunningObject(const OLECHAR* itemName, IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  static std::once_flag installed;
  // Runs before the first table access; threads arriving meanwhile wait here until it has
  // finished.
  std::call_once(installed, InstallDeviceSharingMarshal);
  IRunningObjectTable* table = nullptr;
  HRESULT hr = GetRunningObjectTable(0, &table);
  if (FAILED(hr)) return hr;
  IMoniker* moniker = nullptr;
  hr = CreateItemMoniker(u"!", itemName ? itemName : u"", &moniker);
  if (SUCCEEDED(hr)) {
    hr = table->GetObject(moniker, object);
    moniker->Release();
  }
  table->Release();
  return hr;
}

void StopDeviceServer(PROCESS_INFORMATION* p, DWORD timeoutMs) {
  if (!p || p->dwProcessId == 0) return;
  const std::u16string stopName = StopEventName(p->dwProcessId);
  // Manual-reset, so the signal stays set even if the server starts waiting later.
  ScopedHandle stop(CreateEventW(nullptr, TRUE, FALSE, stopName.c_str()));
  if (stop) SetEvent(stop.Get());
  // Without a process handle this is false, and the terminate step below is skipped as well.
  const bool ended = p->hProcess && WaitForSingleObject(p->hProcess, timeoutMs) == WAIT_OBJECT_0;
  stop.Reset();
  if (!ended && p->hProcess) {
    TerminateProcess(p->hProcess, 0xFFFFFFFFu);
    // Termination may complete after the call returns, so the end is waited for before the name is
    // removed.
    WaitForSingleObject(p->hProcess, timeoutMs);
  }
  // A server that is gone leaves no names behind, whatever its ending.
  if (p->hProcess && WaitForSingleObject(p->hProcess, 0) == WAIT_OBJECT_0) RemoveNamedEvent(stopName.c_str());
  CloseProcessHandles(p);
}

HRESULT LaunchDeviceServer(REFCLSID clsid, IKLiveDevice** device, PROCESS_INFORMATION* information,
                           const OLECHAR* itemName, const OLECHAR* modulePath) {
  if (!device) return E_POINTER;
  *device = nullptr;
  const std::u16string self = LiveModuleFileName();
  const size_t slash = self.find_last_of(u'/');
  // The trailing slash is kept: "/opt/live/x.so" gives "/opt/live/". A path without a slash gives
  // a bare program name.
  const std::u16string folder = slash == std::u16string::npos ? std::u16string() : self.substr(0, slash + 1);
  std::vector<std::u16string> arguments = {folder + u"KServer.exe", GuidText(clsid), Decimal(GetCurrentProcessId()),
                                           itemName ? itemName : u""};
  if (modulePath && *modulePath) arguments.push_back(modulePath);
  const std::u16string line = CommandLineText(arguments);
  STARTUPINFOW startup{sizeof(STARTUPINFOW)};
  PROCESS_INFORMATION p{};
  // The server outlives this host: it must not hold the host's standard
  // descriptors (a reader of the host's output would wait for it) nor share
  // its terminal's process group (Ctrl-C there would end every host's device).
  if (!CreateProcessW(arguments, line.c_str(), DETACHED_PROCESS, &startup, &p))
    return HRESULT_FROM_WIN32(GetLastError());
  CloseHandle(p.hThread);
  // Cleared so that CloseProcessHandles cannot close the same handle again; the caller's copy has
  // no thread handle either.
  p.hThread = nullptr;

  // The name needs the server's process id, so the event can be created only after the start.
  // Manual reset keeps a signal that arrives before the wait.
  const std::u16string readyName = ReadyEventName(clsid, p.dwProcessId);
  ScopedHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
  DWORD wait = WAIT_FAILED;
  if (ready) {
    // The process handle ends the wait early if the server dies. If both are signalled, the lower
    // index wins and the server counts as ready.
    HANDLE both[2] = {ready.Get(), p.hProcess};
    wait = WaitForMultipleObjects(2, both, FALSE, kServerReadyTimeoutMs);
    ready.Reset();
  }
  if (wait != WAIT_OBJECT_0) {
    StopDeviceServer(&p, kServerStopTimeoutMs);
    // StopDeviceServer has cleared p by now; readyName was built beforehand and is still valid.
    RemoveNamedEvent(readyName.c_str());
    // An early end and a failed event creation or wait all report ERROR_PROCESS_ABORTED.
    return HRESULT_FROM_WIN32(wait == WAIT_TIMEOUT ? ERROR_TIMEOUT : ERROR_PROCESS_ABORTED);
  }

  IUnknown* found = nullptr;
  HRESULT lookup = S_OK;
  {
    HostManifestActivation manifest;
    // Without an item name the object is looked up under the ready event's name, which is unique
    // to this server process.
    const OLECHAR* name = itemName ? itemName : readyName.c_str();
    // At most 30 tries with 20 ms pauses, so about 600 ms plus the lookups themselves.
    for (int i = 0; i < kServerLookups; ++i) {
      lookup = FindRunningObject(name, &found);
      if (SUCCEEDED(lookup) && found) break;
      found = nullptr;
      Sleep(kServerLookupPauseMs);
    }
  }
  if (found) {
    IUnknown* answers[std::size(kIdProbes)] = {};
    for (size_t i = 0; i < std::size(kIdProbes); ++i)
      found->QueryInterface(kIdProbes[i], reinterpret_cast<void**>(&answers[i]));
    for (IUnknown* a : answers)
      if (a) a->Release();
    if (FAILED(found->QueryInterface(IID_IKLiveDevice, reinterpret_cast<void**>(device)))) *device = nullptr;
  }
  if (!*device) {
    if (found) found->Release();
    StopDeviceServer(&p, kServerStopTimeoutMs);
    RemoveNamedEvent(readyName.c_str());
    // A failed last lookup gives its own code; an object without IKLiveDevice leaves lookup
    // successful and gives E_NOINTERFACE.
    return FAILED(lookup) ? lookup : E_NOINTERFACE;
  }
  // The device pointer holds its own reference from QueryInterface.
  found->Release();
  if (information) {
    *information = p;
  } else {
    // Closing the handle does not end the server; a caller that passes information owns the
    // process handle instead.
    CloseProcessHandles(&p);
  }
  return S_OK;
}
