#pragma once
// The device-sharing protocol between a device proxy and the KServer
// process: on each connection a versioned hello, then requests and replies,
// each one length-prefixed message with bounded sizes. Every reply carries
// the HRESULT of the call. A frame travels as its props and time and a
// slot of the server's frame ring (shared memory the proxy maps, its
// descriptor passed once per connection beside the first reply that needs
// it), or, when no slot is free, with its audio and picture in the reply.
// A slot stays the proxy's until a later frame request returns its lease,
// or until the proxy's last connection closes. A message that does not
// decode closes its connection only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/media/media_records.h"
#include "live/held_frame_object.h"
#include "platform/base/hresult.h"

namespace sharing {

inline constexpr uint32_t kMagic = 0x534B545Au;  // "ZTKS"
inline constexpr uint32_t kVersion = 3;
// A request is small; a reply may carry a frame (a 4096 x 2160 4:2:2
// picture is 17 MB).
inline constexpr uint32_t kMaxRequestBytes = 256 * 1024;
inline constexpr uint32_t kMaxReplyBytes = 80u * 1024 * 1024;
inline constexpr uint32_t kMaxTextUnits = 32 * 1024;
inline constexpr uint32_t kMaxRingSlots = 256;
inline constexpr uint64_t kMaxSlotBytes = kMaxReplyBytes;
inline constexpr uint32_t kMaxReturns = 64;

// Where a frame's bytes lie in a slot: the picture at its start, the audio
// after it, 64-byte aligned.
inline uint64_t SlotAudioOffset(uint64_t videoBytes) { return (videoBytes + 63) & ~uint64_t{63}; }

// A frame's bytes in a slot of the server's frame ring.
struct SlotRef {
  uint64_t ring = 0;   // the ring's identity: random, never 0
  uint32_t slots = 0;  // the ring's geometry, checked against its mapping
  uint64_t slotBytes = 0;
  uint32_t slot = 0;
  uint64_t lease = 0;  // returned when the frame goes; never 0, never reused by the server
  uint32_t videoBytes = 0;
  uint32_t audioBytes = 0;
};

enum class Call : uint32_t {
  Hello = 1,
  ReaderAdd,
  ReaderRemove,
  ReaderFrameGet,
  ProcessAttach,
  ProcessDetach,
  DeviceGetCount,
  DeviceGetByIndex,
  DeviceSet,
  DeviceGet,
  DeviceOpen,
  DeviceShowProps,
  DeviceClose,
};

struct Request {
  Call call = Call::Hello;
  uint32_t version = kVersion;  // Hello
  uint64_t session = 0;         // Hello: the proxy's connections share one
  uint32_t pid = 0;             // Hello, ProcessAttach, ProcessDetach
  int64_t id = 0;               // reader identifier
  int64_t wait = 0;             // ReaderFrameGet, 100-ns units
  int32_t type = 0;             // device type
  int32_t index = 0;            // DeviceShowProps: the window handle
  std::optional<std::u16string> text1,
      text2;                      // command; DeviceSet's param; DeviceOpen's config and props; DeviceShowProps' kind
  std::vector<uint64_t> returns;  // ReaderFrameGet: leases of slots whose frames went (at most kMaxReturns)
};

using FrameData = HeldFrameData;

struct Reply {
  Call call = Call::Hello;
  HRESULT hr = 0;
  uint32_t version = kVersion;  // Hello
  int64_t id = 0;               // ReaderAdd, ReaderFrameGet (the identifier after the call)
  int32_t value = 0;            // count, index or busy
  std::optional<std::u16string> name;
  std::optional<FrameData> frame;  // ReaderFrameGet: props and time, and the bytes when no slot carries them
  std::optional<SlotRef> slot;     // ReaderFrameGet, with a frame: where its bytes are
};

// A whole message: 32-bit length, then the body.
std::vector<uint8_t> EncodeRequest(const Request& request);
std::vector<uint8_t> EncodeReply(const Reply& reply);
// A frame reply whose picture follows from the frame's own memory
// (WriteBytes after the head): the frame's video stays empty here and the
// length counts pictureBytes.
std::vector<uint8_t> EncodeReplyHead(const Reply& reply, uint32_t pictureBytes);
// The body (without the length) decoded; false for anything malformed.
bool DecodeRequest(const uint8_t* body, size_t size, Request* request);
bool DecodeReply(const uint8_t* body, size_t size, Reply* reply);

// Socket I/O of whole messages, retrying short transfers and EINTR and never
// raising SIGPIPE. ReadMessage refuses a length above maxBytes.
bool WriteMessage(int socket, const std::vector<uint8_t>& message);
bool WriteBytes(int socket, const uint8_t* data, size_t size);
// WriteMessage with a descriptor passed beside the message (SCM_RIGHTS).
bool WriteMessageWithDescriptor(int socket, const std::vector<uint8_t>& message, int descriptor);
// Socket buffers for whole pictures (best effort, within the system's caps),
// so a frame crosses in few wake-ups.
void SizeBuffersForFrames(int socket);
bool ReadMessage(int socket, uint32_t maxBytes, std::vector<uint8_t>* body);
// The same, taking a descriptor passed beside the message into *descriptor
// (-1 when none came; any further one, and the one of a failed read, is closed).
bool ReadMessage(int socket, uint32_t maxBytes, std::vector<uint8_t>* body, int* descriptor);

}  // namespace sharing
