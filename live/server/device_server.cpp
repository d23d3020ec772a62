/*
 * Lets client processes use one device over sockets. ServeDeviceConnection gets the server from an
 * object, and Serve answers one connection's requests in a loop until it ends. Connections with
 * the same peer pid and session token share a session, which owns the readers it added and the
 * ring slots leased for its frames; the last one to close gives both back. A frame travels in a
 * leased slot if one can be had, otherwise through the socket. m_lock guards attachments, sessions
 * and ring, and is not held across calls into the device, because a frame wait can block.
 */
#include "live/server/device_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "core/media/core_module_interfaces.h"
#include "live/server/frame_ring.h"
#include "live/server/sharing_protocol.h"
#include "platform/com/running_object_table.h"

namespace {

using sharing::Call;
using sharing::Reply;
using sharing::Request;

constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// The process at the other end, as the kernel saw it connect (0: unknown).
uint32_t PeerPid(int socket) {
  ucred cred{};
  socklen_t length = sizeof cred;
  // A pid that is not positive, as when the peer's process is not visible in this pid namespace,
  // counts as unknown.
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || cred.pid <= 0) return 0;
  return static_cast<uint32_t>(cred.pid);
}

// Splits milliseconds into seconds and microseconds: 2500 gives 2 s and 500000 us. With 0 the
// timeval is zero, which the socket takes as no timeout at all.
void SetReceiveBound(int socket, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// A pidfd stands for the process itself, not its number, so a pid reused later is not mistaken for
// the client. Negative when it cannot be opened.
int PidFdOpen(DWORD pid) { return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)); }

// A pidfd polls readable once its process has ended; the timeout of 0 makes this a test, not a
// wait.
bool Ended(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// A BSTR for the call, freed after it; no text stays a null BSTR.
ScopedBstr CallBstr(const std::optional<std::u16string>& t) {
  return ScopedBstr(t ? SysAllocStringLen(t->data(), static_cast<UINT>(t->size())) : nullptr);
}

// Takes ownership of b and frees it after the copy. The length comes from the BSTR, so embedded
// zeros survive; null gives an empty text.
std::u16string Take(BSTR b) {
  const ScopedBstr held(b);
  return b ? std::u16string(b, SysStringLen(b)) : std::u16string();
}

// The bytes of a frame the device gave, valid while `held` is.
struct FrameBytes {
  // An owned reference. In Serve, non-null also means that the picture has not been copied to a
  // slot and must still be sent from the frame's memory.
  IKFrameObject* held = nullptr;
  const uint8_t* audio = nullptr;
  uint32_t audioBytes = 0;
  const uint8_t* picture = nullptr;
  uint32_t pictureBytes = 0;
};

// The frame's props and time, read through IKFrameObject, and where its
// audio and picture are (the frame held meanwhile).
HRESULT ReadFrame(IUnknown* frame, sharing::FrameData* data, FrameBytes* bytes) {
  // On success this reference passes to bytes->held and the caller releases it. On failure it is
  // released here and *bytes stays untouched, so the caller has nothing to undo.
  IKFrameObject* object = nullptr;
  if (FAILED(frame->QueryInterface(IID_IKFrameObject, reinterpret_cast<void**>(&object))) || !object)
    return E_NOINTERFACE;
  int32_t audioBytes = 0, videoBytes = 0;
  int64_t audio = 0, video = 0;
  HRESULT hr = object->AVPropsGet(&data->props);
  if (SUCCEEDED(hr)) hr = object->TimeGet(&data->time);
  if (SUCCEEDED(hr)) hr = object->AudioRefGet(&audioBytes, &audio);
  if (SUCCEEDED(hr)) hr = object->VideoGetBytes(&videoBytes, &video);
  // A size of 0 may come with a null address, as for a frame without audio. A negative size, or
  // bytes without an address, is refused before anything is copied from there.
  if (SUCCEEDED(hr) && (audioBytes < 0 || videoBytes < 0 || (audioBytes && !audio) || (videoBytes && !video)))
    hr = E_UNEXPECTED;
  if (SUCCEEDED(hr)) {
    bytes->audio = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(audio));
    bytes->audioBytes = static_cast<uint32_t>(audioBytes);
    bytes->picture = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(video));
    bytes->pictureBytes = static_cast<uint32_t>(videoBytes);
    bytes->held = object;
    return hr;
  }
  object->Release();
  return hr;
}

}  // namespace

// Without IZTDevice the server still serves readers and attachments; the other calls then answer
// E_NOINTERFACE. A nonzero clientPid is only recorded here, without a ProcessAttach call to the
// device.
DeviceServer::DeviceServer(IKLiveDevice* device, DWORD clientPid) : m_device(device) {
  m_device->AddRef();
  m_device->QueryInterface(IID_IZTDevice, reinterpret_cast<void**>(&m_ztDevice));
  if (clientPid) Attach(clientPid);
}

DeviceServer::~DeviceServer() {
  for (auto& [pid, a] : m_attached)
    if (a.pidfd >= 0) ::close(a.pidfd);
  if (m_ztDevice) m_ztDevice->Release();
  m_device->Release();
}

DeviceServer* DeviceServer::Create(IKLiveDevice* device, DWORD clientPid) {
  return ComObject<DeviceServer>::New(device, clientPid);
}

// Attachments are counted per process: the pidfd is opened for the first one, and later ones only
// raise the count.
void DeviceServer::Attach(DWORD pid) {
  std::lock_guard<std::mutex> guard(m_lock);
  Attachment& a = m_attached[pid];
  if (a.pidfd < 0) a.pidfd = PidFdOpen(pid);
  if (a.pidfd < 0) {
    // Already gone (or never ours to watch): no attachment.
    m_attached.erase(pid);
    return;
  }
  ++a.count;
}

// An unknown pid is ignored. After two attaches the first detach takes the count from 2 to 1 and
// keeps the pidfd; the second reaches 0 and closes it.
void DeviceServer::Detach(DWORD pid) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_attached.find(pid);
  if (it == m_attached.end()) return;
  if (--it->second.count <= 0) {
    ::close(it->second.pidfd);
    m_attached.erase(it);
  }
}

// Drops the processes that have ended, whatever their count, then gives the number of processes
// left, not of attachments.
size_t DeviceServer::LiveClients() {
  std::vector<DWORD> ended;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_attached.begin(); it != m_attached.end();) {
      if (Ended(it->second.pidfd)) {
        // Collected so that the device is called after the lock is released.
        ended.push_back(it->first);
        ::close(it->second.pidfd);
        it = m_attached.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The device hears of a process that ended as of one that detached.
  for (DWORD pid : ended) m_device->ProcessDetach(pid);
  std::lock_guard<std::mutex> guard(m_lock);
  return m_attached.size();
}

size_t DeviceServer::OpenSessions() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_sessions.size();
}

// The first connection creates the entry. Each call needs one matching SessionClosed, or the
// session's readers and slots are never given back.
void DeviceServer::SessionOpened(const SessionKey& session) {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_sessions[session].connections;
}

void DeviceServer::SessionClosed(const SessionKey& session) {
  std::set<int64_t> readers;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_sessions.find(session);
    // With three connections the first two closes stop here, at 2 and 1; the third reaches 0 and
    // cleans up.
    if (it == m_sessions.end() || --it->second.connections > 0) return;
    readers = std::move(it->second.readers);
    // No connection is left to read the session's slots: they are free again.
    for (const auto& [id, lease] : it->second.leases) FreeLocked(lease);
    m_sessions.erase(it);
  }
  for (int64_t id : readers) m_device->ReaderRemove(id);
}

// Includes leases in rings that have since been replaced.
size_t DeviceServer::LeasedSlots() {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t n = 0;
  for (const auto& [key, s] : m_sessions) n += s.leases.size();
  return n;
}

// The caller holds m_lock and erases the lease itself; this only clears the busy mark.
void DeviceServer::FreeLocked(const Lease& lease) {
  // Slots of a ring that was replaced are never leased again: the ring goes with its last lease.
  if (lease.ring == m_ring) m_busy[lease.slot] = 0;
}

// False is no error: Serve then sends the frame through the socket, and *id and *lease are not to
// be used.
bool DeviceServer::LeaseSlot(const SessionKey& session, uint64_t bytes, uint64_t* id, Lease* lease) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_noRing || bytes > sharing::kMaxSlotBytes) return false;
  auto it = m_sessions.find(session);
  // A session at its limit gets no slot until it returns one, which it can do with its next frame
  // request.
  if (it == m_sessions.end() || it->second.leases.size() >= kSessionSlots) return false;
  try {
    if (!m_ring || m_ring->SlotBytes() < bytes) {
      // Room for frames a little larger (audio varies), in whole pages.
      uint64_t slotBytes = (bytes + bytes / 8 + 4095) & ~uint64_t{4095};
      // For 100000 bytes the sum is 116595, rounded down to 114688, or 28 pages. The cap cannot
      // make a slot too small, since larger frames were refused above.
      if (slotBytes > sharing::kMaxSlotBytes) slotBytes = sharing::kMaxSlotBytes;
      std::shared_ptr<FrameRing> ring = FrameRing::Create(kRingSlots, slotBytes);
      if (!ring) {
        // If the very first ring cannot be made, no later call tries again. If only a larger one
        // fails, the present ring goes on serving the frames that fit.
        m_noRing = !m_ring;
        return false;
      }
      // The marks are sized before the ring is installed, so a failed allocation cannot leave a
      // new ring without them.
      m_busy.assign(kRingSlots, 0);
      m_ring = std::move(ring);
    }
    // The lowest free slot: the pages in use stay few.
    uint32_t slot = 0;
    while (slot < kRingSlots && m_busy[slot]) ++slot;
    if (slot == kRingSlots) return false;
    *id = m_nextLease;
    *lease = Lease{m_ring, slot};
    // This can throw, so the counter and the busy mark change only after it; on failure the slot
    // is still free.
    it->second.leases.emplace(*id, *lease);
    ++m_nextLease;
    m_busy[slot] = 1;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void DeviceServer::ReturnSlots(const SessionKey& session, const std::vector<uint64_t>& ids) {
  if (ids.empty()) return;
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_sessions.find(session);
  if (it == m_sessions.end()) return;
  // Only the session's own leases, each once: a stale or repeated return does nothing.
  for (uint64_t id : ids) {
    auto lease = it->second.leases.find(id);
    if (lease == it->second.leases.end()) continue;
    FreeLocked(lease->second);
    it->second.leases.erase(lease);
  }
}

bool DeviceServer::Owns(const SessionKey& session, int64_t reader) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_sessions.find(session);
  // Looks up with find, because operator[] would create a session by merely asking.
  return it != m_sessions.end() && it->second.readers.count(reader) != 0;
}

// Sessions differ by pid or token, so a second proxy in the same process counts as another. An
// open connection is enough, even with no reader.
bool DeviceServer::OthersOpen(const SessionKey& session) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (const auto& [key, s] : m_sessions)
    if (s.connections > 0 && (key.pid != session.pid || key.token != session.token)) return true;
  return false;
}

// Owns the socket and blocks until the peer closes, a message cannot be read or decoded, or a
// reply cannot be sent.
void DeviceServer::Serve(int socket) {
  sharing::SizeBuffersForFrames(socket);
  const uint32_t peer = PeerPid(socket);
  std::vector<uint8_t> body;
  Request request;
  // A peer that connects and says nothing holds this thread only so long.
  SetReceiveBound(socket, RunningObjectHandshakeMs());
  if (!sharing::ReadMessage(socket, sharing::kMaxRequestBytes, &body) ||
      !sharing::DecodeRequest(body.data(), body.size(), &request) || request.call != Call::Hello) {
    ::close(socket);
    return;
  }
  Reply hello;
  hello.call = Call::Hello;
  // A peer of another version still gets a reply saying so before the socket closes.
  hello.hr = request.version == sharing::kVersion ? S_OK : E_NOTIMPL;
  if (!sharing::WriteMessage(socket, sharing::EncodeReply(hello)) || FAILED(hello.hr)) {
    ::close(socket);
    return;
  }
  // Idle connections of a proxy wait for their next call as long as it likes.
  SetReceiveBound(socket, 0);
  // The pid is the kernel's, not the one in the hello, so equal tokens from pids 100 and 200 make
  // two sessions.
  const SessionKey session{peer, request.session};
  // From here on the loop may only be left towards SessionClosed below, so the cases break and do
  // not return.
  SessionOpened(session);
  // The ring whose descriptor this connection's peer has.
  uint64_t handed = 0;
  while (sharing::ReadMessage(socket, sharing::kMaxRequestBytes, &body) &&
         sharing::DecodeRequest(body.data(), body.size(), &request) && request.call != Call::Hello) {
    Reply reply;
    reply.call = request.call;
    FrameBytes bytes;
    // Keeps the ring alive until its descriptor is sent, even if a larger frame on another
    // connection replaces m_ring meanwhile.
    std::shared_ptr<FrameRing> ring;
    try {
      switch (request.call) {
        case Call::ReaderAdd: {
          int64_t id = 0;
          reply.hr = m_device->ReaderAdd(&id);
          reply.id = id;
          if (SUCCEEDED(reply.hr)) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sessions[session].readers.insert(id);
          }
          break;
        }
        case Call::ReaderRemove: {
          // Another session's reader gets the same answer as one that does not exist.
          if (!Owns(session, request.id)) {
            reply.hr = kNotFound;
            break;
          }
          reply.hr = m_device->ReaderRemove(request.id);
          std::lock_guard<std::mutex> guard(m_lock);
          m_sessions[session].readers.erase(request.id);
          break;
        }
        case Call::ReaderFrameGet: {
          // Done first, so slots the client has let go can serve this very frame, and even when
          // the reader turns out to be unknown.
          ReturnSlots(session, request.returns);
          if (!Owns(session, request.id)) {
            // As the device answers a reader it does not know.
            reply.hr = kNotFound;
            reply.id = 0;
            break;
          }
          int64_t id = request.id;
          IUnknown* frame = nullptr;
          const ScopedBstr command = CallBstr(request.text1);
          reply.hr = m_device->ReaderFrameGet(&id, &frame, request.wait, command.Get());
          reply.id = id;
          if (id != request.id) {
            // Forgotten or removed by the device.
            std::lock_guard<std::mutex> guard(m_lock);
            m_sessions[session].readers.erase(request.id);
          }
          if (frame) {
            sharing::FrameData data;
            const HRESULT read = ReadFrame(frame, &data, &bytes);
            // ReadFrame took its own reference, so this one can go whether the read succeeded or
            // not.
            frame->Release();
            if (FAILED(read)) {
              reply.hr = read;
              break;
            }
            // The proxy works out the same offset from the picture size in the reply, so both
            // sides must use this function.
            const uint64_t audioAt = sharing::SlotAudioOffset(bytes.pictureBytes);
            uint64_t lease = 0;
            Lease slot;
            if (LeaseSlot(session, audioAt + bytes.audioBytes, &lease, &slot)) {
              // The one copy of the frame, into the slot the reader maps.
              uint8_t* at = slot.ring->Slot(slot.slot);
              if (bytes.pictureBytes) std::memcpy(at, bytes.picture, bytes.pictureBytes);
              if (bytes.audioBytes) std::memcpy(at + audioAt, bytes.audio, bytes.audioBytes);
              // Once copied, the frame goes back to the device before the possibly slow send.
              bytes.held->Release();
              bytes.held = nullptr;
              reply.slot = sharing::SlotRef{slot.ring->Id(), slot.ring->Slots(), slot.ring->SlotBytes(), slot.slot,
                                            lease,           bytes.pictureBytes, bytes.audioBytes};
              ring = std::move(slot.ring);
            } else {
              // Only the audio goes into the reply; bytes.held stays set, so the picture follows
              // from the frame's memory.
              data.audio.assign(bytes.audio, bytes.audio + bytes.audioBytes);
            }
            reply.frame = std::move(data);
          }
          break;
        }
        // A process attaches and detaches itself only.
        case Call::ProcessAttach:
          if (peer && request.pid != peer) {
            reply.hr = E_ACCESSDENIED;
            break;
          }
          Attach(request.pid);
          reply.hr = m_device->ProcessAttach(request.pid);
          break;
        case Call::ProcessDetach:
          if (peer && request.pid != peer) {
            reply.hr = E_ACCESSDENIED;
            break;
          }
          Detach(request.pid);
          reply.hr = m_device->ProcessDetach(request.pid);
          break;
        default:
          if (!m_ztDevice) {
            reply.hr = E_NOINTERFACE;
            break;
          }
          switch (request.call) {
            case Call::DeviceGetCount:
              reply.hr = m_ztDevice->DeviceGetCount(static_cast<eZTDeviceType>(request.type), &reply.value);
              break;
            case Call::DeviceGetByIndex: {
              BSTR name = nullptr;
              reply.hr = m_ztDevice->DeviceGetByIndex(static_cast<eZTDeviceType>(request.type), request.index, &name,
                                                      &reply.value);
              // Taken whatever the result, so a name given along with a failure is freed too.
              if (name) reply.name = Take(name);
              break;
            }
            case Call::DeviceSet: {
              const ScopedBstr param = CallBstr(request.text1);
              reply.hr = m_ztDevice->DeviceSet(static_cast<eZTDeviceType>(request.type), request.index, param.Get());
              break;
            }
            case Call::DeviceGet: {
              BSTR name = nullptr;
              reply.hr = m_ztDevice->DeviceGet(static_cast<eZTDeviceType>(request.type), &reply.value, &name);
              if (name) reply.name = Take(name);
              break;
            }
            case Call::DeviceOpen: {
              const ScopedBstr config = CallBstr(request.text1), props = CallBstr(request.text2);
              reply.hr = m_ztDevice->DeviceOpen(config.Get(), props.Get());
              break;
            }
            case Call::DeviceShowProps: {
              const ScopedBstr kind = CallBstr(request.text1);
              // For this call the index field carries the window id.
              reply.hr = m_ztDevice->DeviceShowProps(static_cast<eZTDeviceType>(request.type), kind.Get(),
                                                     static_cast<LONG>(request.index));
              break;
            }
            case Call::DeviceClose:
              // The server decides when the shared device closes for good:
              // not while another client may read it.
              reply.hr = OthersOpen(session) ? S_FALSE : m_ztDevice->DeviceClose();
              break;
            default:
              reply.hr = E_NOTIMPL;
              break;
          }
      }
    } catch (const std::bad_alloc&) {
      // A slot leased meanwhile stays the session's until it closes.
      if (bytes.held) bytes.held->Release();
      bytes.held = nullptr;
      // Otherwise a descriptor could go out with a reply that names no slot.
      ring.reset();
      // Starts afresh so that no half-filled frame is sent. The call is set again because the
      // proxy drops a connection whose reply names a different one.
      reply = Reply{};
      reply.call = request.call;
      reply.hr = E_OUTOFMEMORY;
    }
    bool sent;
    if (bytes.held) {
      // No slot: the picture follows the reply from the frame's own memory.
      sent = sharing::WriteMessage(socket, sharing::EncodeReplyHead(reply, bytes.pictureBytes)) &&
             sharing::WriteBytes(socket, bytes.picture, bytes.pictureBytes);
      bytes.held->Release();
    } else if (ring && ring->Id() != handed) {
      // The descriptor goes out once per ring: two frames in ring 5 pass it with the first only,
      // and a move to ring 6 passes the new one.
      sent = sharing::WriteMessageWithDescriptor(socket, sharing::EncodeReply(reply), ring->ReaderDescriptor());
      if (sent) handed = ring->Id();
    } else {
      sent = sharing::WriteMessage(socket, sharing::EncodeReply(reply));
    }
    // After a failed or partial write the peer could no longer tell where a message starts, so the
    // connection ends.
    if (!sent) break;
  }
  ::close(socket);
  SessionClosed(session);
}

void ServeDeviceConnection(IUnknown* object, int socket) {
  IUnknown* self = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IKDeviceServer, reinterpret_cast<void**>(&self))) || !self) {
    ::close(socket);
    return;
  }
  // The cast relies on QueryInterface giving the DeviceServer's own IUnknown for this id. The
  // reference keeps the server alive for as long as the connection is served.
  static_cast<DeviceServer*>(self)->Serve(socket);
  self->Release();
}
