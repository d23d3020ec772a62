// Feeds arbitrary bytes to the device-sharing message decoders: the first
// byte chooses requests (what the KServer reads from its clients) or
// replies (what a proxy reads from its server); the rest is a message body.
// Whatever decodes must encode back to a body that decodes to the same.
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
    const std::vector<uint8_t> again = sharing::EncodeReply(reply);
    if (again.size() - 4 != length || std::memcmp(again.data() + 4, body, length) != 0) std::abort();
  } else {
    sharing::Request request;
    if (!sharing::DecodeRequest(body, length, &request)) return 0;
    const std::vector<uint8_t> again = sharing::EncodeRequest(request);
    if (again.size() - 4 != length || std::memcmp(again.data() + 4, body, length) != 0) std::abort();
  }
  return 0;
}
