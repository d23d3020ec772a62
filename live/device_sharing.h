#pragma once
// The live source's side of device sharing: finding a device object in the
// running object table, starting the KServer process for a device and
// stopping one that failed to start.
#include <string>

#include "live/device_interfaces.h"
#include "platform/process/process.h"

// "KDevice_I:" and the device name, every space replaced by "_".
std::u16string DeviceItemName(const OLECHAR* deviceName);

// The object registered under the item name (an item moniker with "!").
HRESULT FindRunningObject(const OLECHAR* itemName, IUnknown** object);

// Starts "KServer.exe" beside this module for the class (arguments: class,
// this process's id, the item name, the module path when given), waits for
// its ready event and looks its object up. The server is stopped when it
// does not become ready, ends early or registers nothing usable.
HRESULT LaunchDeviceServer(REFCLSID clsid, IKLiveDevice** device, PROCESS_INFORMATION* information,
                           const OLECHAR* itemName, const OLECHAR* modulePath);

// Signals the server's stop event, waits up to timeoutMs for its end, then
// terminates it; the handles are closed.
void StopDeviceServer(PROCESS_INFORMATION* information, DWORD timeoutMs);

inline constexpr DWORD kServerReadyTimeoutMs = 5000;
inline constexpr DWORD kServerStopTimeoutMs = 5000;
inline constexpr int kServerLookups = 30;
inline constexpr DWORD kServerLookupPauseMs = 20;
