#pragma once
// The device-sharing protocol between a device proxy and the KServer
// process: on each connection a versioned hello, then requests and replies,
// each one length-prefixed message with bounded sizes. Every reply carries
// the HRESULT of the call; frames travel as props, time, audio and picture.
// A message that does not decode closes its connection only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/media/media_records.h"
#include "live/held_frame_object.h"
#include "platform/base/hresult.h"

namespace sharing {

inline constexpr uint32_t kMagic = 0x534B545Au;  // "ZTKS"
inline constexpr uint32_t kVersion = 2;
// A request is small; a reply may carry a frame (a 4096 x 2160 4:2:2
// picture is 17 MB).
inline constexpr uint32_t kMaxRequestBytes = 256 * 1024;
inline constexpr uint32_t kMaxReplyBytes = 80u * 1024 * 1024;
inline constexpr uint32_t kMaxTextUnits = 32 * 1024;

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
  int32_t index = 0;                            // DeviceShowProps: the window handle
  std::optional<std::u16string> text1, text2;  // command; DeviceSet's param; DeviceOpen's config and props; DeviceShowProps' kind
};

using FrameData = HeldFrameData;

struct Reply {
  Call call = Call::Hello;
  HRESULT hr = 0;
  uint32_t version = kVersion;  // Hello
  int64_t id = 0;               // ReaderAdd, ReaderFrameGet (the identifier after the call)
  int32_t value = 0;            // count, index or busy
  std::optional<std::u16string> name;
  std::optional<FrameData> frame;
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
// Socket buffers for whole pictures (best effort, within the system's caps),
// so a frame crosses in few wake-ups.
void SizeBuffersForFrames(int socket);
bool ReadMessage(int socket, uint32_t maxBytes, std::vector<uint8_t>* body);

}  // namespace sharing
