// The device-sharing messages: every call round-trips, and anything cut
// short, padded, oversized or inconsistent is refused.
#include "live/server/sharing_protocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "support/scratch_dir.h"

namespace {

using namespace sharing;

// At least one request for each call used in these tests, with the fields set that the call sends.
// The request is reset between most of them, because a value left over in a field the call does
// not send would come back as the default and fail the comparison.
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
  // A negative id shows that the sign survives the trip.
  r.id = -7;
  out.push_back(r);
  r = Request{};
  r.call = Call::ReaderFrameGet;
  r.id = 3;
  r.wait = 400000;
  r.text1 = u"remove_reader";
  out.push_back(r);
  // The same call once more with no text at all, which has to stay distinct from an empty one.
  r.text1.reset();
  out.push_back(r);
  r.returns = {1, 0xFFFFFFFFFFFFFFFFull, 77};  // leases of slots whose frames went
  out.push_back(r);
  // The longest list of returned leases that is still accepted; MalformedRequests sends one more.
  r.returns.assign(kMaxReturns, 5);
  out.push_back(r);
  r.returns.clear();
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
  // Empty but present: it must not come back as an absent text.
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

// Compares the fields a call does not send as well, so those must hold their defaults after
// decoding. The texts are optional, and an absent one is not equal to an empty one.
bool Same(const Request& a, const Request& b) {
  return a.call == b.call && a.version == b.version && a.session == b.session && a.pid == b.pid && a.id == b.id &&
         a.wait == b.wait && a.type == b.type && a.index == b.index && a.text1 == b.text1 && a.text2 == b.text2 &&
         a.returns == b.returns;
}

// The picture's byte count is given apart from the size in the props, so that a test can make the
// two disagree. At two bytes a pixel, 8 x 4 needs rows of 16 bytes and 64 bytes in all.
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

// A frame of 8 x 4 UYVY in slot 3 of a ring of 16 slots of 4096 bytes.
Reply SlotReply() {
  // The reply itself carries no picture or sound, only their sizes and their place in the ring.
  // The picture takes 64 bytes of the slot and the 100 bytes of audio follow at offset 64.
  Reply r = FrameReply(8, 4, 0);
  r.frame->audio.clear();
  r.slot = SlotRef{0x0123456789ABCDEFull, 16, 4096, 3, 42, 64, 100};
  return r;
}

TEST(SharingProtocol, RequestsRoundTripAndRefuseEveryCut) {
  for (const Request& r : SampleRequests()) {
    const std::vector<uint8_t> m = EncodeRequest(r);
    uint32_t length = 0;
    std::memcpy(&length, m.data(), 4);
    // The first four bytes hold the length of what follows, without themselves. The decoders take
    // only the body, which is why the tests pass data() + 4 and size() - 4.
    ASSERT_EQ(length, m.size() - 4);
    Request back;
    ASSERT_TRUE(DecodeRequest(m.data() + 4, m.size() - 4, &back)) << static_cast<int>(r.call);
    EXPECT_TRUE(Same(r, back)) << static_cast<int>(r.call);
    // Every shorter prefix must be refused, the empty one too, so no field may be read without
    // checking that its bytes are there.
    for (size_t cut = 0; cut < m.size() - 4; ++cut)
      EXPECT_FALSE(DecodeRequest(m.data() + 4, cut, &back)) << static_cast<int>(r.call) << " cut " << cut;
    std::vector<uint8_t> padded(m.begin() + 4, m.end());
    // One byte too many is refused as well: a decoder has to use up the body exactly.
    padded.push_back(0);
    EXPECT_FALSE(DecodeRequest(padded.data(), padded.size(), &back));
  }
}

TEST(SharingProtocol, MalformedRequests) {
  Request back;
  const uint32_t unknown[] = {0u, 14u, 0xFFFFFFFFu};
  // None of these numbers is a known call, and the body holds nothing but the number.
  for (uint32_t call : unknown) EXPECT_FALSE(DecodeRequest(reinterpret_cast<const uint8_t*>(&call), 4, &back));
  // A hello with another magic, a text longer than its bytes or than the bound.
  Request hello;
  std::vector<uint8_t> m = EncodeRequest(hello);
  // The magic starts at byte 8, after the length and the call.
  m[8] ^= 0xFF;
  EXPECT_FALSE(DecodeRequest(m.data() + 4, m.size() - 4, &back));
  Request set;
  set.call = Call::DeviceSet;
  set.text1 = u"abc";
  m = EncodeRequest(set);
  // Offset 17 is where the text's count of units lies; the flag before it says that a text is
  // present.
  const size_t count = 4 + 4 + 4 + 4 + 1;  // length, call, type, index, present flag
  uint32_t huge = kMaxTextUnits + 1;
  std::memcpy(m.data() + count, &huge, 4);
  EXPECT_FALSE(DecodeRequest(m.data() + 4, m.size() - 4, &back));
  // Within the bound, but one unit more than the three that were sent.
  huge = 4;
  std::memcpy(m.data() + count, &huge, 4);
  EXPECT_FALSE(DecodeRequest(m.data() + 4, m.size() - 4, &back));
  huge = 3;
  std::memcpy(m.data() + count, &huge, 4);
  // With the right count back in place the message decodes. This shows that the offset is correct
  // and that the two refusals before came from the count alone.
  ASSERT_TRUE(DecodeRequest(m.data() + 4, m.size() - 4, &back));
  // More returned leases than a request may carry.
  Request get;
  get.call = Call::ReaderFrameGet;
  get.returns.assign(kMaxReturns + 1, 1);
  std::vector<uint8_t> many = EncodeRequest(get);
  EXPECT_FALSE(DecodeRequest(many.data() + 4, many.size() - 4, &back));
  // The message was valid a moment ago, so the flag is the only reason left to refuse it.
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
  // The props need 64 bytes and the reply brings 63.
  EXPECT_FALSE(DecodeReply(m.data() + 4, m.size() - 4, &back));
  m = EncodeReply(FrameReply(-8, 4, 64));
  // A negative height only means another row order, but a negative width has no meaning and is
  // refused.
  EXPECT_FALSE(DecodeReply(m.data() + 4, m.size() - 4, &back));
  m = EncodeReply(good);
  for (size_t cut = 0; cut < m.size() - 4; cut += 7) EXPECT_FALSE(DecodeReply(m.data() + 4, cut, &back)) << cut;

  // A head with the picture sent after it is the same message.
  Reply head = FrameReply(8, 4, 0);
  const std::vector<uint8_t> picture(64, 0x80);
  // The head is told how many picture bytes will follow, and its length field already counts them.
  // Appending the 64 bytes must therefore give the very message EncodeReply makes in one piece.
  std::vector<uint8_t> joined = EncodeReplyHead(head, static_cast<uint32_t>(picture.size()));
  joined.insert(joined.end(), picture.begin(), picture.end());
  EXPECT_EQ(joined, EncodeReply(good));

  Reply named;
  named.call = Call::DeviceGetByIndex;
  // A failed result does not cut the reply short: its value and name still arrive.
  named.hr = static_cast<HRESULT>(0x80070585u);
  named.value = 1;
  named.name = u"ZT Pattern 2";
  m = EncodeReply(named);
  ASSERT_TRUE(DecodeReply(m.data() + 4, m.size() - 4, &back));
  EXPECT_EQ(back.hr, named.hr);
  EXPECT_EQ(back.value, 1);
  EXPECT_EQ(back.name, named.name);
}

TEST(SharingProtocol, FramesInSlotsRoundTripAndStayInsideTheirRing) {
  const Reply good = SlotReply();
  std::vector<uint8_t> m = EncodeReply(good);
  Reply back;
  ASSERT_TRUE(DecodeReply(m.data() + 4, m.size() - 4, &back));
  ASSERT_TRUE(back.frame && back.slot);
  EXPECT_EQ(back.frame->time.rtStartTime, 1234);
  // The picture and the sound stay in the slot, so the decoded frame has its props and time but no
  // bytes.
  EXPECT_TRUE(back.frame->video.empty() && back.frame->audio.empty());
  EXPECT_EQ(back.slot->ring, good.slot->ring);
  EXPECT_EQ(back.slot->slots, 16u);
  EXPECT_EQ(back.slot->slotBytes, 4096u);
  EXPECT_EQ(back.slot->slot, 3u);
  EXPECT_EQ(back.slot->lease, 42u);
  EXPECT_EQ(back.slot->videoBytes, 64u);
  EXPECT_EQ(back.slot->audioBytes, 100u);
  for (size_t cut = 0; cut < m.size() - 4; ++cut) EXPECT_FALSE(DecodeReply(m.data() + 4, cut, &back)) << cut;

  // The audio starts at the next 64-byte boundary after the picture.
  EXPECT_EQ(SlotAudioOffset(0), 0u);
  EXPECT_EQ(SlotAudioOffset(1), 64u);
  EXPECT_EQ(SlotAudioOffset(64), 64u);
  // 4,147,200 is a multiple of 64 and the size of a 1920 x 1080 picture at two bytes a pixel. One
  // byte more moves the audio on to the next boundary.
  EXPECT_EQ(SlotAudioOffset(4147201), 4147264u);

  struct Case {
    const char* what;
    void (*spoil)(Reply*);
    bool decodes;
  };
  // Each entry changes a fresh good reply and stands at a limit or just past it. With a picture of
  // 64 bytes the audio may take 4032 of the slot's 4096, and 4033 is too many. An audio size of
  // 0xFFFFFFFF added to offset 64 in 32 bits would give 63 and seem to fit, so the sum has to be
  // made in a wider type.
  const Case cases[] = {
      {"the last slot", [](Reply* r) { r->slot->slot = 15; }, true},
      {"audio that ends with the slot", [](Reply* r) { r->slot->audioBytes = 4096 - 64; }, true},
      {"a picture as big as the slot", [](Reply* r) { r->slot->videoBytes = 4096, r->slot->audioBytes = 0; }, true},
      {"the largest ring", [](Reply* r) { r->slot->slots = kMaxRingSlots, r->slot->slotBytes = kMaxSlotBytes; }, true},
      {"a slot beyond the ring", [](Reply* r) { r->slot->slot = 16; }, false},
      {"audio past the slot's end", [](Reply* r) { r->slot->audioBytes = 4096 - 63; }, false},
      {"a picture past the slot's end", [](Reply* r) { r->slot->videoBytes = 4097; }, false},
      {"audio that wraps the offset", [](Reply* r) { r->slot->audioBytes = 0xFFFFFFFFu; }, false},
      {"props that promise more picture", [](Reply* r) { r->slot->videoBytes = 63; }, false},
      {"no ring identity", [](Reply* r) { r->slot->ring = 0; }, false},
      {"no lease", [](Reply* r) { r->slot->lease = 0; }, false},
      {"a ring of no slots", [](Reply* r) { r->slot->slots = 0, r->slot->slot = 0; }, false},
      {"too many slots", [](Reply* r) { r->slot->slots = kMaxRingSlots + 1; }, false},
      {"slots larger than a reply", [](Reply* r) { r->slot->slotBytes = kMaxSlotBytes + 1; }, false},
  };
  for (const Case& c : cases) {
    Reply r = SlotReply();
    c.spoil(&r);
    m = EncodeReply(r);
    EXPECT_EQ(DecodeReply(m.data() + 4, m.size() - 4, &back), c.decodes) << c.what;
  }
  // An unknown frame form.
  m = EncodeReply(good);
  // Byte 20 tells in which form the frame comes, and 3 is a form the decoder does not know.
  m[4 + 4 + 4 + 8] = 3;  // after the length, call, result and reader
  EXPECT_FALSE(DecodeReply(m.data() + 4, m.size() - 4, &back));
}

// The count includes the descriptor that reading the directory itself needs. It is therefore one
// too high each time, and only the comparison of two counts means anything.
size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(SharingProtocol, ADescriptorTravelsBesideItsMessage) {
  // Only Unix domain sockets can carry descriptors from one end to the other.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ScratchDir scratch("zt_passed_");
  const int file = ::open((scratch / "passed").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(file, 0);
  // The name goes, but the file lives on while its descriptor is open. What the reader gets can
  // thus have come only through the socket.
  scratch.Remove();
  struct stat sent {};
  ASSERT_EQ(::fstat(file, &sent), 0);
  const std::vector<uint8_t> message = EncodeReply(SlotReply());
  // Twice with it, once without: each read takes what came with its own message.
  ASSERT_TRUE(WriteMessageWithDescriptor(pair[0], message, file));
  ASSERT_TRUE(WriteMessage(pair[0], message));
  ASSERT_TRUE(WriteMessageWithDescriptor(pair[0], message, file));
  std::vector<uint8_t> body;
  // Neither a descriptor nor the -1 that stands for none, so a read that left it untouched would
  // show.
  int got = -2;
  ASSERT_TRUE(ReadMessage(pair[1], kMaxReplyBytes, &body, &got));
  EXPECT_EQ(body, std::vector<uint8_t>(message.begin() + 4, message.end()));
  ASSERT_GE(got, 0);
  struct stat received {};
  ASSERT_EQ(::fstat(got, &received), 0);
  // The received descriptor has a number of its own, so the file is recognised by its inode and
  // device.
  EXPECT_EQ(received.st_ino, sent.st_ino);
  EXPECT_EQ(received.st_dev, sent.st_dev);
  ::close(got);
  ASSERT_TRUE(ReadMessage(pair[1], kMaxReplyBytes, &body, &got));
  // The message without a descriptor lies between two that have one. The -1 shows that the read
  // neither kept the old value nor took the descriptor of the message behind it.
  EXPECT_EQ(got, -1);
  // A reader that takes none still reads the message (the kernel drops the descriptor).
  ASSERT_TRUE(ReadMessage(pair[1], kMaxReplyBytes, &body));
  EXPECT_EQ(body, std::vector<uint8_t>(message.begin() + 4, message.end()));
  // A read that fails leaves no descriptor open.
  const uint32_t big = kMaxReplyBytes + 1;
  // The message is nothing but a length above the bound. The descriptor arrives along with those
  // four bytes, so the read already holds it when it refuses the length, and has to close it.
  ASSERT_TRUE(WriteMessageWithDescriptor(
      pair[0], std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&big), reinterpret_cast<const uint8_t*>(&big) + 4),
      file));
  // Counted after the send and just before the read, so a difference can come only from the read.
  // A descriptor still under way in the socket is not listed for the process.
  const size_t open = OpenDescriptors();
  EXPECT_FALSE(ReadMessage(pair[1], kMaxReplyBytes, &body, &got));
  EXPECT_EQ(got, -1);
  EXPECT_EQ(OpenDescriptors(), open);
  ::close(file);
  ::close(pair[0]);
  ::close(pair[1]);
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
  // No body follows the length. A reader that accepted it would wait here for bytes that never
  // come, so the quick refusal rests on the length alone.
  ASSERT_EQ(::send(pair[0], &big, 4, 0), 4);
  EXPECT_FALSE(ReadMessage(pair[1], kMaxRequestBytes, &body));
  ::close(pair[0]);
  // The four bytes of the refused length have been read, so the reader now meets the end of the
  // stream, which counts as a failed read and not as an empty message.
  EXPECT_FALSE(ReadMessage(pair[1], kMaxRequestBytes, &body));  // the peer went
  ::close(pair[1]);
}

}  // namespace
