#pragma once
// The device proxy: a shared device as the live source sees it, answering
// IKLiveDevice and IZTDevice over connections to the KServer process (every
// other interface gets E_NOINTERFACE, so the live source's own properties
// and formats stay in charge). Each call takes an idle connection or opens
// one, so concurrently blocking callers never wait on each other. A dead
// server, or one that does not answer a new connection's hello within the
// handshake bound, fails the call with HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE).
#include <string>

#include "platform/com/unknown.h"

// The proxy for a registration that accepted the connection `socket` (owned).
HRESULT CreateDeviceProxy(const std::string& address, int socket, IUnknown** object);

// The marshal of the running object table for shared devices: proxies on
// the looking side, the KServer's connection loop on the registering side.
// Idempotent.
void InstallDeviceSharingMarshal();
