/*
 * Checks a buffer that keeps each audio channel in its own block: sizing, removal from the front,
 * silence for absent channels, mixing down, sample depth conversion and copying between buffers.
 * Sizes are given in bytes per channel, not in samples or in total. The 16-bit mixing and copying
 * tests fill every channel with one constant, so the first sample of each channel is enough to
 * show where its content came from.
 */
#include "audio/channels_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 16-bit or float buffer whose channel c holds value(c) in every sample.
void Fill16(KChannelsBuffer& b, const std::vector<int16_t>& values, int samples) {
  // A failed ASSERT leaves this helper only, and the calling test runs on; gtest also requires
  // such a helper to return void.
  ASSERT_EQ(b.AllocChannels(samples * 2, int32_t(values.size()), false), S_OK);
  for (size_t c = 0; c < values.size(); ++c) {
    auto* p = reinterpret_cast<int16_t*>(b.GetChannelData(int32_t(c), 0));
    for (int i = 0; i < samples; ++i) p[i] = values[c];
  }
}

std::vector<int16_t> Firsts16(KChannelsBuffer& b) {
  std::vector<int16_t> v;
  for (int32_t c = 0; c < b.GetChannelCount(); ++c) v.push_back(*reinterpret_cast<int16_t*>(b.GetChannelData(c, 0)));
  return v;
}

TEST(ChannelsBuffer, CountsAndFront) {
  KChannelsBuffer b;
  b.SetChannelCount(200);
  EXPECT_EQ(b.GetChannelCount(), 128);
  ASSERT_EQ(b.AllocChannels(60, 2, true), S_OK);
  EXPECT_EQ(b.RemoveFront(0), 0);
  EXPECT_EQ(b.GetChannelBytes(), 60);
  // Asking for more than is there removes what there is and returns that amount, 60 and not 100.
  EXPECT_EQ(b.RemoveFront(100), 60);
  EXPECT_EQ(b.GetChannelBytes(), 0);
  // Past the block limit: refused, and the buffer is emptied as the rule says.
  EXPECT_EQ(b.ResizeChannels(kMaxChannelBytes + 1, 2, true), E_OUTOFMEMORY);
  EXPECT_EQ(b.GetChannelCount(), 0);
}

TEST(ChannelsBuffer, RemoveFrontKeepsTheRest) {
  KChannelsBuffer b;
  ASSERT_EQ(b.AllocChannels(8, 2, false), S_OK);
  // Each byte tells its channel and position: after three bytes are removed, channel 1 must start
  // with 1 * 10 + 3 = 13.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 8; ++i) b.GetChannelData(c, 0)[i] = uint8_t(c * 10 + i);
  EXPECT_EQ(b.RemoveFront(3), 3);
  EXPECT_EQ(b.GetChannelBytes(), 5);
  EXPECT_EQ(b.GetChannelData(1, 0)[0], 13);
  EXPECT_EQ(b.GetChannelData(0, 0)[4], 7);
}

TEST(ChannelsBuffer, SilenceForMissingChannels) {
  KChannelsBuffer b;
  ASSERT_EQ(b.AllocChannels(400, 2, true), S_OK);
  uint8_t* s = b.GetChannelData(5, 0);
  ASSERT_NE(s, nullptr);
  std::memset(s, 0x7F, 400);  // a caller scribbles into it
  // The silent block is zeroed again on each request, so what one caller wrote into it does not
  // reach the next.
  s = b.GetChannelData(5, 0);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(s[i], 0) << i;
  KChannelsBuffer empty;
  // With no bytes per channel there is no length of silence to hand out, hence null.
  EXPECT_EQ(empty.GetChannelData(3, 0), nullptr);
}

TEST(ChannelsBuffer, MixDownTable) {
  // Channel i holds 1 << i, so an expected sum is a bit mask of the source channels mixed into
  // that output. In the 6 to 2 case the left side is 1 + 4 + 8 + 16 = 29, channels 0, 2, 3 and 4;
  // a channel missing or added twice would change the sum.
  const struct {
    int from, to;
    std::vector<int16_t> expected;
  } cases[] = {
      {6, 2, {1 + 4 + 8 + 16, 2 + 4 + 8 + 32}},
      {6, 4, {1 + 16, 2 + 32, 4, 8}},
      {6, 1, {63}},
      {8, 6, {1 + 64, 2 + 128, 4, 8, 16 + 64, 32 + 128}},
      {11, 2, {1 + 4 + 8 + 16 + 64 + 256 + 512, 2 + 4 + 8 + 32 + 128 + 256 + 1024}},
  };
  for (const auto& c : cases) {
    KChannelsBuffer b;
    std::vector<int16_t> v;
    for (int i = 0; i < c.from; ++i) v.push_back(int16_t(1 << i));
    Fill16(b, v, 5);
    EXPECT_TRUE(b.MixDownChannels(c.to, false));
    EXPECT_EQ(Firsts16(b), c.expected) << c.from << " to " << c.to;
  }
  KChannelsBuffer sat;
  Fill16(sat, {30000, 0, 10000}, 3);
  sat.MixDownChannels(2, false);
  // The third channel goes to both sides: 30000 + 10000 = 40000 is held at the 16-bit maximum
  // instead of wrapping to a negative value.
  EXPECT_EQ(Firsts16(sat)[0], 32767);
  KChannelsBuffer two;
  Fill16(two, {5, 6}, 3);
  EXPECT_FALSE(two.MixDownChannels(3, false));
  // Asking for more channels than there are mixes nothing and returns false, yet the buffer still
  // grows to three channels, the new one silent.
  EXPECT_EQ(Firsts16(two), (std::vector<int16_t>{5, 6, 0}));
  EXPECT_FALSE(two.MixDownChannels(0, false));
}

TEST(ChannelsBuffer, MixDownFloat) {
  KChannelsBuffer b;
  ASSERT_EQ(b.AllocChannels(4 * 4, 3, false), S_OK);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 4; ++i) reinterpret_cast<float*>(b.GetChannelData(c, 0))[i] = 0.25f * float(c + 1);
  EXPECT_TRUE(b.MixDownChannels(2, true));
  EXPECT_FLOAT_EQ(reinterpret_cast<float*>(b.GetChannelData(0, 0))[3], 0.25f + 0.75f);
  // The sum is 1.25: float mixing goes past full scale without the limit that 16-bit samples get.
  EXPECT_FLOAT_EQ(reinterpret_cast<float*>(b.GetChannelData(1, 0))[0], 0.5f + 0.75f);
}

TEST(ChannelsBuffer, DepthConversions) {
  KChannelsBuffer s16, f, back;
  ASSERT_EQ(s16.AllocChannels(8, 1, false), S_OK);
  const int16_t in[4] = {-32768, 16384, 0, 32767};
  std::memcpy(s16.GetChannelData(0, 0), in, 8);
  s16.ConvertS16ToFloat(f, 0, 0, 0);
  ASSERT_EQ(f.GetChannelBytes(), 16);
  const float* fp = reinterpret_cast<const float*>(f.GetChannelData(0, 0));
  EXPECT_EQ(fp[0], -1.0f);
  EXPECT_EQ(fp[1], 0.5f);
  EXPECT_EQ(fp[3], 32767.0f / 32768.0f);
  float g[4] = {1.0f, 0.5f, -1.0f, 2.5f / 32768.0f};  // 2.5 steps: ties to even gives 2
  KChannelsBuffer fl;
  ASSERT_EQ(fl.AllocChannels(16, 1, false), S_OK);
  std::memcpy(fl.GetChannelData(0, 0), g, 16);
  fl.ConvertFloatToS16(back, 0, 0, 0);
  const int16_t* bp = reinterpret_cast<const int16_t*>(back.GetChannelData(0, 0));
  // 1.0 scales to 32768, one more than 16 bits can hold, and is limited to 32767; -1.0 fits
  // exactly.
  EXPECT_EQ(bp[0], 32767);
  EXPECT_EQ(bp[1], 16384);
  EXPECT_EQ(bp[2], -32768);
  EXPECT_EQ(bp[3], 2);
}

TEST(ChannelsBuffer, CopyChannelsWithOffsets) {
  KChannelsBuffer src, dst;
  Fill16(src, {1, 2, 3}, 4);
  src.CopyChannels(dst, 2, 1, 1, 4);
  ASSERT_EQ(dst.GetChannelCount(), 3);
  EXPECT_EQ(dst.GetChannelBytes(), 4);
  // Source channels 1 and 2 keep their places in the empty target. Channel 0 received nothing and
  // reads as silence.
  EXPECT_EQ(Firsts16(dst), (std::vector<int16_t>{0, 2, 3}));
}

}  // namespace
