#include "live/server/device_proxy.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <vector>

#include "core/media/core_module_interfaces.h"
#include "live/device_interfaces.h"
#include "live/held_frame_object.h"
#include "live/server/device_server.h"
#include "live/server/frame_ring.h"
#include "live/server/sharing_protocol.h"
#include "platform/com/object_base.h"
#include "platform/com/running_object_table.h"
#include "platform/process/process.h"

namespace {

using sharing::Call;
using sharing::Reply;
using sharing::Request;

constexpr HRESULT kBrokenPipe = HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
constexpr int64_t kLongestWaitUnits = 10'000'000;  // the device's own bound of a frame wait
constexpr int kCallMarginMs = 30'000;

std::optional<std::u16string> TextOf(BSTR b) {
  if (!b) return std::nullopt;
  return std::u16string(b, SysStringLen(b));
}

uint64_t NewSession() {
  std::random_device random;
  return (static_cast<uint64_t>(random()) << 32) ^ random() ^ static_cast<uint64_t>(::getpid());
}

// Sends the hello; false when the peer is no server of this protocol or
// does not answer within the handshake bound.
bool Hello(int socket, uint64_t session) {
  sharing::SizeBuffersForFrames(socket);
  const int ms = RunningObjectHandshakeMs();
  const timeval bound{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  Request hello;
  hello.call = Call::Hello;
  hello.session = session;
  hello.pid = GetCurrentProcessId();
  std::vector<uint8_t> body;
  Reply reply;
  return sharing::WriteMessage(socket, sharing::EncodeRequest(hello)) &&
         sharing::ReadMessage(socket, sharing::kMaxReplyBytes, &body) &&
         sharing::DecodeReply(body.data(), body.size(), &reply) && reply.call == Call::Hello && SUCCEEDED(reply.hr) &&
         reply.version == sharing::kVersion;
}

// A proxy's connections to its server, the rings it has mapped and the
// slots its frames have let go. The frames it handed out hold it too: while
// one lives, a connection stays open, so the server keeps that frame's slot
// for it (a session's slots are reclaimed only when its last connection
// closes).
class Link {
 public:
  Link(std::string address, uint64_t session, int socket) : m_address(std::move(address)), m_session(session) {
    m_idle.push_back(Connection{socket, nullptr});
  }
  ~Link() {
    for (const Connection& c : m_idle) ::close(c.socket);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // One request and its reply on a connection of its own; a connection
  // that fails goes, the others stay. A reply whose frame is in a slot gets
  // its ring's mapping in *ring, or null with the reason in *ringHr (the
  // connection then goes too, so the server hands the ring again on the next).
  bool Exchange(const Request& request, Reply* reply, int timeoutMs,
                std::shared_ptr<const FrameRingView>* ring = nullptr, HRESULT* ringHr = nullptr) {
    Connection c = Take();
    if (c.socket < 0) return false;
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(c.socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<uint8_t> body;
    int passed = -1;
    const bool ok = sharing::WriteMessage(c.socket, sharing::EncodeRequest(request)) &&
                    sharing::ReadMessage(c.socket, sharing::kMaxReplyBytes, &body, &passed) &&
                    sharing::DecodeReply(body.data(), body.size(), reply) && reply->call == request.call;
    bool keep = ok;
    if (ok && reply->slot && ring) {
      *ring = RingOf(&c, *reply->slot, passed, ringHr);
      keep = *ring != nullptr;
    } else if (passed >= 0) {
      ::close(passed);
    }
    if (!keep) {
      ::close(c.socket);
      return ok;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_idle.push_back(std::move(c));
    return true;
  }

  // A frame's slot is free again; the next frame request says so.
  void Returned(uint64_t lease) {
    std::lock_guard<std::mutex> guard(m_lock);
    try {
      m_returns.push_back(lease);
    } catch (const std::bad_alloc&) {
      // The server reclaims it with the session.
    }
  }
  std::vector<uint64_t> TakeReturns() {
    std::lock_guard<std::mutex> guard(m_lock);
    const size_t n = std::min<size_t>(m_returns.size(), sharing::kMaxReturns);
    std::vector<uint64_t> out(m_returns.begin(), m_returns.begin() + static_cast<ptrdiff_t>(n));
    m_returns.erase(m_returns.begin(), m_returns.begin() + static_cast<ptrdiff_t>(n));
    return out;
  }
  // Returns whose request may not have arrived: sent again (the server
  // ignores a lease it no longer has out).
  void PutBack(const std::vector<uint64_t>& leases) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_returns.insert(m_returns.end(), leases.begin(), leases.end());
  }

 private:
  // A connection and the ring the server last handed over it: the server
  // passes a ring's descriptor once per connection, so the connection keeps
  // its mapping.
  struct Connection {
    int socket = -1;
    std::shared_ptr<const FrameRingView> ring;
  };

  Connection Take() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_idle.empty()) {
        Connection c = std::move(m_idle.back());
        m_idle.pop_back();
        return c;
      }
    }
    const int s = ConnectRunningObject(m_address);
    if (s < 0) return Connection{};
    if (!Hello(s, m_session)) {
      ::close(s);
      return Connection{};
    }
    return Connection{s, nullptr};
  }

  // The mapping of the ring a slot is in: the connection's, or the one the
  // descriptor passed with the reply gives (taken and closed here; another
  // connection's mapping of the same ring serves).
  std::shared_ptr<const FrameRingView> RingOf(Connection* c, const sharing::SlotRef& slot, int descriptor,
                                              HRESULT* hr) {
    *hr = E_UNEXPECTED;
    std::shared_ptr<const FrameRingView> view;
    if (descriptor < 0) {
      if (c->ring && c->ring->Id() == slot.ring) view = c->ring;
    } else {
      std::lock_guard<std::mutex> guard(m_lock);
      for (auto r = m_rings.begin(); r != m_rings.end();) r = r->second.expired() ? m_rings.erase(r) : std::next(r);
      auto it = m_rings.find(slot.ring);
      if (it != m_rings.end()) view = it->second.lock();
      if (!view) {
        view = FrameRingView::Map(descriptor, slot.ring, slot.slots, slot.slotBytes, hr);
        try {
          if (view) m_rings[slot.ring] = view;
        } catch (const std::bad_alloc&) {
          // Mapped for this connection only.
        }
      }
      ::close(descriptor);
      c->ring = view;
    }
    if (!view || !view->Fits(slot.slots, slot.slotBytes)) return nullptr;
    *hr = S_OK;
    return view;
  }

  const std::string m_address;
  const uint64_t m_session;
  std::mutex m_lock;
  std::vector<Connection> m_idle;  // includes the first connection: the session lives while the link does
  std::vector<uint64_t> m_returns;
  std::map<uint64_t, std::weak_ptr<const FrameRingView>> m_rings;
};

// What a frame over a slot keeps: the ring mapped, and the slot the
// proxy's until the frame goes.
class SlotHold {
 public:
  SlotHold(std::shared_ptr<Link> link, std::shared_ptr<const FrameRingView> ring, uint64_t lease)
      : m_link(std::move(link)), m_ring(std::move(ring)), m_lease(lease) {}
  ~SlotHold() { m_link->Returned(m_lease); }
  SlotHold(const SlotHold&) = delete;
  SlotHold& operator=(const SlotHold&) = delete;

 private:
  std::shared_ptr<Link> m_link;
  std::shared_ptr<const FrameRingView> m_ring;
  uint64_t m_lease;
};

class DeviceProxy : public ComObjectRoot, public IKLiveDevice, public IZTDevice {
 public:
  using Interfaces = InterfaceMap<InterfaceAs<IKLiveDevice, IID_IKLiveDevice>, InterfaceAs<IZTDevice, IID_IZTDevice>>;
  static constexpr bool kHoldsModuleLock = false;

  explicit DeviceProxy(std::shared_ptr<Link> link) : m_link(std::move(link)) {}

  // One set of IUnknown entries for both interfaces (ComObject gives the bodies).
  HRESULT QueryInterface(REFIID riid, void** ppv) override = 0;
  ULONG AddRef() override = 0;
  ULONG Release() override = 0;

  // IKLiveDevice
  HRESULT LiveDeviceReserved() override { return E_NOTIMPL; }
  HRESULT ReaderFrameGet(int64_t* reader, IUnknown** frame, int64_t wait, BSTR command) override {
    if (!reader || !frame) return E_POINTER;
    *frame = nullptr;
    Request r;
    r.call = Call::ReaderFrameGet;
    r.id = *reader;
    r.wait = wait;
    r.text1 = TextOf(command);
    r.returns = m_link->TakeReturns();
    Reply reply;
    const int64_t bounded = wait > 0 && wait < kLongestWaitUnits ? wait : kLongestWaitUnits;
    std::shared_ptr<const FrameRingView> ring;
    HRESULT mapped = S_OK;
    if (!m_link->Exchange(r, &reply, static_cast<int>(bounded / 10'000) + kCallMarginMs, &ring, &mapped)) {
      m_link->PutBack(r.returns);
      return kBrokenPipe;
    }
    *reader = reply.id;
    if (!reply.frame) return reply.hr;
    // A frame that came over a connection is made local like a plug-in's.
    IKFrameObject* object = nullptr;
    if (reply.slot) {
      const sharing::SlotRef& slot = *reply.slot;
      std::shared_ptr<SlotHold> hold;
      if (ring) {
        try {
          hold = std::make_shared<SlotHold>(m_link, ring, slot.lease);
        } catch (const std::bad_alloc&) {
          mapped = E_OUTOFMEMORY;
        }
      }
      if (!hold) {
        m_link->Returned(slot.lease);
        return mapped;
      }
      // The frame reads the slot in place: no copy of the picture here.
      HeldFrameView view;
      view.props = reply.frame->props;
      view.time = reply.frame->time;
      view.video = ring->Slot(slot.slot);
      view.videoBytes = slot.videoBytes;
      view.audio = view.video + sharing::SlotAudioOffset(slot.videoBytes);
      view.audioBytes = slot.audioBytes;
      view.keeper = std::move(hold);
      object = HeldFrameObject::CreateOver(std::move(view));
    } else {
      object = HeldFrameObject::Create(std::move(*reply.frame));
    }
    if (!object) return E_OUTOFMEMORY;
    *frame = object;
    return reply.hr;
  }
  HRESULT ReaderAdd(int64_t* reader) override {
    if (!reader) return E_POINTER;
    Request r;
    r.call = Call::ReaderAdd;
    Reply reply;
    if (!m_link->Exchange(r, &reply, kCallMarginMs)) return kBrokenPipe;
    if (SUCCEEDED(reply.hr)) *reader = reply.id;
    return reply.hr;
  }
  HRESULT ReaderRemove(int64_t reader) override {
    Request r;
    r.call = Call::ReaderRemove;
    r.id = reader;
    return Simple(r);
  }
  HRESULT ProcessAttach(DWORD pid) override {
    Request r;
    r.call = Call::ProcessAttach;
    r.pid = pid;
    return Simple(r);
  }
  HRESULT ProcessDetach(DWORD pid) override {
    Request r;
    r.call = Call::ProcessDetach;
    r.pid = pid;
    return Simple(r);
  }

  // IZTDevice
  HRESULT DeviceGetCount(eZTDeviceType type, int32_t* count) override {
    if (!count) return E_POINTER;
    Request r;
    r.call = Call::DeviceGetCount;
    r.type = type;
    Reply reply;
    if (!m_link->Exchange(r, &reply, kCallMarginMs)) return kBrokenPipe;
    if (SUCCEEDED(reply.hr)) *count = reply.value;
    return reply.hr;
  }
  HRESULT DeviceGetByIndex(eZTDeviceType type, int32_t index, BSTR* name, int32_t* busy) override {
    Request r;
    r.call = Call::DeviceGetByIndex;
    r.type = type;
    r.index = index;
    Reply reply;
    if (!m_link->Exchange(r, &reply, kCallMarginMs)) return kBrokenPipe;
    if (SUCCEEDED(reply.hr)) {
      if (busy) *busy = reply.value;
      if (name) *name = NameOf(reply);
    }
    return reply.hr;
  }
  HRESULT DeviceSet(eZTDeviceType type, int32_t index, BSTR param) override {
    Request r;
    r.call = Call::DeviceSet;
    r.type = type;
    r.index = index;
    r.text1 = TextOf(param);
    return Simple(r);
  }
  HRESULT DeviceGet(eZTDeviceType type, int32_t* index, BSTR* name) override {
    Request r;
    r.call = Call::DeviceGet;
    r.type = type;
    Reply reply;
    if (!m_link->Exchange(r, &reply, kCallMarginMs)) return kBrokenPipe;
    if (SUCCEEDED(reply.hr)) {
      if (index) *index = reply.value;
      if (name) *name = NameOf(reply);
    }
    return reply.hr;
  }
  // The window handle means the same in the server (an X11 window id).
  HRESULT DeviceShowProps(eZTDeviceType type, BSTR kind, LONG window) override {
    Request r;
    r.call = Call::DeviceShowProps;
    r.type = type;
    r.index = window;
    r.text1 = TextOf(kind);
    return Simple(r);
  }
  HRESULT DeviceOpen(BSTR config, BSTR props) override {
    Request r;
    r.call = Call::DeviceOpen;
    r.text1 = TextOf(config);
    r.text2 = TextOf(props);
    return Simple(r);
  }
  // S_FALSE while other clients hold the device open: it stays for them.
  HRESULT DeviceClose() override {
    Request r;
    r.call = Call::DeviceClose;
    return Simple(r);
  }
  HRESULT DeviceGetInternal(eZTDeviceType, IUnknown** object) override {
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }

 protected:
  ~DeviceProxy() = default;

 private:
  static BSTR NameOf(const Reply& reply) {
    return reply.name ? SysAllocStringLen(reply.name->data(), static_cast<UINT>(reply.name->size())) : nullptr;
  }

  HRESULT Simple(const Request& r) {
    Reply reply;
    if (!m_link->Exchange(r, &reply, kCallMarginMs)) return kBrokenPipe;
    return reply.hr;
  }

  const std::shared_ptr<Link> m_link;
};

const RunningObjectMarshal kMarshal = {ServeDeviceConnection, CreateDeviceProxy};

}  // namespace

HRESULT CreateDeviceProxy(const std::string& address, int socket, IUnknown** object) {
  if (!object) {
    ::close(socket);
    return E_POINTER;
  }
  *object = nullptr;
  const uint64_t session = NewSession();
  if (!Hello(socket, session)) {
    ::close(socket);
    return kBrokenPipe;
  }
  std::shared_ptr<Link> link;
  try {
    link = std::make_shared<Link>(address, session, socket);
  } catch (const std::bad_alloc&) {
    ::close(socket);
    return E_OUTOFMEMORY;
  }
  auto* proxy = ComObject<DeviceProxy>::New(std::move(link));
  if (!proxy) return E_OUTOFMEMORY;
  *object = static_cast<IKLiveDevice*>(proxy);
  return S_OK;
}

void InstallDeviceSharingMarshal() { SetRunningObjectMarshal(&kMarshal); }
