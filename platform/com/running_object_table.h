#pragma once
// The running object table over local stream sockets. Register listens on
// an abstract-namespace socket named after the moniker (platform/sync/
// shared_names.h), GetObject connects to it; the name vanishes with the
// registering process, so no registration outlives it, and peers of another
// user are refused on both sides. What crosses a connection is the business
// of the marshal the process installs (a proxy on the looking side, a
// server loop on the registering side).
#include <cstdint>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

inline constexpr HRESULT MK_E_UNAVAILABLE = MakeHr(0x800401E3u);
inline constexpr HRESULT MK_E_NOOBJECT = MakeHr(0x800401E5u);

inline constexpr IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IRunningObjectTable = {
    0x00000010, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A moniker: only item monikers exist here.
struct IMoniker : IUnknown {
  // The delimiter followed by the item text.
  virtual HRESULT GetDisplayText(BSTR* text) = 0;

 protected:
  ~IMoniker() = default;
};

// The calls the system makes, in their slot order.
struct IRunningObjectTable : IUnknown {
  // flags are accepted and ignored; a name already registered (by any
  // process of this user) gives HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS).
  virtual HRESULT Register(DWORD flags, IUnknown* object, IMoniker* name, DWORD* cookie) = 0;
  virtual HRESULT Revoke(DWORD cookie) = 0;
  // MK_E_UNAVAILABLE when nothing is registered under the name.
  virtual HRESULT GetObject(IMoniker* name, IUnknown** object) = 0;

 protected:
  ~IRunningObjectTable() = default;
};

HRESULT CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, IMoniker** moniker);
HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable** table);

// How objects cross the table's connections.
struct RunningObjectMarshal {
  // Serves one accepted connection (a peer of this user) until it ends;
  // runs on a thread of its own and owns the socket.
  void (*serve)(IUnknown* object, int socket);
  // Makes the local object for a registration that accepted a connection
  // (socket owned); the object may open more connections to the address.
  HRESULT (*proxy)(const std::string& address, int socket, IUnknown** object);
};
// Installed once per process, before the table is used.
void SetRunningObjectMarshal(const RunningObjectMarshal* marshal);

// The socket address of a moniker's display text (abstract namespace, no
// leading zero byte).
std::string RunningObjectAddress(const std::u16string& displayText);
// A connected socket to an address whose listener is a process of this
// user, or -1 with the last error (ERROR_FILE_NOT_FOUND when nothing
// listens, ERROR_ACCESS_DENIED for another user's listener, ERROR_TIMEOUT
// when the listener's queue stayed full for the handshake bound).
int ConnectRunningObject(const std::string& address);

// The bound on connecting and on a marshal's first exchange, so a
// registration that stopped answering fails its lookups instead of
// holding them. The test hook sets it (0 restores the default).
inline constexpr int kRunningObjectHandshakeMs = 5000;
int RunningObjectHandshakeMs();
void SetRunningObjectHandshakeMsForTests(int ms);

// Test hook: accept calls made by this process's registrations so far.
uint64_t RunningObjectAcceptCallsForTests();
