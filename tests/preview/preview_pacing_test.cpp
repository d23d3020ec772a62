// The preview's rate control against sources whose times jump: the pacing
// clock is driven by the test (a counter it sets and holds that move it),
// so the verdict never depends on how busy the machine is.
#include <algorithm>
#include <vector>

#include "tests/preview/ztpreview_support.h"

namespace {

using namespace preview_test;

constexpr int64_t kInterval = 400'000;  // 25 fps
constexpr int64_t kSecond = 10'000'000;

// A counter that moves only when the test or a hold moves it. A hold lasts
// at most a second, as the real one does, and then reports the time-out.
class DrivenClock : public RateTimeSource {
 public:
  int64_t Counter() override { return m_now; }
  DWORD Hold(int64_t units, const HANDLE*) override {
    m_holds.push_back(units);
    if (units > kSecond) {
      m_now += kSecond;
      return WAIT_TIMEOUT;
    }
    m_now += units;
    return 0;
  }
  void AdvanceTo(int64_t t) { m_now = std::max(m_now, t); }

  int64_t m_now = 1'000'000'000;
  std::vector<int64_t> m_holds;
};

class PreviewPacing : public PreviewFixture {
 protected:
  // A new preview paced by a new driven clock.
  void Start() {
    Finish();
    m_clock.m_now = 1'000'000'000;
    m_clock.m_holds.clear();
    CCoZTPreview* object = nullptr;
    m_preview = Create(&object);
    object->PacingClock().SetTimeSource(&m_clock);
    m_receiver = QueryAs<IZTReceiver>(m_preview.Get());
    Set(PropsOf(m_preview.Get()).Get(), u"rate_control", u"true");
    m_preview->PreviewEnable(nullptr, 0, 0);
  }
  void Finish() {
    m_receiver = nullptr;
    m_preview = nullptr;
  }
  void TearDown() override {
    Finish();
    PreviewFixture::TearDown();
  }

  // Puts one frame of those times; the counter when the put returned.
  int64_t Put(int64_t start, int64_t end, int32_t flags = 0) {
    ComPtr<IZTFrame> frame = MakeFrame(true, 0);
    K_TIME t{};
    t.rtStartTime = start;
    t.rtEndTime = end;
    t.eFFlags = eKFrameFlags(flags);
    frame->ZTTimeSet(&t);
    EXPECT_EQ(m_receiver->ReceiverFramePut(frame.Get(), 0, nullptr), kPreviewNotAudioMaster);
    return m_clock.m_now;
  }

  DrivenClock m_clock;
  ComPtr<IKPreview> m_preview;
  ComPtr<IZTReceiver> m_receiver;
};

// A producer faster than real time (a file, say): the preview alone sets the
// pace, and a jump in the times costs at most the one interval every frame has.
TEST_F(PreviewPacing, JumpsInTheTimesKeepAFastProducerAtTwentyFivePerSecond) {
  struct Case {
    const char* name;
    int64_t jump;         // added to the times from frame 50 on
    bool previousCovers;  // frame 49 is stamped to end where frame 50 starts
    int32_t flags;        // of frame 50
  } cases[] = {
      {"back 3 s", -3 * kSecond, false, 0},
      {"forward 3 s", 3 * kSecond, false, 0},
      {"forward 0.66 s", 6'600'000, false, 0},
      {"break, times go on", 0, false, eKFF_Break},
      {"break, back 5 s", -5 * kSecond, false, eKFF_Break},
      {"last frame, then on", 0, false, eKFF_Last},
      {"gap of 0.66 s inside a duration", 6'600'000, true, 0},
      {"gap of 2 s inside a duration", 2 * kSecond, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    const int64_t first = m_clock.m_now;
    std::vector<int64_t> returned;
    for (int i = 0; i < 100; ++i) {
      const int64_t shift = i >= 50 ? c.jump : 0;
      int64_t start = int64_t(i) * kInterval + shift, end = start + kInterval;
      if (c.previousCovers && i == 49) end += c.jump;
      returned.push_back(Put(start, end, i == 50 ? c.flags : 0));
    }
    // Frame i returns (i + 1) intervals after the start, within a frame; no
    // put is held beyond one interval (the first for its own duration).
    for (int i = 0; i < 100; ++i) {
      const int64_t expected = first + int64_t(i + 1) * kInterval;
      EXPECT_LE(std::llabs(returned[i] - expected), kInterval) << "frame " << i;
    }
    for (size_t i = 0; i < m_clock.m_holds.size(); ++i) EXPECT_LE(m_clock.m_holds[i], kInterval + 1) << i;
  }
}

// A live producer: a device makes frame k at k intervals and the host takes
// the newest one after each put, so frames held up are frames lost. After
// the host stalls once, the next frame is stamped as a converter does it:
// from the previous frame's end with a duration that covers the lost frames
// (no break), or with the break the live source now sets (times from 0).
// The pacing must not hold the host into losing frames for good.
TEST_F(PreviewPacing, ALiveSourceRecoversWithinAFrameAfterAStall) {
  struct Case {
    const char* name;
    int64_t stall;
    bool breakAfterLoss;
  } cases[] = {
      {"0.66 s, duration covers", 6'600'000, false},
      {"2 s, duration covers", 2 * kSecond, false},
      {"0.66 s, break", 6'600'000, true},
      {"2 s, break", 2 * kSecond, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    const int64_t origin = m_clock.m_now;
    int64_t lastK = -1, start = 0, end = 0;
    bool stalled = false;
    std::vector<int64_t> taken, latency;
    while (true) {
      if (!stalled && m_clock.m_now - origin >= 2 * kSecond) {
        stalled = true;
        m_clock.AdvanceTo(m_clock.m_now + c.stall);
      }
      int64_t k = (m_clock.m_now - origin) / kInterval;
      if (k <= lastK) {
        k = lastK + 1;
        m_clock.AdvanceTo(origin + k * kInterval);
      }
      if (k >= 250) break;
      const int64_t lost = lastK < 0 ? 0 : k - lastK - 1;
      int32_t flags = 0;
      if (lost > 0 && c.breakAfterLoss) {
        start = 0;
        flags = eKFF_Break;
      } else {
        start = end;
      }
      end = start + (lost + 1) * kInterval;
      const int64_t made = origin + k * kInterval;
      latency.push_back(Put(start, end, flags) - made);
      taken.push_back(k);
      lastK = k;
    }
    // No put is held longer than one interval, and from the second frame
    // after the stall on the host takes every frame the device makes.
    for (size_t i = 0; i < latency.size(); ++i) EXPECT_LE(latency[i], kInterval + 1) << "put " << i;
    const auto after = std::find_if(taken.begin(), taken.end(), [](int64_t k) { return k * kInterval >= 2 * kSecond; });
    ASSERT_NE(after, taken.end());
    const auto resumed = after + 2;
    ASSERT_LT(resumed, taken.end());
    EXPECT_EQ(taken.end() - resumed, 250 - *resumed) << "frames lost after the first frame past the stall";
  }
}

}  // namespace
