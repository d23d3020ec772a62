/*
 * Turns requests and replies into length-prefixed messages and back, and moves them over a socket.
 * Writer appends the fields in a fixed order and Reader takes them in the same order, so a change
 * to an encoder needs the same change in its decoder. Values are copied in the host's own byte
 * order and layout, which suits two processes on one machine. A body decodes when its fields pass
 * their checks and use it up exactly. A picture can stay out of the encoded buffer:
 * EncodeReplyHead counts it in the length, and the caller sends its bytes afterwards.
 */
#include "live/server/sharing_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace sharing {
namespace {

// The first four bytes are kept for the length, which Finish fills in once the size is known.
// Finish moves the buffer out, so a Writer makes one message.
class Writer {
 public:
  Writer() { m_bytes.resize(4); }
  template <class T>
  void Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const size_t at = m_bytes.size();
    m_bytes.resize(at + sizeof(T));
    std::memcpy(m_bytes.data() + at, &value, sizeof(T));
  }
  void PutBytes(const std::vector<uint8_t>& data) {
    Put(static_cast<uint32_t>(data.size()));
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
  }
  // The flag byte keeps a missing text apart from an empty one. The text "ab" takes 9 bytes: the
  // flag, a four-byte count of 2, then two units of 2 bytes.
  void PutText(const std::optional<std::u16string>& text) {
    Put(static_cast<uint8_t>(text ? 1 : 0));
    if (!text) return;
    Put(static_cast<uint32_t>(text->size()));
    const size_t at = m_bytes.size();
    m_bytes.resize(at + text->size() * 2);
    if (!text->empty()) std::memcpy(m_bytes.data() + at, text->data(), text->size() * 2);
  }
  std::vector<uint8_t> Finish(uint32_t extra = 0) {
    // The length leaves out its own four bytes: a ReaderAdd request is 8 bytes long and says 4.
    // extra stands for bytes the caller sends after this buffer.
    const auto length = static_cast<uint32_t>(m_bytes.size() - 4 + extra);
    std::memcpy(m_bytes.data(), &length, 4);
    return std::move(m_bytes);
  }

 private:
  std::vector<uint8_t> m_bytes;
};

// m_at never passes m_size, so m_size - m_at cannot wrap and is what is left to read. The data is
// borrowed and must outlive the Reader.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  template <class T>
  bool Get(T* value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (m_size - m_at < sizeof(T)) return false;
    std::memcpy(value, m_data + m_at, sizeof(T));
    m_at += sizeof(T);
    return true;
  }
  bool GetBytes(std::vector<uint8_t>* data, uint32_t limit) {
    uint32_t n = 0;
    // The count is held against the bytes left before the copy, so a false count causes neither a
    // large allocation nor a read past the body.
    if (!Get(&n) || n > limit || m_size - m_at < n) return false;
    data->assign(m_data + m_at, m_data + m_at + n);
    m_at += n;
    return true;
  }
  bool GetText(std::optional<std::u16string>* text) {
    uint8_t present = 0;
    if (!Get(&present) || present > 1) return false;
    if (!present) {
      text->reset();
      return true;
    }
    uint32_t n = 0;
    // Halving what is left avoids doubling n: with 7 bytes left 3 units fit, and a count of 4 is
    // refused.
    if (!Get(&n) || n > kMaxTextUnits || (m_size - m_at) / 2 < n) return false;
    std::u16string s(n, u'\0');
    if (n) std::memcpy(s.data(), m_data + m_at, static_cast<size_t>(n) * 2);
    m_at += static_cast<size_t>(n) * 2;
    *text = std::move(s);
    return true;
  }
  bool AtEnd() const { return m_at == m_size; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// A call numbered outside Hello to DeviceClose is refused by both decoders, so a new one has to go
// between them or move this bound.
bool KnownCall(uint32_t c) {
  return c >= static_cast<uint32_t>(Call::Hello) && c <= static_cast<uint32_t>(Call::DeviceClose);
}

// The picture must hold what the props describe, so no reader of the frame
// runs past it.
bool FrameConsistent(const FrameData& f, uint64_t videoBytes) {
  const K_VID_PROPS& v = f.props.vidProps;
  if (v.nWidth < 0) return false;
  if (v.nWidth == 0) return true;
  // Height and row bytes may be negative; they are widened before the sign changes so the lowest
  // int does not overflow. Row bytes of -7680 and 1080 rows need 8294400 bytes.
  const int64_t rows = v.nHeight < 0 ? -static_cast<int64_t>(v.nHeight) : v.nHeight;
  const int64_t step = v.nRowBytes < 0 ? -static_cast<int64_t>(v.nRowBytes) : v.nRowBytes;
  return step * rows <= static_cast<int64_t>(videoBytes);
}

// A slot that lies inside its ring and holds the frame's bytes.
bool SlotConsistent(const SlotRef& s) {
  // The order matters: videoBytes is held to slotBytes, itself limited, before the audio offset is
  // worked out from it. Slots count from 0, so in a ring of 16 the last is 15.
  return s.ring != 0 && s.lease != 0 && s.slots >= 1 && s.slots <= kMaxRingSlots && s.slot < s.slots &&
         s.slotBytes >= 1 && s.slotBytes <= kMaxSlotBytes && s.videoBytes <= s.slotBytes &&
         SlotAudioOffset(s.videoBytes) + s.audioBytes <= s.slotBytes;
}

void PutSlot(Writer& w, const SlotRef& s) {
  w.Put(s.ring);
  w.Put(s.slots);
  w.Put(s.slotBytes);
  w.Put(s.slot);
  w.Put(s.lease);
  w.Put(s.videoBytes);
  w.Put(s.audioBytes);
}

bool GetSlot(Reader& in, SlotRef* s) {
  return in.Get(&s->ring) && in.Get(&s->slots) && in.Get(&s->slotBytes) && in.Get(&s->slot) && in.Get(&s->lease) &&
         in.Get(&s->videoBytes) && in.Get(&s->audioBytes) && SlotConsistent(*s);
}

// Frame forms in a ReaderFrameGet reply.
constexpr uint8_t kNoFrame = 0, kFrameInline = 1, kFrameInSlot = 2;

}  // namespace

std::vector<uint8_t> EncodeRequest(const Request& r) {
  Writer w;
  w.Put(static_cast<uint32_t>(r.call));
  switch (r.call) {
    case Call::Hello:
      w.Put(kMagic);
      w.Put(r.version);
      w.Put(r.session);
      w.Put(r.pid);
      break;
    case Call::ReaderAdd:
      break;
    case Call::ReaderRemove:
      w.Put(r.id);
      break;
    case Call::ReaderFrameGet:
      w.Put(r.id);
      w.Put(r.wait);
      w.PutText(r.text1);
      // Leases given back travel with a frame request, behind their count; DecodeRequest refuses
      // more than kMaxReturns.
      w.Put(static_cast<uint32_t>(r.returns.size()));
      for (uint64_t lease : r.returns) w.Put(lease);
      break;
    case Call::ProcessAttach:
    case Call::ProcessDetach:
      w.Put(r.pid);
      break;
    case Call::DeviceGetCount:
    case Call::DeviceGet:
      w.Put(r.type);
      break;
    case Call::DeviceGetByIndex:
      w.Put(r.type);
      w.Put(r.index);
      break;
    case Call::DeviceSet:
      w.Put(r.type);
      w.Put(r.index);
      w.PutText(r.text1);
      break;
    case Call::DeviceOpen:
      w.PutText(r.text1);
      w.PutText(r.text2);
      break;
    case Call::DeviceShowProps:
      w.Put(r.type);
      w.Put(r.index);
      w.PutText(r.text1);
      break;
    case Call::DeviceClose:
      break;
  }
  return w.Finish();
}

bool DecodeRequest(const uint8_t* body, size_t size, Request* r) {
  if (!body || !r || size > kMaxRequestBytes) return false;
  Reader in(body, size);
  uint32_t call = 0;
  // An unknown call leaves *r untouched. After this line *r is reset, and a later failure can
  // leave it half filled, so it is of use only when the result is true.
  if (!in.Get(&call) || !KnownCall(call)) return false;
  *r = Request{};
  r->call = static_cast<Call>(call);
  bool ok = true;
  switch (r->call) {
    case Call::Hello: {
      uint32_t magic = 0;
      // The magic must match here, while the version is handed on for the caller to judge.
      ok = in.Get(&magic) && magic == kMagic && in.Get(&r->version) && in.Get(&r->session) && in.Get(&r->pid);
      break;
    }
    case Call::ReaderAdd:
      break;
    case Call::ReaderRemove:
      ok = in.Get(&r->id);
      break;
    case Call::ReaderFrameGet: {
      uint32_t n = 0;
      ok = in.Get(&r->id) && in.Get(&r->wait) && in.GetText(&r->text1) && in.Get(&n) && n <= kMaxReturns;
      for (uint32_t i = 0; ok && i < n; ++i) {
        uint64_t lease = 0;
        ok = in.Get(&lease);
        r->returns.push_back(lease);
      }
      break;
    }
    case Call::ProcessAttach:
    case Call::ProcessDetach:
      ok = in.Get(&r->pid);
      break;
    case Call::DeviceGetCount:
    case Call::DeviceGet:
      ok = in.Get(&r->type);
      break;
    case Call::DeviceGetByIndex:
      ok = in.Get(&r->type) && in.Get(&r->index);
      break;
    case Call::DeviceSet:
    case Call::DeviceShowProps:
      ok = in.Get(&r->type) && in.Get(&r->index) && in.GetText(&r->text1);
      break;
    case Call::DeviceOpen:
      ok = in.GetText(&r->text1) && in.GetText(&r->text2);
      break;
    case Call::DeviceClose:
      break;
  }
  return ok && in.AtEnd();
}

namespace {
// With pictureBytes null the whole reply is encoded. Otherwise an inline frame ends at the
// picture's count, which works because the picture is the last field.
std::vector<uint8_t> EncodeReplyWith(const Reply& r, const uint32_t* pictureBytes) {
  Writer w;
  w.Put(static_cast<uint32_t>(r.call));
  w.Put(r.hr);
  switch (r.call) {
    case Call::Hello:
      w.Put(kMagic);
      w.Put(r.version);
      break;
    case Call::ReaderAdd:
      w.Put(r.id);
      break;
    case Call::ReaderFrameGet:
      w.Put(r.id);
      w.Put(!r.frame ? kNoFrame : r.slot ? kFrameInSlot : kFrameInline);
      if (r.frame) {
        w.Put(r.frame->props);
        w.Put(r.frame->time);
        if (r.slot) {
          PutSlot(w, *r.slot);
        } else {
          w.PutBytes(r.frame->audio);
          if (pictureBytes)
            w.Put(*pictureBytes);
          else
            w.PutBytes(r.frame->video);
        }
      }
      break;
    case Call::DeviceGetCount:
      w.Put(r.value);
      break;
    case Call::DeviceGetByIndex:
    case Call::DeviceGet:
      w.Put(r.value);
      w.PutText(r.name);
      break;
    default:
      break;
  }
  // With a picture of 1000 bytes to follow, the length is this buffer less 4 plus 1000. A reply
  // with no frame, or with its frame in a slot, has no picture behind it and adds nothing.
  return w.Finish(pictureBytes && r.frame && !r.slot ? *pictureBytes : 0);
}
}  // namespace

std::vector<uint8_t> EncodeReply(const Reply& r) { return EncodeReplyWith(r, nullptr); }

std::vector<uint8_t> EncodeReplyHead(const Reply& r, uint32_t pictureBytes) {
  return EncodeReplyWith(r, &pictureBytes);
}

bool DecodeReply(const uint8_t* body, size_t size, Reply* r) {
  if (!body || !r || size > kMaxReplyBytes) return false;
  Reader in(body, size);
  uint32_t call = 0;
  if (!in.Get(&call) || !KnownCall(call)) return false;
  *r = Reply{};
  r->call = static_cast<Call>(call);
  if (!in.Get(&r->hr)) return false;
  bool ok = true;
  switch (r->call) {
    case Call::Hello: {
      uint32_t magic = 0;
      ok = in.Get(&magic) && magic == kMagic && in.Get(&r->version);
      break;
    }
    case Call::ReaderAdd:
      ok = in.Get(&r->id);
      break;
    case Call::ReaderFrameGet: {
      uint8_t form = 0;
      ok = in.Get(&r->id) && in.Get(&form) && form <= kFrameInSlot;
      if (ok && form != kNoFrame) {
        FrameData f;
        ok = in.Get(&f.props) && in.Get(&f.time);
        if (ok && form == kFrameInSlot) {
          // The frame's own audio and video stay empty in this form; the picture is checked
          // against the size the slot reference gives.
          SlotRef s;
          ok = GetSlot(in, &s) && FrameConsistent(f, s.videoBytes);
          if (ok) r->slot = s;
        } else if (ok) {
          ok = in.GetBytes(&f.audio, kMaxReplyBytes) && in.GetBytes(&f.video, kMaxReplyBytes) &&
               FrameConsistent(f, f.video.size());
        }
        if (ok) r->frame = std::move(f);
      }
      break;
    }
    case Call::DeviceGetCount:
      ok = in.Get(&r->value);
      break;
    case Call::DeviceGetByIndex:
    case Call::DeviceGet:
      ok = in.Get(&r->value) && in.GetText(&r->name);
      break;
    default:
      break;
  }
  return ok && in.AtEnd();
}

bool WriteMessage(int socket, const std::vector<uint8_t>& message) {
  return WriteBytes(socket, message.data(), message.size());
}

// send may take part of the data, so the loop goes on from done. MSG_NOSIGNAL makes a closed peer
// a false result instead of a SIGPIPE that would end the process.
bool WriteBytes(int socket, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::send(socket, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// With a single byte in part, sendmsg either sends it or fails, so a retry cannot pass the
// descriptor twice. The receiver gets a duplicate; the caller still owns its own.
bool WriteMessageWithDescriptor(int socket, const std::vector<uint8_t>& message, int descriptor) {
  if (message.empty()) return false;
  // The descriptor goes with the first byte; the rest follows as usual.
  iovec part{const_cast<uint8_t*>(message.data()), 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr m{};
  m.msg_iov = &part;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&m);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &descriptor, sizeof(int));
  ssize_t n;
  do {
    n = ::sendmsg(socket, &m, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return false;
  return WriteBytes(socket, message.data() + 1, message.size() - 1);
}

// The results are ignored because the buffer size affects speed alone: with smaller buffers, reads
// and writes just take more rounds.
void SizeBuffersForFrames(int socket) {
  const int bytes = 4 * 1024 * 1024;
  ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

namespace {

// Keeps the first descriptor that comes in *descriptor, closes the others.
void TakeDescriptors(msghdr* m, int* descriptor) {
  for (cmsghdr* c = CMSG_FIRSTHDR(m); c; c = CMSG_NXTHDR(m, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The payload size gives the count: where the header takes 16 bytes, a cmsg_len of 24 means
    // two descriptors.
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      if (*descriptor < 0)
        *descriptor = fd;
      else
        ::close(fd);
    }
  }
}

// Reads exactly size bytes; with a descriptor pointer, passed descriptors
// are taken (without one the kernel discards them).
bool ReadAll(int socket, uint8_t* data, size_t size, int* descriptor) {
  size_t done = 0;
  while (done < size) {
    ssize_t n;
    if (descriptor) {
      iovec part{data + done, size - done};
      alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
      msghdr m{};
      m.msg_iov = &part;
      m.msg_iovlen = 1;
      m.msg_control = control;
      m.msg_controllen = sizeof control;
      n = ::recvmsg(socket, &m, MSG_CMSG_CLOEXEC);
      if (n >= 0) TakeDescriptors(&m, descriptor);
    } else {
      n = ::recv(socket, data + done, size - done, 0);
    }
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed, which fails even between messages, so callers see an ordinary
    // end as false too.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadMessageWith(int socket, uint32_t maxBytes, std::vector<uint8_t>* body, int* descriptor) {
  uint32_t length = 0;
  // The descriptor arrives with the first byte of the length, so this read has to collect it as
  // well. The limit is tested before the resize, so a wrong length cannot claim memory.
  if (!ReadAll(socket, reinterpret_cast<uint8_t*>(&length), 4, descriptor) || length > maxBytes) return false;
  body->resize(length);
  return length == 0 || ReadAll(socket, body->data(), length, descriptor);
}

}  // namespace

bool ReadMessage(int socket, uint32_t maxBytes, std::vector<uint8_t>* body) {
  return ReadMessageWith(socket, maxBytes, body, nullptr);
}

// On true the caller owns *descriptor, which is -1 when none came. On false one already taken is
// closed here, so a broken message leaks nothing.
bool ReadMessage(int socket, uint32_t maxBytes, std::vector<uint8_t>* body, int* descriptor) {
  *descriptor = -1;
  if (ReadMessageWith(socket, maxBytes, body, descriptor)) return true;
  if (*descriptor >= 0) ::close(*descriptor);
  *descriptor = -1;
  return false;
}

}  // namespace sharing
