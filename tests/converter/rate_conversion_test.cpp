// Frame-rate conversion by times alone, against a brute-force model of the
// output grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "converter/converter_line.h"
#include "converter/rate_conversion.h"
#include "core/threads/rate_clock.h"
#include "grid_model.h"

namespace {

using grid_model::Input;
using grid_model::Inputs;
using grid_model::ModelSlots;

K_VID_PROPS Video(double rate, eKInterlace interlace = eKI_Progressive) {
  K_VID_PROPS v{};
  v.eVideoFormat = eKVF_Custom;
  v.fccType = static_cast<eZTCC>(0x32595559);  // any pixel format
  v.nWidth = 64;
  v.nHeight = 32;
  v.nRowBytes = 128;
  v.eInterlace = interlace;
  v.dblRate = rate;
  return v;
}

K_TIME Time(int64_t start, int64_t end, int32_t flags = 0) {
  K_TIME t{};
  t.rtStartTime = start;
  t.rtEndTime = end;
  t.eFFlags = static_cast<eKFrameFlags>(flags);
  return t;
}

struct Output {
  int32_t input;
  int32_t input2;  // the second field's input (-1: the same)
  int32_t kind;
  K_TIME time;
};

// A line's rate queue moved to ready outputs as the line step binds them:
// a lone second-field marker waits for the next input, which completes it.
class LineDriver {
 public:
  LineDriver() { CreateConverterLine(m_line.Put()); }

  // The step's result and the entries it appended (before binding).
  HRESULT Feed(const K_TIME& t, const K_VID_PROPS& in, const K_VID_PROPS& out, double speed = 1.0) {
    const HRESULT hr = FrameRateConvertStep(*m_line.Get(), t, in, out, m_line->rateQueue, speed);
    lastAppended.assign(m_line->rateQueue.begin(), m_line->rateQueue.end());
    if (hr == S_OK) {
      while (!m_line->rateQueue.empty()) {
        ConverterQueueEntry& e = m_line->rateQueue.front();
        // The bound input travels in the props' width (index + 1) here.
        if (m_line->rateQueue.size() == 1 && e.nKind == kEntrySecondFieldNext) {
          if (!e.vidProps.nWidth) e.vidProps.nWidth = m_index + 1;
          break;
        }
        if (!m_ready.empty() && m_ready.back().kind == kEntrySecondFieldNext) {
          m_ready.back().kind = kEntryWhole;
          m_ready.back().input2 = m_index;
        } else {
          const int32_t bound = e.vidProps.nWidth ? e.vidProps.nWidth - 1 : m_index;
          m_ready.push_back({bound, -1, e.nKind, e.tmOutput});
        }
        m_line->rateQueue.pop_front();
      }
      for (const Output& o : m_ready) outputs.push_back(o);
      m_ready.clear();
    }
    ++m_index;
    return hr;
  }

  ComPtr<KConverterRC_AV> m_line;
  std::vector<Output> outputs;
  std::vector<ConverterQueueEntry> lastAppended;

 private:
  std::vector<Output> m_ready;
  int32_t m_index = 0;
};

void ExpectGrid(double inRate, double outRate, int32_t count, int64_t jitter, uint32_t seed, int32_t flags = 0) {
  SCOPED_TRACE(testing::Message() << inRate << " -> " << outRate << " jitter " << jitter << " seed " << seed);
  const std::vector<Input> in = Inputs(inRate, count, 123456789, jitter, seed);
  const int64_t base = in[0].start;
  LineDriver d;
  for (const Input& i : in) d.Feed(Time(i.start, i.end, flags), Video(inRate), Video(outRate));
  const std::vector<int32_t> model = ModelSlots(in, outRate);
  ASSERT_GE(d.outputs.size(), model.size());
  const double S = 1e7 / outRate;
  for (size_t k = 0; k < model.size(); ++k) {
    ASSERT_EQ(d.outputs[k].input, model[k]) << "slot " << k;
    EXPECT_EQ(d.outputs[k].kind, kEntryWhole);
    EXPECT_EQ(d.outputs[k].time.rtStartTime, base + std::llround(k * S)) << "slot " << k;
    EXPECT_EQ(d.outputs[k].time.rtEndTime, base + std::llround((k + 1) * S)) << "slot " << k;
    EXPECT_EQ((d.outputs[k].time.eFFlags & 0x31) == 1, k == 0) << "slot " << k;
  }
}

std::vector<int32_t> Repeated(const std::vector<Output>& o) {
  std::vector<int32_t> r;
  for (size_t k = 1; k < o.size(); ++k)
    if (o[k].input == o[k - 1].input) r.push_back(o[k].input);
  return r;
}

TEST(FrameRateGrid, TwentyFiveToThirtyRepeatsEveryFifthInput) {
  ExpectGrid(25, 30, 200, 0, 0);
  LineDriver d;
  for (const Input& i : Inputs(25, 40, 0, 0, 0)) d.Feed(Time(i.start, i.end), Video(25), Video(30));
  const std::vector<int32_t> r = Repeated(d.outputs);
  ASSERT_GE(r.size(), 6u);
  for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i], 3 + 5 * static_cast<int32_t>(i));
}

TEST(FrameRateGrid, ThirtyToTwentyFiveDropsEverySixthInput) {
  ExpectGrid(30, 25, 240, 0, 0);
  LineDriver d;
  for (const Input& i : Inputs(30, 60, 0, 0, 0)) d.Feed(Time(i.start, i.end), Video(30), Video(25));
  std::vector<int32_t> dropped;
  for (size_t k = 1; k < d.outputs.size(); ++k)
    for (int32_t j = d.outputs[k - 1].input + 1; j < d.outputs[k].input; ++j) dropped.push_back(j);
  ASSERT_GE(dropped.size(), 6u);
  for (size_t i = 0; i < dropped.size(); ++i) EXPECT_EQ(dropped[i], 5 + 6 * static_cast<int32_t>(i));
}

TEST(FrameRateGrid, FiftyToNtscSixtyRepeatsOneInFive) {
  ExpectGrid(50, 60000.0 / 1001, 2000, 0, 0);
  LineDriver d;
  for (const Input& i : Inputs(50, 1000, 0, 0, 0)) d.Feed(Time(i.start, i.end), Video(50), Video(60000.0 / 1001));
  const std::vector<int32_t> r = Repeated(d.outputs);
  // 59.94 slots per 50 inputs a second: 9.94 repeats, one per five inputs,
  // six inputs apart about once in 166 inputs.
  ASSERT_GT(r.size(), 150u);
  int32_t six = 0;
  for (size_t i = 1; i < r.size(); ++i) {
    const int32_t gap = r[i] - r[i - 1];
    EXPECT_TRUE(gap == 5 || gap == 6) << gap;
    six += gap == 6;
  }
  EXPECT_GE(six, 1000 / 166 - 2);
  EXPECT_LE(six, 1000 / 166 + 2);
}

TEST(FrameRateGrid, TableOfRatePairs) {
  const struct {
    double in, out;
  } pairs[] = {{25, 50},
               {50, 25},
               {25, 60},
               {24, 25},
               {25, 24},
               {23.976, 29.97},
               {29.97, 23.976},
               {60, 50},
               {50, 60},
               {30000.0 / 1001, 25},
               {25, 30000.0 / 1001},
               {15, 60},
               {60, 15},
               {10, 7}};
  for (const auto& p : pairs) ExpectGrid(p.in, p.out, 300, 0, 0);
}

TEST(FrameRateGrid, InputJitterUpToFiveMilliseconds) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    ExpectGrid(25, 30, 300, 50000, seed);
    ExpectGrid(30, 25, 300, 50000, seed);
    ExpectGrid(25, 25, 300, 50000, seed, eKFF_Live);
    ExpectGrid(50, 60000.0 / 1001, 300, 50000, seed);
  }
}

TEST(FrameRateGrid, SameRatePassesThroughWithGapsClosed) {
  LineDriver d;
  // A 5 ms gap before every input from the fourth on.
  for (int32_t j = 0; j < 10; ++j) {
    const int64_t s = 1000000 + 400000 * j + (j >= 3 ? 50000 * (j - 2) : 0);
    EXPECT_EQ(d.Feed(Time(s, s + 400000), Video(25), Video(25)), S_OK);
  }
  ASSERT_EQ(d.outputs.size(), 10u);
  for (int32_t j = 0; j < 10; ++j) {
    EXPECT_EQ(d.outputs[j].input, j);
    EXPECT_EQ(d.outputs[j].time.rtStartTime, 1000000 + 400000 * j + (j >= 4 ? 50000 * (j - 3) : 0));
    EXPECT_EQ(d.outputs[j].time.rtEndTime, 1000000 + 400000 * (j + 1) + (j >= 3 ? 50000 * (j - 2) : 0));
  }
  // Marked live, the same inputs go on the grid.
  ExpectGrid(25, 25, 100, 0, 0, eKFF_Live);
  LineDriver live;
  for (int32_t j = 0; j < 5; ++j) live.Feed(Time(400000 * j, 400000 * (j + 1), eKFF_Live), Video(25), Video(25));
  ASSERT_EQ(live.outputs.size(), 5u);
  for (int32_t j = 0; j < 5; ++j) {
    EXPECT_EQ(live.outputs[j].time.rtStartTime, 400000 * j);
    EXPECT_EQ(live.outputs[j].kind, kEntryWhole);
  }
  LineDriver field;
  for (int32_t j = 0; j < 5; ++j)
    field.Feed(Time(400000 * j, 400000 * (j + 1), eKFF_Live), Video(25, eKI_Field1First), Video(25));
  ASSERT_EQ(field.outputs.size(), 5u);
  for (const Output& o : field.outputs) EXPECT_EQ(o.kind, kEntryFirstField);
}

// Entries each input gives, and their kinds.
struct Step {
  HRESULT hr;
  std::vector<int32_t> kinds;
  std::vector<K_TIME> out;
};

std::vector<Step> Steps(LineDriver& d, double inRate, double outRate, int32_t count, eKInterlace il = eKI_Progressive,
                        double speed = 1.0) {
  std::vector<Step> steps;
  const int64_t dur = std::llround(1e7 / inRate);
  for (int32_t j = 0; j < count; ++j) {
    const size_t before = d.outputs.size();
    Step s;
    s.hr = d.Feed(Time(dur * j, dur * (j + 1)), Video(inRate, il), Video(outRate), speed);
    for (size_t k = before; k < d.outputs.size(); ++k) {
      s.kinds.push_back(d.outputs[k].kind);
      s.out.push_back(d.outputs[k].time);
    }
    steps.push_back(s);
  }
  return steps;
}

TEST(FrameRateSteps, EntriesPerInput) {
  {
    LineDriver d;
    const auto s = Steps(d, 25, 50, 4);
    for (const Step& x : s) EXPECT_EQ(x.kinds, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(s[0].out[0].rtStartTime, 0);
    EXPECT_EQ(s[0].out[0].rtEndTime, 200000);
    EXPECT_EQ(s[0].out[1].rtStartTime, 200000);
    EXPECT_EQ(s[0].out[1].rtEndTime, 400000);
  }
  {
    LineDriver d;
    for (const Step& x : Steps(d, 25, 50, 4, eKI_Field1First)) EXPECT_EQ(x.kinds, (std::vector<int32_t>{0, 1}));
  }
  {
    LineDriver d;
    const auto s = Steps(d, 50, 25, 8);
    for (size_t j = 0; j < s.size(); ++j) {
      EXPECT_EQ(s[j].hr, j % 2 ? S_FALSE : S_OK) << j;
      EXPECT_EQ(s[j].kinds.size(), j % 2 ? 0u : 1u) << j;
    }
  }
  {
    LineDriver d;
    const auto s = Steps(d, 25, 60, 15);
    for (size_t j = 0; j < s.size(); ++j) {
      const size_t want[] = {2, 3, 2, 2, 3};
      EXPECT_EQ(s[j].kinds.size(), want[j % 5]) << j;
    }
  }
  {
    // Speed 2: no pass-through; halved times drop every second input.
    LineDriver d;
    const auto s = Steps(d, 25, 25, 8, eKI_Progressive, 2.0);
    for (size_t j = 0; j < s.size(); ++j) EXPECT_EQ(s[j].kinds.size(), j % 2 ? 0u : 1u) << j;
  }
}

TEST(FrameRateSteps, ResetsAndShortInputs) {
  LineDriver d;
  d.Feed(Time(0, 400000), Video(25), Video(30));
  d.Feed(Time(400000, 800000), Video(25), Video(30));
  LineRateTiming& timing = d.m_line->rateTiming;
  EXPECT_EQ(timing.rtBase, 0);
  // Target rate changed: a new stream from this input.
  d.outputs.clear();
  d.Feed(Time(800000, 1200000), Video(25), Video(50));
  EXPECT_EQ(timing.rtBase, 800000);
  EXPECT_EQ(timing.dblLastOutRate, 50.0);
  ASSERT_FALSE(d.outputs.empty());
  EXPECT_EQ(d.outputs[0].time.rtStartTime, 800000);
  EXPECT_EQ(d.outputs[0].time.eFFlags & 0x31, 1);

  // Short spans end one input duration after their start.
  LineRateTiming fresh;
  K_TIME n = NormalizeSourceTime(fresh, Time(5000, 15000), Video(25), 1.0, 1);
  EXPECT_EQ(n.rtStartTime, 0);
  EXPECT_EQ(n.rtEndTime, 400000);
  EXPECT_EQ(n.eFFlags & 0x31, 1);
  n = NormalizeSourceTime(fresh, Time(400000, 400000 + 20000), Video(1.0), 1.0, 1);
  EXPECT_EQ(n.rtStartTime, 400000);
  EXPECT_EQ(n.rtEndTime, 400000 + 333667);
  // A rate that gives no duration takes the fallback instead of converting
  // an infinity.
  for (double bad : std::initializer_list<double>{0.0, -25.0, NAN, INFINITY, 1e-9}) {
    LineRateTiming fresh2;
    n = NormalizeSourceTime(fresh2, Time(0, 0), Video(bad), 1.0, 333333);
    EXPECT_EQ(n.rtEndTime, 333333) << bad;
  }
}

TEST(FrameRateSteps, InputFarAheadResetsTheState) {
  LineDriver d;
  d.Feed(Time(0, 400000, eKFF_Live), Video(25), Video(25));
  d.Feed(Time(400000, 800000, eKFF_Live), Video(25), Video(25));
  // Normalized times are contiguous, so only a speed change or the grid
  // position can fall behind; put the position back to force it.
  LineRateTiming& timing = d.m_line->rateTiming;
  timing.dblPos = -1e6;
  EXPECT_EQ(d.Feed(Time(800000, 1200000, eKFF_Live), Video(25), Video(25)), S_FALSE);
  EXPECT_TRUE(d.lastAppended.empty());
  EXPECT_EQ(timing.rtBase, INT64_MIN);
}

TEST(FrameRateSteps, FallingASlotBehindEmptiesTheQueue) {
  // One held entry; the input starts exactly one slot after the position
  // (kept) or just beyond it (the state reset and the queue emptied).
  const struct {
    int64_t start;
    bool reset;
  } cases[] = {{400000, false}, {400001, true}};
  for (const auto& c : cases) {
    LineRateTiming timing;
    timing.rtBase = 0;
    timing.rtLastEnd = c.start;
    timing.dblLastOutRate = 25.0;
    EntryQueue q;
    q.push_back(MakeFieldTimeEntry(kEntrySecondFieldNext, Time(0, 400000), Time(0, 400000)));
    double pos = 0.0;
    EXPECT_FALSE(RetimeOntoGrid(timing, Time(c.start, c.start + 400000), 1, &pos, 400000.0, 1, q)) << c.start;
    EXPECT_EQ(q.empty(), c.reset) << c.start;
    EXPECT_EQ(timing.rtBase, c.reset ? INT64_MIN : 0) << c.start;
    EXPECT_EQ(timing.dblLastOutRate, c.reset ? 0.0 : 25.0) << c.start;
  }
}

TEST(FrameRateSteps, RepeatRunIsBoundedAtHundredAndTenSecondsOfSlots) {
  // The bound: an input at the slowest usable rate (100 s) fills its slots,
  // jitter and all, at every usable target rate.
  EXPECT_EQ(MaxRepeatRun(1e7 / 30), 3300);
  EXPECT_EQ(MaxRepeatRun(1e7 / (30000.0 / 1001)), 3297);
  EXPECT_EQ(MaxRepeatRun(1e7 / 1000), 110000);
  EXPECT_EQ(MaxRepeatRun(1e9), 2);
  // One input reporting an hour at 25 fps does not ask for 90,001 outputs:
  // it fills 110 s of them, and the grid goes on to where the next input is
  // expected, so the next one takes its own slot; both answer S_OK. An
  // interlaced input gives its first field to the first half of the run.
  for (eKInterlace interlace : {eKI_Progressive, eKI_Field1First}) {
    SCOPED_TRACE(interlace);
    LineDriver d;
    constexpr int64_t kHour = 36000000000;
    EXPECT_EQ(d.Feed(Time(0, kHour, eKFF_Live), Video(25, interlace), Video(25)), S_OK);
    ASSERT_EQ(d.lastAppended.size(), 2750u);
    for (size_t k = 0; k < d.lastAppended.size(); ++k) {
      const ConverterQueueEntry& e = d.lastAppended[k];
      EXPECT_EQ(e.nKind,
                interlace == eKI_Progressive ? kEntryWhole : (k < 1375 ? kEntryFirstField : kEntrySecondField));
      EXPECT_EQ(e.tmOutput.rtStartTime, static_cast<int64_t>(k) * 400000);
    }
    EXPECT_EQ(d.Feed(Time(kHour, kHour + 400000, eKFF_Live), Video(25, interlace), Video(25)), S_OK);
    ASSERT_EQ(d.lastAppended.size(), 1u);
    // The output times jump from the cut run to here: a break.
    EXPECT_EQ(d.lastAppended[0].tmOutput.eFFlags & 0x31, eKFF_Break);
    EXPECT_EQ(d.lastAppended[0].tmOutput.rtStartTime, kHour);
    EXPECT_EQ(d.lastAppended[0].tmOutput.rtEndTime, kHour + 400000);
  }
  // Times at the end of the range: the bound, and no overflow on the way.
  LineDriver d;
  EXPECT_EQ(d.Feed(Time(0, 400000, eKFF_Live), Video(25), Video(1000)), S_OK);
  d.Feed(Time(INT64_MAX - 400000, INT64_MAX, eKFF_Live), Video(25), Video(1000));
  EXPECT_LE(d.lastAppended.size(), 110001u);
}

TEST(FrameRateSteps, UnusableRatesAreRefusedWithTheStateUnchanged) {
  ComPtr<KConverterRC_AV> line;
  ASSERT_EQ(CreateConverterLine(line.Put()), S_OK);
  EntryQueue& q = line->rateQueue;
  for (double bad : std::initializer_list<double>{NAN, INFINITY, 0.001, 5000.0, -25.0}) {
    EXPECT_EQ(FrameRateConvertStep(*line.Get(), Time(0, 400000), Video(25), Video(bad), q, 1.0), E_INVALIDARG) << bad;
    EXPECT_EQ(line->rateTiming.rtBase, INT64_MIN);
  }
  EXPECT_EQ(FrameRateConvertStep(*line.Get(), Time(0, 400000), Video(25), Video(30), q, NAN), E_INVALIDARG);
  EXPECT_TRUE(q.empty());
}

TEST(LineRateTiming, ResetTiming) {
  LineRateTiming timing;
  timing.rtBase = 5;
  timing.dblLastSpeed = 2.0;
  timing.dblPos = 3.0;
  timing.bPassThrough = true;
  timing.ResetTiming();
  EXPECT_EQ(timing.rtBase, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(timing.rtLastEnd, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(timing.dblPos, 0.0);
  EXPECT_EQ(timing.dblLastOutRate, 0.0);
  EXPECT_EQ(timing.dblLastSpeed, 1.0);
  EXPECT_FALSE(timing.bPassThrough);
  EXPECT_EQ(timing.rtPhase, 0);
}

TEST(FrameRateHelpers, GridOverlapAndFieldEntries) {
  LineRateTiming timing;
  timing.rtPhase = 0;
  // Two thirds of a slot or more in: the next slot.
  const double s = 400000;
  EXPECT_EQ(SnapToOutputGrid(timing, Time(266000, 0), s).rtStartTime, 0);
  EXPECT_EQ(SnapToOutputGrid(timing, Time(266800, 0), s).rtStartTime, 400000);
  EXPECT_EQ(SnapToOutputGrid(timing, Time(266800, 0), s).rtEndTime, 800000);
  timing.rtPhase = 1000;
  EXPECT_EQ(SnapToOutputGrid(timing, Time(401000, 0), s).rtStartTime, 401000);
  EXPECT_EQ(OverlapDuration(Time(0, 400000), -1, Time(300000, 700000), -1), 100000);
  EXPECT_EQ(OverlapDuration(Time(0, 400000), 0, Time(300000, 700000), -1), -100000);
  EXPECT_EQ(OverlapDuration(Time(0, 400000), 1, Time(300000, 700000), 0), 100000);
  const ConverterQueueEntry e0 = MakeFieldTimeEntry(0, Time(0, 400001), Time(5, 6));
  EXPECT_EQ(e0.tmSource.rtEndTime, 200000);
  const ConverterQueueEntry e1 = MakeFieldTimeEntry(1, Time(0, 400001), Time(5, 6));
  EXPECT_EQ(e1.tmSource.rtStartTime, 200000);
  EXPECT_EQ(e1.tmOutput.rtStartTime, 5);
  EXPECT_FALSE(e1.pFrame.Get());
}

TEST(SnappedFrameDuration, RatesToStandardDurations) {
  EXPECT_EQ(SnappedFrameDuration(25, 0), 400000);
  EXPECT_EQ(SnappedFrameDuration(30000.0 / 1001, 0), 333667);
  EXPECT_EQ(SnappedFrameDuration(29.97, 0), 333667);
  EXPECT_EQ(SnappedFrameDuration(60000.0 / 1001, 0), 166833);
  for (double bad : std::initializer_list<double>{0.0, -1.0, NAN, INFINITY, 1e-300})
    EXPECT_EQ(SnappedFrameDuration(bad, 7), 7) << bad;
}

}  // namespace
