#include "audio/audio_inserter.h"

#include <gtest/gtest.h>

#include "capture_test_support.h"
#include "platform/threads/event.h"
#include "support/sine_fit.h"

namespace {

using namespace null_audio;
using namespace capture_test;

struct InserterRef {
  KAudioInserter* p = nullptr;
  ~InserterRef() {
    if (p) p->Release();
  }
  KAudioInserter* operator->() const { return p; }
};

class InserterThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    UseManualClock(true);
    AddEndpoint(Endpoint(eCapture, u"{c1}", u"Mic", PcmFormat(2, 48000, 16), SourceKind::Ramp));
    EndpointConfig tone = Endpoint(eCapture, u"{c2}", u"Tone", PcmFormat(2, 44100, 16), SourceKind::Sine);
    tone.source.frequency = 1000.0;
    tone.source.amplitude = 0.5;
    AddEndpoint(tone);
    ASSERT_EQ(KAudioInserter::Create(&m_ins.p), S_OK);
  }
  void TearDown() override {
    m_ins->Stop(true);
    Reset();
  }

  int64_t Held() {
    CriticalSectionLock lock(m_ins->m_insLock);
    return m_ins->m_line.GetSampleCount();
  }
  // The consumer's side: give the line its format.
  void SetLineFormat(const K_AUD_PROPS& f) {
    CriticalSectionLock device(m_ins->DeviceLock());
    CriticalSectionLock lock(m_ins->m_insLock);
    m_ins->m_line.ChangeFormat(&f);
  }
  InserterRef m_ins;
};

// Waits until the line holds n samples.
bool HeldReaches(InserterThreaded* t, KAudioInserter* ins, int64_t n) {
  (void)t;
  return WaitUntil([&] {
    CriticalSectionLock lock(ins->m_insLock);
    return ins->m_line.GetSampleCount() >= n;
  });
}

TEST_F(InserterThreaded, CreateRefusesNull) { EXPECT_EQ(KAudioInserter::Create(nullptr), E_POINTER); }

TEST_F(InserterThreaded, FormatFirstThenOneSecondCapAndStrictWake) {
  ASSERT_EQ(m_ins->Start(u"Mic", nullptr, nullptr), S_OK);
  ASSERT_TRUE(WaitUntil([] { return StartCount(u"{c1}") == 1; }));
  // Packets before the consumer sets a format are lost.
  AdvanceClock(300000);
  ASSERT_TRUE(WaitUntil([] { return CapturedFrames(u"{c1}") == 1440; }));
  EXPECT_EQ(Held(), 0);
  const K_AUD_PROPS f = {2, 48000, 16, 0};
  SetLineFormat(f);
  {
    CriticalSectionLock lock(m_ins->m_insLock);
    m_ins->ExpectSamples(480);
  }
  AdvanceClock(100000);
  ASSERT_TRUE(HeldReaches(this, m_ins.p, 480));
  // Exactly 480: not more than wanted, so not signalled.
  EXPECT_EQ(WaitForSingleObject(m_ins->m_hData, 0), WAIT_TIMEOUT);
  {
    // The first sample is the one captured after the format was set.
    CriticalSectionLock lock(m_ins->m_insLock);
    const int16_t* s = reinterpret_cast<const int16_t*>(m_ins->m_line.ChannelData(0));
    EXPECT_EQ(s[0], int16_t(-32768 + 3 * 480));
  }
  AdvanceClock(100000);
  EXPECT_EQ(WaitForSingleObject(m_ins->m_hData, 20000), WAIT_OBJECT_0);
  {
    CriticalSectionLock lock(m_ins->m_insLock);
    EXPECT_EQ(m_ins->m_llWanted, -1);
  }
  // Nobody takes audio: the line settles at one second.
  for (int i = 0; i < 120; ++i) {
    AdvanceClock(100000);
    ASSERT_TRUE(HeldReaches(this, m_ins.p, std::min<int64_t>(48000, 960 + 480 * (i + 1))));
  }
  ASSERT_TRUE(WaitUntil([] { return CapturedFrames(u"{c1}") == 1440 + 960 + 120 * 480; }));
  EXPECT_EQ(Held(), 48000);
  {
    // Still continuous after the cut: the newest sample is the latest captured.
    CriticalSectionLock lock(m_ins->m_insLock);
    const int16_t* s = reinterpret_cast<const int16_t*>(m_ins->m_line.ChannelData(0));
    EXPECT_EQ(int16_t(s[47999] - s[0]), int16_t(47999));
  }
}

TEST_F(InserterThreaded, AConsumerWaitingForASecondIsServed) {
  ASSERT_EQ(m_ins->Start(u"Mic", nullptr, nullptr), S_OK);
  const K_AUD_PROPS f = {2, 48000, 16, 0};
  SetLineFormat(f);
  ASSERT_TRUE(WaitUntil([] { return StartCount(u"{c1}") == 1; }));
  {
    CriticalSectionLock lock(m_ins->m_insLock);
    m_ins->ExpectSamples(48000);  // one frame at 1 frame per second
  }
  for (int i = 0; i < 150 && WaitForSingleObject(m_ins->m_hData, 0) != WAIT_OBJECT_0; ++i) {
    AdvanceClock(100000);
    Sleep(2);
  }
  EXPECT_EQ(WaitForSingleObject(m_ins->m_hData, 20000), WAIT_OBJECT_0);
  EXPECT_GT(Held(), 48000);
  // Stop leaves the line without format: packets are discarded again.
  m_ins->Stop(false);
  {
    CriticalSectionLock lock(m_ins->m_insLock);
    EXPECT_FALSE(m_ins->m_line.HasChannels());
  }
  EXPECT_EQ(m_ins->Start(nullptr, nullptr, nullptr), E_INVALIDARG);  // nothing open
  const int64_t before = CapturedFrames(u"{c1}");
  ASSERT_EQ(m_ins->Start(u"Mic", nullptr, nullptr), S_OK);
  ASSERT_TRUE(WaitUntil([] { return StartCount(u"{c1}") == 2; }));
  AdvanceClock(300000);
  ASSERT_TRUE(WaitUntil([&] { return CapturedFrames(u"{c1}") >= before + 1440; }));
  EXPECT_EQ(Held(), 0);
}

TEST_F(InserterThreaded, ToneThroughCaptureAndInserter) {
  // 1 kHz at 44.1 kHz 16-bit from the null endpoint into a 48 kHz float line.
  ASSERT_EQ(m_ins->Start(u"Tone", nullptr, nullptr), S_OK);
  const K_AUD_PROPS f = {2, 48000, -32, 0};
  SetLineFormat(f);
  ASSERT_TRUE(WaitUntil([] { return StartCount(u"{c2}") == 1; }));
  for (int i = 0; i < 110; ++i) {
    AdvanceClock(100000);
    const int64_t want = std::min<int64_t>(48000, int64_t((i + 1) * 441 * 48000.0 / 44100) - 40);
    ASSERT_TRUE(HeldReaches(this, m_ins.p, want)) << i;
  }
  std::vector<double> x;
  {
    CriticalSectionLock lock(m_ins->m_insLock);
    ASSERT_EQ(m_ins->m_line.GetSampleCount(), 48000);
    const float* s = reinterpret_cast<const float*>(m_ins->m_line.ChannelData(1));
    x.assign(s, s + 48000);
  }
  const SineFit fit = FitSine(x, 48000);
  EXPECT_NEAR(fit.frequency, 1000.0, 0.5);
  // The endpoint's 16-bit samples are round(0.5 * 32768) on the (x + 0.5) / 32767.5 scale.
  const double input = 16384.0 / 32767.5;
  EXPECT_NEAR(ToDb(fit.amplitude / (0.98 * input)), 0.0, 0.05);
  EXPECT_LT(fit.residualDb, -60.0);
}

}  // namespace
