#pragma once
// The KServer's side of a shared device: it serves each connection on its
// own thread, keeps the readers of every proxy session (a session whose
// connections have all closed is a client that died: its readers go), and
// counts the attached client processes, an attachment ending with
// ProcessDetach or with the end of its process. A session is its
// connections' token together with their process (as the kernel reports
// the peer), and a reader identifier works only in the session that added
// it: another process can neither read nor remove it. Frames go out in
// slots of a frame ring leased to the session until it returns them or
// closes; a session holds at most kSessionSlots at a time, and a frame that
// finds no slot (a reader that holds its frames, or a full ring) goes in the
// reply instead, so no reader waits for another.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "live/device_interfaces.h"
#include "platform/com/object_base.h"

class FrameRing;

inline constexpr IID IID_IKDeviceServer = {
    0x7C0E5E21, 0x2B47, 0x4C53, {0x9A, 0x41, 0x6E, 0x0B, 0x5D, 0x2A, 0x11, 0x04}};

class DeviceServer : public ComObjectRoot, public IUnknown {
 public:
  using Interfaces = InterfaceMap<IUnknown, InterfaceAs<IUnknown, IID_IKDeviceServer>>;
  static constexpr bool kHoldsModuleLock = false;

  // A new server with one reference (null when memory runs out). It holds a
  // reference to the device; clientPid (0: none) counts as attached.
  static DeviceServer* Create(IKLiveDevice* device, DWORD clientPid);

  // Serves one connection until it closes or sends what does not decode; owns the socket.
  void Serve(int socket);
  // Attached processes still running (ended ones are dropped on the way).
  size_t LiveClients();
  // Sessions with a connection open.
  size_t OpenSessions();
  // Slots leased to sessions.
  size_t LeasedSlots();

  static constexpr uint32_t kRingSlots = 16;
  static constexpr uint32_t kSessionSlots = 4;

 protected:
  DeviceServer(IKLiveDevice* device, DWORD clientPid);
  ~DeviceServer();

 private:
  void Attach(DWORD pid);
  void Detach(DWORD pid);
  struct SessionKey {
    uint32_t pid;
    uint64_t token;
    bool operator<(const SessionKey& o) const { return pid != o.pid ? pid < o.pid : token < o.token; }
  };
  void SessionOpened(const SessionKey& session);
  void SessionClosed(const SessionKey& session);
  bool Owns(const SessionKey& session, int64_t reader);
  bool OthersOpen(const SessionKey& session);
  struct Lease {
    std::shared_ptr<FrameRing> ring;
    uint32_t slot = 0;
  };
  // A slot of at least `bytes` leased to the session (lease id in *id), or
  // false when none is to be had.
  bool LeaseSlot(const SessionKey& session, uint64_t bytes, uint64_t* id, Lease* lease);
  void ReturnSlots(const SessionKey& session, const std::vector<uint64_t>& ids);
  void FreeLocked(const Lease& lease);

  struct Attachment {
    int count = 0;
    int pidfd = -1;
  };
  struct Session {
    int connections = 0;
    std::set<int64_t> readers;
    std::map<uint64_t, Lease> leases;
  };
  IKLiveDevice* m_device;
  IZTDevice* m_ztDevice = nullptr;
  std::mutex m_lock;
  std::map<DWORD, Attachment> m_attached;
  std::map<SessionKey, Session> m_sessions;
  // The ring new frames go to, and which of its slots are leased; rings it
  // replaced live on while leases hold them.
  std::shared_ptr<FrameRing> m_ring;
  std::vector<uint8_t> m_busy;
  bool m_noRing = false;  // the system refused a ring: every frame goes in its reply
  uint64_t m_nextLease = 1;
};

// The marshal's serve entry: object is a registered DeviceServer.
void ServeDeviceConnection(IUnknown* object, int socket);
