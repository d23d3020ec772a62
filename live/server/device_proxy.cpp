#include "live/server/device_proxy.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <random>
#include <vector>

#include "core/media/core_module_interfaces.h"
#include "live/device_interfaces.h"
#include "live/held_frame_object.h"
#include "live/server/device_server.h"
#include "live/server/sharing_protocol.h"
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

class DeviceProxy final : public IKLiveDevice, public IZTDevice {
 public:
  DeviceProxy(std::string address, uint64_t session, int socket)
      : m_address(std::move(address)), m_session(session) {
    m_idle.push_back(socket);
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IKLiveDevice) {
      *ppv = static_cast<IKLiveDevice*>(this);
    } else if (riid == IID_IZTDevice) {
      *ppv = static_cast<IZTDevice*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG Release() override {
    const LONG n = --m_refs;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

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
    Reply reply;
    const int64_t bounded = wait > 0 && wait < kLongestWaitUnits ? wait : kLongestWaitUnits;
    if (!Exchange(r, &reply, static_cast<int>(bounded / 10'000) + kCallMarginMs)) return kBrokenPipe;
    *reader = reply.id;
    if (reply.frame) {
      // A frame that came over a connection is made local like a plug-in's.
      IKFrameObject* object = HeldFrameObject::Create(std::move(*reply.frame));
      if (!object) return E_OUTOFMEMORY;
      *frame = object;
    }
    return reply.hr;
  }
  HRESULT ReaderAdd(int64_t* reader) override {
    if (!reader) return E_POINTER;
    Request r;
    r.call = Call::ReaderAdd;
    Reply reply;
    if (!Exchange(r, &reply, kCallMarginMs)) return kBrokenPipe;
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
    if (!Exchange(r, &reply, kCallMarginMs)) return kBrokenPipe;
    if (SUCCEEDED(reply.hr)) *count = reply.value;
    return reply.hr;
  }
  HRESULT DeviceGetByIndex(eZTDeviceType type, int32_t index, BSTR* name, int32_t* busy) override {
    Request r;
    r.call = Call::DeviceGetByIndex;
    r.type = type;
    r.index = index;
    Reply reply;
    if (!Exchange(r, &reply, kCallMarginMs)) return kBrokenPipe;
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
    if (!Exchange(r, &reply, kCallMarginMs)) return kBrokenPipe;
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

 private:
  ~DeviceProxy() {
    for (int s : m_idle) ::close(s);
  }

  static BSTR NameOf(const Reply& reply) {
    return reply.name ? SysAllocStringLen(reply.name->data(), static_cast<UINT>(reply.name->size())) : nullptr;
  }

  HRESULT Simple(const Request& r) {
    Reply reply;
    if (!Exchange(r, &reply, kCallMarginMs)) return kBrokenPipe;
    return reply.hr;
  }

  int Take() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_idle.empty()) {
        const int s = m_idle.back();
        m_idle.pop_back();
        return s;
      }
    }
    const int s = ConnectRunningObject(m_address);
    if (s < 0) return -1;
    if (!Hello(s, m_session)) {
      ::close(s);
      return -1;
    }
    return s;
  }

  // One request and its reply on a connection of its own; a connection
  // that fails goes, the others stay.
  bool Exchange(const Request& request, Reply* reply, int timeoutMs) {
    const int s = Take();
    if (s < 0) return false;
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<uint8_t> body;
    const bool ok = sharing::WriteMessage(s, sharing::EncodeRequest(request)) &&
                    sharing::ReadMessage(s, sharing::kMaxReplyBytes, &body) &&
                    sharing::DecodeReply(body.data(), body.size(), reply) && reply->call == request.call;
    if (!ok) {
      ::close(s);
      return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_idle.push_back(s);
    return true;
  }

  std::atomic<LONG> m_refs{1};
  const std::string m_address;
  const uint64_t m_session;
  std::mutex m_lock;
  std::vector<int> m_idle;  // includes the first connection: the session lives while the proxy does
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
  auto* proxy = new (std::nothrow) DeviceProxy(address, session, socket);
  if (!proxy) {
    ::close(socket);
    return E_OUTOFMEMORY;
  }
  *object = static_cast<IKLiveDevice*>(proxy);
  return S_OK;
}

void InstallDeviceSharingMarshal() { SetRunningObjectMarshal(&kMarshal); }
