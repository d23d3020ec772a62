// Samples pushed into a null capture endpoint while its stream runs are
// heard from that moment on, like a cable plugged in.
#include <gtest/gtest.h>

#include "capture_test_support.h"

namespace {

using namespace null_audio;
using namespace capture_test;

TEST(PushedCaptureThreaded, PushedSamplesAreHeardFromNowOn) {
  Reset();
  UseManualClock(true);
  AddEndpoint(Endpoint(eCapture, u"{p1}", u"Cable", PcmFormat(1, 48000, 16), SourceKind::Buffer));
  {
    TestCaptureOwner owner;
    ASSERT_EQ(owner.StartCapture(u"Cable"), S_OK);
    ASSERT_TRUE(WaitUntil([] { return StartCount(u"{p1}") == 1; }));
    AdvanceClock(300000);
    ASSERT_TRUE(WaitUntil([] { return CapturedFrames(u"{p1}") == 1440; }));
    // Half of one packet, then the next packet's worth.
    PushCaptureSamples(u"{p1}", std::vector<float>(240, 0.5f));
    PushCaptureSamples(u"{p1}", std::vector<float>(480, -0.25f));
    AdvanceClock(200000);
    ASSERT_TRUE(WaitUntil([] { return CapturedFrames(u"{p1}") == 2400; }));
    // Another push after the buffer ran dry lands after what was heard.
    AdvanceClock(100000);
    ASSERT_TRUE(WaitUntil([] { return CapturedFrames(u"{p1}") == 2880; }));
    PushCaptureSamples(u"{p1}", std::vector<float>(10, 0.125f));
    AdvanceClock(100000);
    ASSERT_TRUE(WaitUntil([] { return CapturedFrames(u"{p1}") == 3360; }));
    owner.Close(false);
    std::vector<int16_t> heard;
    for (const auto& p : owner.Packets())
      for (size_t i = 0; i + 1 < p.bytes.size(); i += 2) heard.push_back(int16_t(p.bytes[i] | p.bytes[i + 1] << 8));
    ASSERT_EQ(heard.size(), 3360u);
    for (size_t i = 0; i < heard.size(); ++i) {
      const int16_t want = i < 1440 ? 0 : i < 1680 ? 16384 : i < 2160 ? -8192 : i < 2880 ? 0 : i < 2890 ? 4096 : 0;
      ASSERT_EQ(heard[i], want) << i;
    }
  }
  Reset();
}

}  // namespace
