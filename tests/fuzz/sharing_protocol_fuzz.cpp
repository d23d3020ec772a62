// Feeds arbitrary bytes to the device-sharing message decoders: the first
// byte chooses requests (what the KServer reads from its clients) or
// replies (what a proxy reads from its server); the rest is a message body.
// Whatever decodes must encode back to a body that decodes to the same, and
// a frame in a slot must lie inside its ring, as the proxy maps it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "live/server/sharing_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  const size_t length = size - 1;
  if (data[0] & 1) {
    sharing::Reply reply;
    if (!sharing::DecodeReply(body, length, &reply)) return 0;
    if (reply.slot) {
      const sharing::SlotRef& s = *reply.slot;
      const K_VID_PROPS& v = reply.frame ? reply.frame->props.vidProps : K_VID_PROPS{};
      const int64_t rows = v.nHeight < 0 ? -static_cast<int64_t>(v.nHeight) : v.nHeight;
      const int64_t step = v.nRowBytes < 0 ? -static_cast<int64_t>(v.nRowBytes) : v.nRowBytes;
      if (!reply.frame || s.ring == 0 || s.lease == 0 || s.slots == 0 || s.slots > sharing::kMaxRingSlots ||
          s.slot >= s.slots || s.slotBytes > sharing::kMaxSlotBytes ||
          sharing::SlotAudioOffset(s.videoBytes) + s.audioBytes > s.slotBytes ||
          (v.nWidth > 0 && step * rows > static_cast<int64_t>(s.videoBytes)) || !reply.frame->video.empty() ||
          !reply.frame->audio.empty())
        std::abort();
    }
    const std::vector<uint8_t> again = sharing::EncodeReply(reply);
    if (again.size() - 4 != length || std::memcmp(again.data() + 4, body, length) != 0) std::abort();
  } else {
    sharing::Request request;
    if (!sharing::DecodeRequest(body, length, &request)) return 0;
    if (request.returns.size() > sharing::kMaxReturns) std::abort();
    const std::vector<uint8_t> again = sharing::EncodeRequest(request);
    if (again.size() - 4 != length || std::memcmp(again.data() + 4, body, length) != 0) std::abort();
  }
  return 0;
}
