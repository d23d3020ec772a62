// The device-sharing messages: every call round-trips, and anything cut
// short, padded, oversized or inconsistent is refused.
#include "live/server/sharing_protocol.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

using namespace sharing;

std::vector<Request> SampleRequests() {
  std::vector<Request> out;
  Request r;
  r.call = Call::Hello;
  r.session = 0x1122334455667788ull;
  r.pid = 4242;
  out.push_back(r);
  r = Request{};
  r.call = Call::ReaderAdd;
  out.push_back(r);
  r.call = Call::ReaderRemove;
  r.id = -7;
  out.push_back(r);
  r = Request{};
  r.call = Call::ReaderFrameGet;
  r.id = 3;
  r.wait = 400000;
  r.text1 = u"remove_reader";
  out.push_back(r);
  r.text1.reset();
  out.push_back(r);
  for (Call c : {Call::ProcessAttach, Call::ProcessDetach}) {
    r = Request{};
    r.call = c;
    r.pid = 99;
    out.push_back(r);
  }
  r = Request{};
  r.call = Call::DeviceGetByIndex;
  r.type = 1;
  r.index = 5;
  out.push_back(r);
  r.call = Call::DeviceGetCount;
  r.index = 0;
  out.push_back(r);
  r.call = Call::DeviceGet;
  out.push_back(r);
  r = Request{};
  r.call = Call::DeviceSet;
  r.index = 2;
  r.text1 = u"format=PAL";
  out.push_back(r);
  r = Request{};
  r.call = Call::DeviceOpen;
  r.text1 = u"";
  r.text2 = u"a=1 b=\"x y\"";
  out.push_back(r);
  r = Request{};
  r.call = Call::DeviceShowProps;
  r.type = 3;
  r.index = 0x00C0FFEE;  // a window handle
  r.text1 = u"format";
  out.push_back(r);
  r.text1.reset();
  out.push_back(r);
  r = Request{};
  r.call = Call::DeviceClose;
  out.push_back(r);
  return out;
}

bool Same(const Request& a, const Request& b) {
  return a.call == b.call && a.version == b.version && a.session == b.session && a.pid == b.pid && a.id == b.id &&
         a.wait == b.wait && a.type == b.type && a.index == b.index && a.text1 == b.text1 && a.text2 == b.text2;
}

Reply FrameReply(int32_t width, int32_t height, size_t videoBytes) {
  Reply r;
  r.call = Call::ReaderFrameGet;
  r.id = 9;
  FrameData f;
  f.props.vidProps.nWidth = width;
  f.props.vidProps.nHeight = height;
  f.props.vidProps.nRowBytes = width * 2;
  f.time.rtStartTime = 1234;
  f.audio = {1, 2, 3, 4};
  f.video.assign(videoBytes, 0x80);
  r.frame = std::move(f);
  return r;
}

TEST(SharingProtocol, RequestsRoundTripAndRefuseEveryCut) {
  for (const Request& r : SampleRequests()) {
    const std::vector<uint8_t> m = EncodeRequest(r);
    uint32_t length = 0;
    std::memcpy(&length, m.data(), 4);
    ASSERT_EQ(length, m.size() - 4);
    Request back;
    ASSERT_TRUE(DecodeRequest(m.data() + 4, m.size() - 4, &back)) << static_cast<int>(r.call);
    EXPECT_TRUE(Same(r, back)) << static_cast<int>(r.call);
    for (size_t cut = 0; cut < m.size() - 4; ++cut)
      EXPECT_FALSE(DecodeRequest(m.data() + 4, cut, &back)) << static_cast<int>(r.call) << " cut " << cut;
    std::vector<uint8_t> padded(m.begin() + 4, m.end());
    padded.push_back(0);
    EXPECT_FALSE(DecodeRequest(padded.data(), padded.size(), &back));
  }
}

TEST(SharingProtocol, MalformedRequests) {
  Request back;
  const uint32_t unknown[] = {0u, 14u, 0xFFFFFFFFu};
  for (uint32_t call : unknown) EXPECT_FALSE(DecodeRequest(reinterpret_cast<const uint8_t*>(&call), 4, &back));
  // A hello with another magic, a text longer than its bytes or than the bound.
  Request hello;
  std::vector<uint8_t> m = EncodeRequest(hello);
  m[8] ^= 0xFF;
  EXPECT_FALSE(DecodeRequest(m.data() + 4, m.size() - 4, &back));
  Request set;
  set.call = Call::DeviceSet;
  set.text1 = u"abc";
  m = EncodeRequest(set);
  const size_t count = 4 + 4 + 4 + 4 + 1;  // length, call, type, index, present flag
  uint32_t huge = kMaxTextUnits + 1;
  std::memcpy(m.data() + count, &huge, 4);
  EXPECT_FALSE(DecodeRequest(m.data() + 4, m.size() - 4, &back));
  huge = 4;
  std::memcpy(m.data() + count, &huge, 4);
  EXPECT_FALSE(DecodeRequest(m.data() + 4, m.size() - 4, &back));
  huge = 3;
  std::memcpy(m.data() + count, &huge, 4);
  ASSERT_TRUE(DecodeRequest(m.data() + 4, m.size() - 4, &back));
  m[count - 1] = 2;  // a present flag that is neither 0 nor 1
  EXPECT_FALSE(DecodeRequest(m.data() + 4, m.size() - 4, &back));
  EXPECT_FALSE(DecodeRequest(nullptr, 0, &back));
}

TEST(SharingProtocol, RepliesCarryFramesThatHoldTheirPicture) {
  const Reply good = FrameReply(8, 4, 64);
  std::vector<uint8_t> m = EncodeReply(good);
  Reply back;
  ASSERT_TRUE(DecodeReply(m.data() + 4, m.size() - 4, &back));
  ASSERT_TRUE(back.frame.has_value());
  EXPECT_EQ(back.id, 9);
  EXPECT_EQ(back.frame->video.size(), 64u);
  EXPECT_EQ(back.frame->audio, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(back.frame->time.rtStartTime, 1234);
  // A bottom-up picture counts its rows the same.
  m = EncodeReply(FrameReply(8, -4, 64));
  EXPECT_TRUE(DecodeReply(m.data() + 4, m.size() - 4, &back));
  // Props that promise more picture than came are refused.
  m = EncodeReply(FrameReply(8, 4, 63));
  EXPECT_FALSE(DecodeReply(m.data() + 4, m.size() - 4, &back));
  m = EncodeReply(FrameReply(-8, 4, 64));
  EXPECT_FALSE(DecodeReply(m.data() + 4, m.size() - 4, &back));
  m = EncodeReply(good);
  for (size_t cut = 0; cut < m.size() - 4; cut += 7) EXPECT_FALSE(DecodeReply(m.data() + 4, cut, &back)) << cut;

  // A head with the picture sent after it is the same message.
  Reply head = FrameReply(8, 4, 0);
  const std::vector<uint8_t> picture(64, 0x80);
  std::vector<uint8_t> joined = EncodeReplyHead(head, static_cast<uint32_t>(picture.size()));
  joined.insert(joined.end(), picture.begin(), picture.end());
  EXPECT_EQ(joined, EncodeReply(good));

  Reply named;
  named.call = Call::DeviceGetByIndex;
  named.hr = static_cast<HRESULT>(0x80070585u);
  named.value = 1;
  named.name = u"ZT Pattern 2";
  m = EncodeReply(named);
  ASSERT_TRUE(DecodeReply(m.data() + 4, m.size() - 4, &back));
  EXPECT_EQ(back.hr, named.hr);
  EXPECT_EQ(back.value, 1);
  EXPECT_EQ(back.name, named.name);
}

TEST(SharingProtocol, MessagesOverASocketAndTheLengthBound) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Request r;
  r.call = Call::ReaderRemove;
  r.id = 5;
  ASSERT_TRUE(WriteMessage(pair[0], EncodeRequest(r)));
  std::vector<uint8_t> body;
  ASSERT_TRUE(ReadMessage(pair[1], kMaxRequestBytes, &body));
  Request back;
  ASSERT_TRUE(DecodeRequest(body.data(), body.size(), &back));
  EXPECT_EQ(back.id, 5);
  // A length above the bound is refused before anything is allocated.
  const uint32_t big = kMaxRequestBytes + 1;
  ASSERT_EQ(::send(pair[0], &big, 4, 0), 4);
  EXPECT_FALSE(ReadMessage(pair[1], kMaxRequestBytes, &body));
  ::close(pair[0]);
  EXPECT_FALSE(ReadMessage(pair[1], kMaxRequestBytes, &body));  // the peer went
  ::close(pair[1]);
}

}  // namespace
