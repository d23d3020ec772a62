// ConverterFrameConvert end to end: rate conversion against the grid model,
// the line audio, the no-conversion road, the given-frame form, reversed
// time and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "converter/frame_convert_entry.h"
#include "converter/line_step.h"
#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "convert/conversion_workspace.h"
#include "converter_frames.h"
#include "grid_model.h"

namespace {

using namespace converter_test;
using grid_model::Input;
using grid_model::Inputs;
using grid_model::ModelSlots;

struct Shown {
  int32_t input;
  K_TIME time;
};

// Every input fed, then drained while the rest count is above 0; 'SRMT'
// names each output's input.
std::vector<Shown> RunLine(Converter& c, const std::vector<Input>& in, double inRate, double outRate, int32_t flags,
                           const char16_t* props = nullptr) {
  std::map<int64_t, int32_t> byStart;
  std::vector<Shown> shown;
  // An audio format the inputs lack: even an equal rate goes through the line.
  const K_AV_PROPS target = Target(Yuy2(16, 8, outRate), K_AUD_PROPS{2, 48000, 16, 0});
  auto collect = [&](const Converter::Result& r) {
    if (r.hr != S_OK) return;
    K_TIME source{};
    EXPECT_TRUE(SourceTime(r.out.Get(), &source));
    auto it = byStart.find(source.rtStartTime);
    shown.push_back({it == byStart.end() ? -1 : it->second, FrameTime(r.out.Get())});
  };
  for (size_t j = 0; j < in.size(); ++j) {
    byStart[in[j].start] = static_cast<int32_t>(j);
    ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, inRate), Time(in[j].start, in[j].end, flags), 1);
    Converter::Result r = c.Convert(u"grid", f.Get(), &target, props);
    EXPECT_TRUE(r.hr == S_OK || r.hr == S_FALSE) << std::hex << r.hr;
    collect(r);
    for (int32_t guard = 0; r.rest > 0 && guard < 100; ++guard) {
      r = c.Convert(u"grid", nullptr, &target, props);
      EXPECT_EQ(r.hr, S_OK);
      collect(r);
    }
  }
  return shown;
}

void ExpectGrid(double inRate, double outRate, int32_t count, int64_t jitter, uint32_t seed, int32_t flags = 0) {
  SCOPED_TRACE(testing::Message() << inRate << " -> " << outRate << " jitter " << jitter << " seed " << seed);
  const std::vector<Input> in = Inputs(inRate, count, 123456789, jitter, seed);
  Converter c;
  const std::vector<Shown> shown = RunLine(c, in, inRate, outRate, flags);
  const std::vector<int32_t> model = ModelSlots(in, outRate);
  ASSERT_GE(shown.size(), model.size());
  const double S = 1e7 / outRate;
  const int64_t base = in[0].start;
  for (size_t k = 0; k < model.size(); ++k) {
    ASSERT_EQ(shown[k].input, model[k]) << "slot " << k;
    EXPECT_EQ(shown[k].time.rtStartTime, base + std::llround(k * S)) << "slot " << k;
    EXPECT_EQ(shown[k].time.rtEndTime, base + std::llround((k + 1) * S)) << "slot " << k;
    EXPECT_EQ((shown[k].time.eFFlags & 0x31) == 1, k == 0) << "slot " << k;
  }
}

std::vector<int32_t> Repeated(const std::vector<Shown>& o) {
  std::vector<int32_t> r;
  for (size_t k = 1; k < o.size(); ++k)
    if (o[k].input == o[k - 1].input) r.push_back(o[k].input);
  return r;
}

TEST(ConverterFrameConvert, RateConversionFollowsTheGrid) {
  ExpectGrid(25, 30, 120, 0, 0);
  ExpectGrid(30, 25, 120, 0, 0);
  ExpectGrid(50, 60000.0 / 1001, 400, 0, 0);
  const struct {
    double in, out;
  } pairs[] = {{25, 50}, {50, 25}, {25, 60}, {24, 25}, {23.976, 29.97}, {60, 50}, {15, 60}, {10, 7}};
  for (const auto& p : pairs) ExpectGrid(p.in, p.out, 100, 0, 0);
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    ExpectGrid(25, 30, 100, 50000, seed);
    ExpectGrid(30, 25, 100, 50000, seed);
  }
}

TEST(ConverterFrameConvert, RepeatsAndDropsByName) {
  {
    Converter c;
    const std::vector<Shown> s = RunLine(c, Inputs(25, 30, 0, 0, 0), 25, 30, 0);
    const std::vector<int32_t> r = Repeated(s);
    ASSERT_GE(r.size(), 4u);
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i], 3 + 5 * static_cast<int32_t>(i));
  }
  {
    Converter c;
    const std::vector<Shown> s = RunLine(c, Inputs(30, 40, 0, 0, 0), 30, 25, 0);
    std::vector<int32_t> dropped;
    for (size_t k = 1; k < s.size(); ++k)
      for (int32_t j = s[k - 1].input + 1; j < s[k].input; ++j) dropped.push_back(j);
    ASSERT_GE(dropped.size(), 5u);
    for (size_t i = 0; i < dropped.size(); ++i) EXPECT_EQ(dropped[i], 5 + 6 * static_cast<int32_t>(i));
  }
}

TEST(ConverterFrameConvert, SameRatePassesThroughUnlessLive) {
  // 25 -> 25 with a 5 ms gap after every input: each output starts where
  // the one before ended.
  std::vector<Input> in;
  for (int64_t j = 0; j < 10; ++j) in.push_back({1000000 + j * 450000, 1000000 + j * 450000 + 400000});
  Converter c;
  const std::vector<Shown> s = RunLine(c, in, 25, 25, 0);
  ASSERT_EQ(s.size(), in.size());
  for (size_t k = 0; k < s.size(); ++k) {
    EXPECT_EQ(s[k].input, static_cast<int32_t>(k));
    EXPECT_EQ(s[k].time.rtStartTime, k ? in[k - 1].end : in[0].start);
    EXPECT_EQ(s[k].time.rtEndTime, in[k].end);
  }
  // Marked live, the inputs go on the grid.
  ExpectGrid(25, 25, 60, 0, 0, eKFF_Live);
  ExpectGrid(25, 25, 60, 50000, 1, eKFF_Live);
}

TEST(ConverterFrameConvert, TwentyFiveToSixtyGivesTwoThreeTwoTwoThree) {
  Converter c;
  const K_AV_PROPS target = Target(Yuy2(16, 8, 60));
  const size_t want[] = {2, 3, 2, 2, 3};
  for (int32_t j = 0; j < 10; ++j) {
    ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(j * 400000, (j + 1) * 400000), 1);
    Converter::Result r = c.Convert(u"", f.Get(), &target);
    size_t n = r.hr == S_OK ? 1 : 0;
    while (r.rest > 0) {
      r = c.Convert(u"", nullptr, &target);
      n += r.hr == S_OK;
    }
    EXPECT_EQ(n, want[j % 5]) << j;
  }
}

// What one input gives through the queued form: the call with it, then
// drain calls while the rest count is above 0.
struct InputRun {
  HRESULT hr = E_FAIL;
  int32_t firstRest = -1;  // the rest count the input's own call left
  std::vector<K_TIME> out, source;
  std::vector<int32_t> soundBytes;
};

InputRun FeedAndDrain(Converter& c, const char16_t* line, const K_TIME& t, double inRate, const K_AV_PROPS& target) {
  InputRun run;
  ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, inRate), t, 1);
  Converter::Result r = c.Convert(line, f.Get(), &target);
  run.hr = r.hr;
  run.firstRest = r.rest;
  while (r.hr == S_OK) {
    run.out.push_back(FrameTime(r.out.Get()));
    int32_t bytes = 0;
    int64_t address = 0;
    if (ComPtr<IKFrameInternal> f = QueryAs<IKFrameInternal>(r.out.Get())) f->AudioRefGet(&bytes, &address);
    run.soundBytes.push_back(bytes);
    K_TIME source{};
    EXPECT_TRUE(SourceTime(r.out.Get(), &source));
    run.source.push_back(source);
    if (r.rest <= 0) break;
    r = c.Convert(line, nullptr, &target);
    EXPECT_EQ(r.hr, S_OK) << "drain call " << run.out.size();
  }
  return run;
}

// The output slot an input's start belongs to, from the times alone: the
// inputs are made contiguous from the first one's start, slot k is
// [round(kS), round((k + 1)S)), and a start two thirds of a slot or more
// into slot k belongs to slot k + 1.
int64_t SlotOf(int64_t normalizedStart, double S) {
  return static_cast<int64_t>(std::trunc(static_cast<double>(normalizedStart) / S + 0.333));
}

// Every input gets each output slot from the one its start belongs to up to
// the one the next input's start belongs to, at once or by drain calls, on
// the grid and named by its source time; the count the times give each
// input lies within [least, most].
void ExpectSlotsPerInput(const std::vector<Input>& in, double inRate, double outRate, int32_t flags,
                         const std::vector<std::pair<int64_t, int64_t>>& counts) {
  Converter c;
  const K_AV_PROPS target = Target(Yuy2(16, 8, outRate), K_AUD_PROPS{2, 48000, 16, 0});
  const double S = 1e7 / outRate;
  const int64_t base = in[0].start;
  int64_t start = 0;  // the normalized start of input j: the previous one's end
  for (size_t j = 0; j < in.size(); ++j) {
    SCOPED_TRACE(testing::Message() << "input " << j);
    const int64_t end = in[j].end - base;
    const int64_t first = SlotOf(start, S), slots = SlotOf(end, S) - first;
    ASSERT_GE(slots, counts[j].first);
    ASSERT_LE(slots, counts[j].second);
    const InputRun run = FeedAndDrain(c, u"slow", Time(in[j].start, in[j].end, flags), inRate, target);
    EXPECT_EQ(run.hr, S_OK);
    ASSERT_EQ(static_cast<int64_t>(run.out.size()), slots);
    for (int64_t k = 0; k < slots; ++k) {
      const K_TIME& o = run.out[static_cast<size_t>(k)];
      EXPECT_EQ(o.rtStartTime, base + std::llround(static_cast<double>(first + k) * S)) << "output " << k;
      EXPECT_EQ(o.rtEndTime, base + std::llround(static_cast<double>(first + k + 1) * S)) << "output " << k;
      EXPECT_EQ(run.source[static_cast<size_t>(k)].rtStartTime, in[j].start) << "output " << k;
      EXPECT_EQ((o.eFFlags & 0x31) == 1, j == 0 && k == 0) << "output " << k;
    }
    start = end;
  }
}

// An input longer than a second of output slots is repeated over its whole
// span, not lost with every input after it.
TEST(ConverterFrameConvert, SlowInputsFillEverySlotOfTheirSpan) {
  const struct {
    double inRate;
    int32_t inputs;
    int64_t least, most;  // outputs per input into 30 fps
  } cases[] = {
      {0.5, 6, 60, 60},
      {0.9, 6, 33, 34},
      {1.0, 6, 30, 30},
      {0.01, 3, 3000, 3000},  // the slowest usable rate: 100 s an input
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.inRate << " fps");
    const std::vector<std::pair<int64_t, int64_t>> counts(static_cast<size_t>(k.inputs), {k.least, k.most});
    ExpectSlotsPerInput(Inputs(k.inRate, k.inputs, 123456789, 0, 0), k.inRate, 30, 0, counts);
  }
}

// A live stream at the target's own rate goes on the grid: the input after a
// 3 s gap is repeated from its slot up to its end, and the next one follows.
TEST(ConverterFrameConvert, LiveInputAfterAGapFillsTheGap) {
  std::vector<Input> in;
  for (int64_t j = 0; j < 8; ++j) {
    const int64_t s = 5000000 + j * 400000 + (j >= 5 ? 30000000 : 0);
    in.push_back({s, s + 400000});
  }
  ExpectSlotsPerInput(in, 25, 25, eKFF_Live, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {76, 76}, {1, 1}, {1, 1}});
}

// Times no input rate gives (an input 10^6 s after the one before): the
// run stops at 110 s of output slots, the call answers S_OK, nothing more
// is queued, and the next input goes on at its own slot of the grid.
TEST(ConverterFrameConvert, HostileGapIsBoundedAndTheStreamGoesOn) {
  constexpr int64_t P = 400000, kGap = 10000000000000;  // 10^6 s
  for (double outRate : {30.0, 1000.0}) {
    SCOPED_TRACE(testing::Message() << outRate << " fps");
    Converter c;
    const K_AV_PROPS target = Target(Yuy2(16, 8, outRate), K_AUD_PROPS{2, 48000, 16, 0});
    const double S = 1e7 / outRate;
    const int64_t bound = std::llround(110 * outRate);
    const int64_t starts[] = {0, P, 2 * P, 3 * P + kGap, 4 * P + kGap, 5 * P + kGap};
    for (size_t j = 0; j < std::size(starts); ++j) {
      SCOPED_TRACE(testing::Message() << "input " << j);
      const int64_t start = j ? starts[j - 1] + P : 0, end = starts[j] + P;
      const int64_t first = SlotOf(start, S), slots = std::min(SlotOf(end, S) - first, bound);
      const InputRun run = FeedAndDrain(c, u"hostile", Time(starts[j], end, eKFF_Live), 25, target);
      ASSERT_EQ(run.hr, S_OK);
      EXPECT_LE(run.firstRest, bound - 1);
      ASSERT_EQ(static_cast<int64_t>(run.out.size()), slots);
      if (j == 3) {
        EXPECT_EQ(slots, bound);
      }
      EXPECT_EQ(run.out.front().rtStartTime, std::llround(static_cast<double>(first) * S));
      EXPECT_EQ(run.out.back().rtEndTime, std::llround(static_cast<double>(first + slots) * S));
    }
  }
}

// Targets above 333 fps, where 1 ms is a third of a slot or more: every
// input takes the slots its times give, with inputs off the grid by a unit
// and a gap off the grid.
TEST(ConverterFrameConvert, FastTargetsGiveEveryInputItsSlots) {
  {
    SCOPED_TRACE("30000/1001 fps into 1000 fps");
    std::vector<Input> in;
    for (int64_t j = 0; j < 12; ++j) in.push_back({7000000 + j * 333667, 7000000 + (j + 1) * 333667});
    ExpectSlotsPerInput(in, 30000.0 / 1001, 1000, 0, std::vector<std::pair<int64_t, int64_t>>(in.size(), {33, 34}));
  }
  {
    SCOPED_TRACE("live 25 fps, inputs a unit longer, into 1000 fps");
    std::vector<Input> in;
    for (int64_t j = 0; j < 10; ++j) in.push_back({j * 400001, (j + 1) * 400001});
    ExpectSlotsPerInput(in, 25, 1000, eKFF_Live, std::vector<std::pair<int64_t, int64_t>>(in.size(), {40, 40}));
  }
  {
    SCOPED_TRACE("live 25 fps into 1000 fps, 3 s and a unit before the fourth input");
    std::vector<Input> in;
    for (int64_t j = 0; j < 8; ++j) {
      const int64_t s = j * 400000 + (j >= 3 ? 30000001 : 0);
      in.push_back({s, s + 400000});
    }
    ExpectSlotsPerInput(in, 25, 1000, eKFF_Live,
                        {{40, 40}, {40, 40}, {40, 40}, {3040, 3041}, {40, 40}, {40, 40}, {40, 40}, {40, 40}});
  }
  // Inputs whose ends lie just past two thirds of a slot (24 fps into
  // 1000 fps: 41.6667 slots an input) belong to the next slot, so the
  // stream starts at its first input and goes on.
  const struct {
    double inRate, outRate;
    int64_t least, most;
  } rates[] = {{30000.0 / 1001, 500, 16, 17},
               {24, 1000, 41, 42},
               {24, 500, 20, 21},
               {60, 1000, 16, 17},
               {48, 1000, 20, 21},
               {120, 1000, 8, 9}};
  for (const auto& r : rates) {
    SCOPED_TRACE(testing::Message() << r.inRate << " fps into " << r.outRate << " fps");
    ExpectSlotsPerInput(Inputs(r.inRate, 15, 123456789, 0, 0), r.inRate, r.outRate, eKFF_Live,
                        std::vector<std::pair<int64_t, int64_t>>(15, {r.least, r.most}));
    ExpectSlotsPerInput(Inputs(r.inRate, 15, 123456789, 0, 0), r.inRate, r.outRate, 0,
                        std::vector<std::pair<int64_t, int64_t>>(15, {r.least, r.most}));
  }
}

// Live inputs whose times span more than 110 s (B slots): each gives B
// outputs with S_OK, and the line never holds more than B + 1 entries.
TEST(ConverterFrameConvert, NoInputsTimesGrowTheLinesQueues) {
  constexpr int64_t P = 400000, kLong = 2000000000;  // 200 s
  constexpr int64_t B = 110000;                      // 110 s at 1000 fps
  Converter c;
  const K_AV_PROPS target = Target(Yuy2(16, 8, 1000), K_AUD_PROPS{2, 48000, 16, 0});
  ComPtr<KConverterRC_AV> line = c.object->FindOrCreateConverterLine(u"long");
  ASSERT_TRUE(line);
  int64_t start = 0;
  const int64_t lengths[] = {P, kLong + 1, kLong, kLong};
  for (size_t j = 0; j < std::size(lengths); ++j) {
    SCOPED_TRACE(testing::Message() << "input " << j);
    const InputRun run = FeedAndDrain(c, u"long", Time(start, start + lengths[j], eKFF_Live), 25, target);
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(static_cast<int64_t>(run.out.size()), j == 0 ? 40 : B);
    EXPECT_LE(static_cast<int64_t>(line->rateQueue.size() + line->readyQueue.size()), B + 1);
    EXPECT_LE(run.firstRest, B - 1);
    start += lengths[j];
  }
}

// A gap of more than 2^31 output slots lands on its own slot: the gap's
// input gives B slots, the inputs after it go on at their own rate.
TEST(ConverterFrameConvert, GapsBeyondTwoToTheThirtyOneSlotsGoOn) {
  constexpr int64_t P = 400000;
  const struct {
    int64_t gap;
    double outRate;
    int64_t bound;
    size_t after;  // inputs after the gap's
  } cases[] = {
      {1000000000000000000, 25, 2750, 5},
      {1000000000000000000, 30, 3300, 10},
      {1000000000000000, 25, 2750, 5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << k.gap << " into " << k.outRate << " fps");
    Converter c;
    const K_AV_PROPS target = Target(Yuy2(16, 8, k.outRate), K_AUD_PROPS{2, 48000, 16, 0});
    const double S = 1e7 / k.outRate;
    std::vector<int64_t> got;
    int64_t start = 0, last = 0;
    for (size_t j = 0; j < 6 + k.after; ++j) {
      SCOPED_TRACE(testing::Message() << "input " << j);
      const int64_t s = static_cast<int64_t>(j) * P + (j >= 5 ? k.gap : 0);
      const InputRun run = FeedAndDrain(c, u"gap", Time(s, s + P, eKFF_Live), 25, target);
      ASSERT_EQ(run.hr, S_OK);
      if (j == 5) {
        EXPECT_EQ(static_cast<int64_t>(run.out.size()), k.bound);
      }
      if (j > 5) {
        got.push_back(static_cast<int64_t>(run.out.size()));
        // On from where the input before ended (the first after the cut
        // run: at its own slot, a break), slot after slot; a double holds
        // times of 10^18 to 128 units.
        if (j > 6) {
          EXPECT_EQ(run.out.front().rtStartTime, last);
        }
        EXPECT_EQ(run.out.front().eFFlags & 0x31, j == 6 ? eKFF_Break : 0);
        EXPECT_NEAR(static_cast<double>(run.out.front().rtStartTime), static_cast<double>(SlotOf(start, S)) * S,
                    k.gap > 1e16 ? 256 : 0);
      }
      for (size_t o = 0; o < run.out.size(); ++o) {
        if (o > 0) {
          EXPECT_EQ(run.out[o].rtStartTime, last);
        }
        last = run.out[o].rtEndTime;
      }
      start = s + P;
    }
    // Into 30 fps: four inputs of one output and one of two, in some phase.
    ASSERT_EQ(got.size(), k.after);
    for (size_t i = 0; i + 5 <= got.size(); ++i) {
      int64_t sum = 0;
      for (size_t x = i; x < i + 5; ++x) sum += got[x];
      EXPECT_EQ(sum, k.outRate == 30 ? 6 : 5) << "from " << i;
    }
    for (int64_t n : got) EXPECT_TRUE(n == 1 || n == (k.outRate == 30 ? 2 : 1)) << n;
  }
}

// Live inputs at the slowest usable rate, a little longer than 100 s,
// keep every slot their times give.
TEST(ConverterFrameConvert, TheBoundCutsNoInputOfAUsableRate) {
  std::vector<Input> in;
  for (int64_t j = 0; j < 4; ++j) in.push_back({j * 1000100000, (j + 1) * 1000100000});
  ExpectSlotsPerInput(in, 0.01, 30, eKFF_Live, {{3000, 3000}, {3000, 3000}, {3001, 3001}, {3000, 3000}});
}

// A run cut at the bound leaves a hole in the output times: the next
// input's first output carries the break flag, and its sound covers its
// own span, not the hole.
TEST(ConverterFrameConvert, TheSlotAfterACutRunIsABreak) {
  constexpr int64_t P = 400000, kGap = 1500000000;  // 150 s
  Converter c;
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  const K_AV_PROPS target = Target(Yuy2(32, 8, 25), stereo);  // a picture to convert
  const int64_t starts[] = {0, P, 2 * P + kGap, 3 * P + kGap, 4 * P + kGap};
  for (size_t j = 0; j < std::size(starts); ++j) {
    SCOPED_TRACE(testing::Message() << "input " << j);
    ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(starts[j], starts[j] + P, eKFF_Live), 1);
    SetAudio(f.Get(), stereo, std::vector<int16_t>(1920 * 2, 7));
    InputRun run;
    Converter::Result r = c.Convert(u"cut", f.Get(), &target);
    run.hr = r.hr;
    while (r.hr == S_OK) {
      run.out.push_back(FrameTime(r.out.Get()));
      run.soundBytes.push_back(static_cast<int32_t>(Audio16(r.out.Get()).size() * 2));
      if (r.rest <= 0) break;
      r = c.Convert(u"cut", nullptr, &target);
    }
    ASSERT_EQ(run.hr, S_OK);
    ASSERT_EQ(run.out.size(), j == 2 ? 2750u : 1u);
    for (size_t k = 0; k < run.out.size(); ++k)
      EXPECT_EQ((run.out[k].eFFlags & 0x31) == 1, k == 0 && (j == 0 || j == 3)) << "output " << k;
    if (j == 2) {
      EXPECT_EQ(run.out.back().rtEndTime, 2 * P + 2750 * P);
    }
    if (j == 3) {
      // Its own slot, 40 s after the cut run's last one.
      EXPECT_EQ(run.out[0].rtStartTime, starts[3]);
      EXPECT_EQ(run.out[0].rtStartTime - run.out[0].rtEndTime + 2 * P, P);
    }
    if (j >= 3) {
      EXPECT_EQ(run.soundBytes[0], 1920 * 4);
    }
  }
}

// After a run cut at the bound, the first output of the next input is a
// break whichever road that input takes (an ordinary frame of the target's
// rate passes through; one without length is not re-timed), so its sound is
// its own span, not the 90 s the cut left out.
TEST(ConverterFrameConvert, TheFirstOutputAfterACutRunIsABreakOnEveryRoad) {
  constexpr int64_t P = 400000, kLong = 2000000000;  // 40 ms, 200 s
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  const K_AV_PROPS target = Target(Yuy2(32, 8, 25), stereo);  // a picture to convert
  const struct {
    const char* road;
    int64_t length;        // of the input after the long one
    int32_t flags;         // of every input
    int32_t soundSamples;  // of its output: its own span
  } cases[] = {
      {"re-timed", P, eKFF_Live, 1920},
      {"passed through", P, 0, 1920},
      {"without length", 0, 0, 1601},  // counted as one 29.97 frame
      {"without length, live", 0, eKFF_Live, 1601},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.road);
    Converter c;
    const int64_t starts[] = {0, P, P + kLong, P + kLong + std::max(k.length, P)};
    const int64_t lengths[] = {P, kLong, k.length, P};
    for (size_t j = 0; j < std::size(starts); ++j) {
      SCOPED_TRACE(testing::Message() << "input " << j);
      ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(starts[j], starts[j] + lengths[j], k.flags), 1);
      SetAudio(f.Get(), stereo, std::vector<int16_t>(1920 * 2, 7));
      std::vector<K_TIME> times;
      std::vector<size_t> bytes;
      Converter::Result r = c.Convert(u"cut", f.Get(), &target);
      ASSERT_EQ(r.hr, S_OK);
      while (r.hr == S_OK) {
        times.push_back(FrameTime(r.out.Get()));
        bytes.push_back(Audio16(r.out.Get()).size() * 2);
        if (r.rest <= 0) break;
        r = c.Convert(u"cut", nullptr, &target);
      }
      ASSERT_EQ(times.size(), j == 1 ? 2750u : 1u);
      // An input without length restarts the timing: the one after it is a break too.
      const bool broken = j == 0 || j == 2 || (j == 3 && k.length == 0);
      for (size_t o = 0; o < times.size(); ++o)
        EXPECT_EQ((times[o].eFFlags & 0x31) == 1, o == 0 && broken) << "output " << o;
      if (j == 2) {
        EXPECT_EQ(bytes[0], size_t(k.soundSamples) * 4);
      }
    }
  }
}

// Frames without a rate keep their own times; a jump in them without a
// break gives the frame after it at most 110 s of sound, and the frames
// after that their own 40 ms again, whatever the jump.
TEST(ConverterFrameConvert, AFramesSoundIsBoundedAfterAJumpInTheTimes) {
  constexpr int64_t P = 400000;
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  const K_AV_PROPS target = Target(Yuy2(32, 8, 0), stereo);
  const struct {
    const char* what;
    int64_t jump;
  } cases[] = {{"600 s", 6000000000}, {"13 h", 468000000000}, {"near 2^62 units", int64_t{1} << 62}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Converter c;
    const int64_t starts[] = {0, P, k.jump, k.jump + P, k.jump + 2 * P, k.jump + 3 * P};
    for (size_t j = 0; j < std::size(starts); ++j) {
      SCOPED_TRACE(testing::Message() << "input " << j);
      ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 0), Time(starts[j], starts[j] + P), 1);
      SetAudio(f.Get(), stereo, std::vector<int16_t>(1920 * 2, 5));
      const Converter::Result r = c.Convert(u"jump", f.Get(), &target);
      ASSERT_EQ(r.hr, S_OK);
      const std::vector<int16_t> sound = Audio16(r.out.Get());
      EXPECT_EQ(sound.size(), j == 2 ? size_t{48000} * 110 * 2 : size_t{1920} * 2);
      if (j != 2) {
        EXPECT_EQ(sound, std::vector<int16_t>(1920 * 2, 5));
      }
    }
  }
}

// A ramp that is never 0 comes out whole: nothing lost, repeated or reordered.
TEST(ConverterFrameConvert, AudioRampComesOutWhole) {
  const K_AUD_PROPS stereo = {2, 48000, 16, 0};
  for (const auto& rates : {std::pair<double, double>{25, 30}, {30, 25}, {25, 50}}) {
    SCOPED_TRACE(testing::Message() << rates.first << " -> " << rates.second);
    Converter c;
    const K_AV_PROPS target = Target(Yuy2(16, 8, rates.second), stereo);
    const int64_t dur = std::llround(1e7 / rates.first);
    const int32_t perFrame = static_cast<int32_t>(48000 / rates.first);
    std::vector<int16_t> fed, got;
    int32_t leadingZeros = -1;
    int16_t next = 1;
    for (int32_t j = 0; j < 40; ++j) {
      ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, rates.first), Time(j * dur, (j + 1) * dur), 1);
      std::vector<int16_t> a(static_cast<size_t>(perFrame) * 2);
      for (int16_t& s : a) {
        s = next;
        next = static_cast<int16_t>(next == 30000 ? 1 : next + 1);
      }
      SetAudio(f.Get(), stereo, a);
      fed.insert(fed.end(), a.begin(), a.end());
      Converter::Result r = c.Convert(u"a", f.Get(), &target);
      for (int32_t guard = 0; guard < 10; ++guard) {
        if (r.hr == S_OK) {
          const std::vector<int16_t> o = Audio16(r.out.Get());
          if (leadingZeros < 0) {
            leadingZeros = 0;
            while (leadingZeros < static_cast<int32_t>(o.size()) && o[static_cast<size_t>(leadingZeros)] == 0)
              ++leadingZeros;
          }
          for (int16_t s : o)
            if (s) got.push_back(s);
        }
        if (r.rest <= 0) break;
        r = c.Convert(u"a", nullptr, &target);
      }
    }
    ComPtr<KConverterRC_AV> line = c.object->FindOrCreateConverterLine(u"a");
    const size_t held = static_cast<size_t>(line->lineAudio.GetSampleCount()) * 2;
    ASSERT_EQ(got.size() + held, fed.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), fed.begin()));
    // Leading silence only where the output frame is longer than the input's.
    const int64_t d = std::llround(1e7 / rates.second) - dur;
    if (d <= 0)
      EXPECT_EQ(leadingZeros, 0);
    else
      EXPECT_GT(leadingZeros, 0);
  }
}

// Captions travel on with the outputs, one input's worth per output: none
// lost across dropped inputs, none doubled on repeated ones.
TEST(ConverterFrameConvert, CaptionsCarryAcrossDropsAndRepeats) {
  for (const auto& rates : {std::pair<double, double>{50, 25}, {25, 50}, {25, 30}}) {
    SCOPED_TRACE(testing::Message() << rates.first << " -> " << rates.second);
    Converter c;
    const K_AV_PROPS target = Target(Yuy2(16, 8, rates.second), K_AUD_PROPS{2, 48000, 16, 0});
    const int64_t dur = std::llround(1e7 / rates.first);
    std::vector<uint32_t> got;
    int32_t outputs = 0;
    auto take = [&](const Converter::Result& r) {
      if (r.hr != S_OK) return;
      ++outputs;
      BYTE item[4] = {};
      int32_t bytes = 0;
      if (QueryAs<IKFrameInternal>(r.out.Get())->DataGet(kFourCC_C608, item, 4, &bytes) == S_OK && bytes == 4)
        got.push_back(static_cast<uint32_t>(item[0] | item[1] << 8 | item[2] << 16 | item[3] << 24));
    };
    for (int32_t j = 0; j < 12; ++j) {
      ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, rates.first), Time(j * dur, (j + 1) * dur), 1);
      const BYTE caption[4] = {0x94, 0x2C, static_cast<BYTE>(j), 0x80};
      QueryAs<IKFrameInternal>(f.Get())->DataSet(kFourCC_C608, caption, 4);
      Converter::Result r = c.Convert(u"cc", f.Get(), &target);
      take(r);
      while (r.rest > 0) take(r = c.Convert(u"cc", nullptr, &target));
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.size(), std::min<size_t>(12, static_cast<size_t>(outputs)));
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], 0x80002C94u | static_cast<uint32_t>(k) << 16) << k;
  }
}

TEST(ConverterFrameConvert, NoConversionSharesTheSourcePicture) {
  Converter c;
  const K_AV_PROPS target = Target(Yuy2(16, 8, 50));
  const K_TIME t = Time(4000000, 4400000, eKFF_Break);
  ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), t, 7);
  const K_AV_PROPS before = FrameProps(f.Get());
  Converter::Result first = c.Convert(nullptr, f.Get(), &target);
  ASSERT_EQ(first.hr, S_OK);
  EXPECT_EQ(first.rest, 1);
  EXPECT_EQ(Picture(first.out.Get()), Picture(f.Get()));  // more entries follow: shared
  EXPECT_EQ(FrameProps(first.out.Get()).vidProps.dblRate, 50.0);
  Converter::Result second = c.Convert(nullptr, nullptr, &target);
  ASSERT_EQ(second.hr, S_OK);
  EXPECT_EQ(second.rest, 0);
  EXPECT_NE(Picture(second.out.Get()), Picture(f.Get()));  // the last one: a copy
  EXPECT_EQ(Picture(second.out.Get())[0], 7);
  EXPECT_EQ(FrameTime(second.out.Get()).rtStartTime, 4200000);
  // The caller's frame is as it was.
  const K_AV_PROPS after = FrameProps(f.Get());
  EXPECT_EQ(std::memcmp(&after.vidProps, &before.vidProps, sizeof(K_VID_PROPS)), 0);
  EXPECT_EQ(FrameTime(f.Get()).rtStartTime, t.rtStartTime);
  EXPECT_EQ(FrameTime(f.Get()).rtEndTime, t.rtEndTime);
  EXPECT_EQ(c.Convert(nullptr, nullptr, &target).hr, HRESULT_FROM_WIN32(ERROR_EMPTY));
}

TEST(ConverterFrameConvert, EdgesOfTheQueuedForm) {
  const K_VID_PROPS in = Yuy2(16, 8, 25);
  {
    // A "rotate" other than right and left is no rotation: the picture is still shared.
    Converter c;
    const K_AV_PROPS target = Target(Yuy2(16, 8, 50));
    ComPtr<IZTFrame> f = VideoFrame(in, Time(0, 400000, eKFF_Break), 7);
    Converter::Result r = c.Convert(u"e", f.Get(), &target, u"rotate=up");
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(Picture(r.out.Get()), Picture(f.Get()));
  }
  {
    // An output frame given with a null rest pointer is an ordinary out value.
    Converter c;
    K_AV_PROPS target = Target(Yuy2(16, 8, 50));
    ComPtr<IZTFrame> f = VideoFrame(in, Time(0, 400000, eKFF_Break), 7);
    ComPtr<IZTFrame> mine = VideoFrame(in, Time(0, 0), 0);
    IZTFrame* out = mine.Get();
    Bstr line(u"e");
    ASSERT_EQ(c.conv->ConverterFrameConvert(line, f.Get(), &target, &out, nullptr, nullptr), S_OK);
    EXPECT_NE(out, mine.Get());
    ComPtr<IZTFrame> got = ComPtr<IZTFrame>::Attach(out);
    EXPECT_EQ(FrameProps(got.Get()).vidProps.dblRate, 50.0);
  }
  {
    // "rate" 0: times are not scaled, but even an equal rate is re-timed onto the grid.
    Converter c;
    const K_AV_PROPS target = Target(Yuy2(16, 8, 25), K_AUD_PROPS{2, 48000, 16, 0});
    std::vector<int64_t> starts;
    for (int32_t j = 0; j < 4; ++j) {
      ComPtr<IZTFrame> f = VideoFrame(in, Time(j * 450000, j * 450000 + 400000), 1);
      Converter::Result r = c.Convert(u"z", f.Get(), &target, u"rate=0");
      if (r.hr == S_OK) starts.push_back(FrameTime(r.out.Get()).rtStartTime);
    }
    ASSERT_GE(starts.size(), 2u);
    for (size_t k = 0; k < starts.size(); ++k) EXPECT_EQ(starts[k], static_cast<int64_t>(k) * 400000);
  }
  {
    // Channels -1 with a picture to convert: the line audio is emptied and forgets its format.
    Converter c;
    const K_AUD_PROPS stereo = {2, 48000, 16, 0};
    ComPtr<IZTFrame> f = VideoFrame(in, Time(0, 400000, eKFF_Break), 7);
    SetAudio(f.Get(), stereo, std::vector<int16_t>(3840, 9));
    const K_AV_PROPS keep = Target(Yuy2(32, 16, 25), stereo);
    ASSERT_EQ(c.Convert(u"m", f.Get(), &keep).hr, S_OK);
    const K_AV_PROPS mute = Target(Yuy2(32, 16, 25), K_AUD_PROPS{-1, 0, 0, 0});
    ComPtr<IZTFrame> g = VideoFrame(in, Time(400000, 800000), 7);
    SetAudio(g.Get(), stereo, std::vector<int16_t>(3840, 9));
    Converter::Result r = c.Convert(u"m", g.Get(), &mute);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_TRUE(Audio16(r.out.Get()).empty());
    ComPtr<KConverterRC_AV> line = c.object->FindOrCreateConverterLine(u"m");
    EXPECT_EQ(line->lineAudio.Format().nChannels, 0);
  }
  {
    // "async" with the same picture again: its outputs repeat the first
    // output's picture with the new times.
    Converter c;
    const K_AV_PROPS target = Target(Yuy2(32, 16, 50));
    ComPtr<IZTFrame> f = VideoFrame(in, Time(0, 400000, eKFF_Break), 7);
    Converter::Result first = c.Convert(u"a", f.Get(), &target, u"async=true");
    ASSERT_EQ(first.hr, S_OK);
    ASSERT_EQ(c.Convert(u"a", nullptr, &target, u"async=true").hr, S_OK);
    ComPtr<IZTFrame> again;
    ASSERT_EQ(f->ZTClone(again.Put(), eKFC_VideoRef, eZTCC_Default), S_OK);
    const K_TIME t = Time(400000, 800000);
    again->ZTTimeSet(&t);
    Converter::Result second = c.Convert(u"a", again.Get(), &target, u"async=true");
    ASSERT_EQ(second.hr, S_OK);
    EXPECT_EQ(Picture(second.out.Get()), Picture(first.out.Get()));
    EXPECT_EQ(FrameTime(second.out.Get()).rtStartTime, 400000);
  }
}

// A target record every conversion refuses (a row step past the limit):
// the asynchronous road refuses it at once, as the synchronous one does,
// with no output and no target picture made for it.
TEST(ConverterFrameConvert, RecordsNoConversionTakesAreRefusedAtOnceOnBothRoads) {
  K_VID_PROPS wide = Yuy2(32, 16, 25);
  wide.nRowBytes = static_cast<int32_t>(kMaxRowStep) + 4;
  const K_AV_PROPS target = Target(wide);
  for (const char16_t* props : {static_cast<const char16_t*>(nullptr), u"async=true"}) {
    SCOPED_TRACE(props ? "async" : "sync");
    Converter c;
    ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(0, 400000, eKFF_Break), 7);
    Converter::Result r = c.Convert(u"t", f.Get(), &target, props);
    EXPECT_EQ(r.hr, E_INVALIDARG);
    EXPECT_FALSE(r.out);
  }
}

TEST(ConverterFrameConvert, ConvertedPictureHasTheTargetFormat) {
  Converter c;
  const K_AV_PROPS target = Target(Yuy2(32, 16, 25));
  ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(0, 400000, eKFF_Break), 0x80);
  for (const char16_t* props : {static_cast<const char16_t*>(nullptr), u"async=true"}) {
    Converter::Result r = c.Convert(u"x", f.Get(), &target, props);
    ASSERT_EQ(r.hr, S_OK);
    const K_AV_PROPS p = FrameProps(r.out.Get());
    EXPECT_EQ(p.vidProps.nWidth, 32);
    EXPECT_EQ(p.vidProps.nHeight, 16);
    int32_t bytes = 0;
    const uint8_t* pic = Picture(r.out.Get(), &bytes);
    ASSERT_GE(bytes, 32 * 2 * 16);
    EXPECT_EQ(pic[0], 0x80);  // flat grey stays grey
    EXPECT_EQ(pic[32 * 2 * 16 - 1], 0x80);
    K_TIME src{};
    EXPECT_TRUE(SourceTime(r.out.Get(), &src));
  }
}

// Both words of the given-frame form, checked against the conversions they name.
TEST(ConverterFrameConvert, GivenFrameWords) {
  Converter c;
  const K_VID_PROPS sp = Yuy2(16, 8, 25, eKI_Field1First);
  const K_VID_PROPS tp = Yuy2(32, 16, 25, eKI_Field1First);
  ComPtr<IZTFrame> src = VideoFrame(sp, Time(0, 400000), 0);
  int32_t sb = 0;
  uint8_t* s = Picture(src.Get(), &sb);
  for (int32_t i = 0; i < sb; ++i) s[i] = static_cast<uint8_t>(16 + (i * 7) % 200);
  const int32_t row = tp.nRowBytes;
  Bstr line(u"g");
  {
    // 0x00010004: quality 4, the second field only: the picture the field
    // target of the conversion receives (made from the second field), which
    // differs from the first field's.
    ComPtr<IZTFrame> dst = VideoFrame(tp, Time(0, 0), 0xAB);
    IZTFrame* out = dst.Get();
    int32_t word = 0x00010004;
    ASSERT_EQ(c.conv->ConverterFrameConvert(line, src.Get(), nullptr, &out, &word, nullptr), S_OK);
    EXPECT_EQ(out, dst.Get());
    EXPECT_EQ(word, 0x00010004);  // not written
    std::vector<uint8_t> second(static_cast<size_t>(row) * 16), first(second.size());
    ConversionWorkspace w;
    ASSERT_EQ(w.ConvertPictureGuarded(s, nullptr, nullptr, second.data(), &sp, &tp, 4, -1), S_OK);
    ASSERT_EQ(w.ConvertPictureGuarded(s, nullptr, first.data(), nullptr, &sp, &tp, 4, -1), S_OK);
    EXPECT_EQ(std::memcmp(Picture(dst.Get()), second.data(), second.size()), 0);
    EXPECT_NE(std::memcmp(Picture(dst.Get()), first.data(), first.size()), 0);
  }
  {
    // 0x00020010: quality 16 is field-aware 6: the placed conversion with method 6.
    ComPtr<IZTFrame> dst = VideoFrame(tp, Time(0, 0), 0);
    IZTFrame* out = dst.Get();
    int32_t word = 0x00020010;
    ASSERT_EQ(c.conv->ConverterFrameConvert(line, src.Get(), nullptr, &out, &word, nullptr), S_OK);
    std::vector<uint8_t> direct(static_cast<size_t>(row) * 16);
    ConversionWorkspace w;
    ASSERT_EQ(w.ConvertPictureEx(s, direct.data(), nullptr, nullptr, &sp, &tp, 6), S_OK);
    EXPECT_EQ(std::memcmp(Picture(dst.Get()), direct.data(), direct.size()), 0);
  }
  {
    // No input; a target whose props need more bytes than it holds.
    ComPtr<IZTFrame> dst = VideoFrame(Yuy2(8, 4, 25), Time(0, 0), 0x55);
    IZTFrame* out = dst.Get();
    int32_t word = 4;
    EXPECT_EQ(c.conv->ConverterFrameConvert(line, nullptr, nullptr, &out, &word, nullptr), E_POINTER);
    K_AV_PROPS big = FrameProps(dst.Get());
    big.vidProps = tp;
    QueryAs<IKFrameInternal>(dst.Get())->AVPropsSet(&big);
    EXPECT_EQ(c.conv->ConverterFrameConvert(line, src.Get(), nullptr, &out, &word, nullptr), E_INVALIDARG);
    int32_t bytes = 0;
    const uint8_t* d = Picture(dst.Get(), &bytes);
    for (int32_t i = 0; i < bytes; ++i) ASSERT_EQ(d[i], 0x55);
  }
}

// The given-frame form of the whole picture chooses its path for the
// completed records, as the entry of the conversion does, and answers as
// that entry: sources of odd YUV width into pictures a column wide.
TEST(ConverterFrameConvert, GivenFrameAnswersAsTheConversionEntry) {
  auto props = [](eZTCC fcc, int32_t w, int32_t h, eKInterlace interlace) {
    K_VID_PROPS v = Yuy2(w, h, 25, interlace);
    v.fccType = fcc;
    v.nRowBytes = RowBytesOfFourCC(fcc, w);
    return v;
  };
  const struct {
    K_VID_PROPS source, target;
    int32_t quality;
  } cases[] = {
      {props(eZTCC_UYVY, 1311, 1, eKI_Progressive), props(eZTCC_RGB24, 1, 242, eKI_Field1First), 10},
      {props(eZTCC_UYVY, 1311, 1, eKI_Progressive), props(eZTCC_RGB24, 1, -242, eKI_Field1First), 10},
      {props(eZTCC_YUY2, 1321, 1, eKI_Progressive), props(eZTCC_RGB32, 1, 4, eKI_Progressive), 12},
      {props(eZTCC_YUY2, 1321, 1, eKI_Progressive), props(eZTCC_RGB32, 1, -4, eKI_Progressive), 16},
      {props(eZTCC_YUY2, 1321, 1, eKI_Progressive), props(eZTCC_ARGB32, 1, 4, eKI_Field2First), 12},
  };
  Converter c;
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.source.nWidth << " x " << k.source.nHeight << " into " << k.target.nWidth
                                    << " x " << k.target.nHeight << " at " << k.quality);
    ComPtr<IZTFrame> src = VideoFrame(k.source, Time(0, 400000), 0x80);
    std::vector<uint8_t> entry(static_cast<size_t>(VideoImageBytes(&k.target)));
    ConversionWorkspace w;
    const HRESULT expected = w.ConvertPictureGuarded(Picture(src.Get()), entry.data(), nullptr, nullptr, &k.source,
                                                     &k.target, k.quality, -1);
    EXPECT_EQ(expected, S_OK);
    ComPtr<IZTFrame> dst = VideoFrame(k.target, Time(0, 0), 0xAB);
    IZTFrame* out = dst.Get();
    int32_t word = 0x00020000 | k.quality;
    EXPECT_EQ(c.conv->ConverterFrameConvert(Bstr(u"g"), src.Get(), nullptr, &out, &word, nullptr), expected);
  }
}

TEST(ConverterFrameConvert, ReversedRateMirrorsTimeBack) {
  Converter c;
  const K_AV_PROPS target = Target(Yuy2(16, 8, 25));
  ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(0, 400000, eKFF_Break), 1);
  Converter::Result r = c.Convert(u"r", f.Get(), &target, u"rate=-1.0");
  ASSERT_EQ(r.hr, S_OK);
  // The input read as -400000 to 0 comes back as 0 to 400000.
  EXPECT_EQ(FrameTime(r.out.Get()).rtStartTime, 0);
  EXPECT_EQ(FrameTime(r.out.Get()).rtEndTime, 400000);
  // The caller's frame keeps its own time.
  EXPECT_EQ(FrameTime(f.Get()).rtStartTime, 0);
  EXPECT_EQ(FrameTime(f.Get()).rtEndTime, 400000);
  // Through the no-conversion road the mirrored time comes straight back:
  // an output ending at 0 starts at 0 and lasts at least 1.
  const K_AV_PROPS same = Target(Yuy2(16, 8, 25));
  const struct {
    int64_t start, end, wantStart, wantEnd;
  } cases[] = {{0, 1, 0, 1}, {400000, 800000, 400000, 800000}, {5, 3, 5, 6}};
  for (const auto& k : cases) {
    ComPtr<IZTFrame> g = VideoFrame(Yuy2(16, 8, 25), Time(k.start, k.end), 1);
    Converter::Result m = c.Convert(u"m", g.Get(), &same, u"rate=-1");
    ASSERT_EQ(m.hr, S_OK);
    EXPECT_EQ(FrameTime(m.out.Get()).rtStartTime, k.wantStart) << k.start;
    EXPECT_EQ(FrameTime(m.out.Get()).rtEndTime, k.wantEnd) << k.start;
    EXPECT_EQ(FrameTime(g.Get()).rtStartTime, k.start);
  }
}

TEST(ConverterFrameConvert, TargetsThatNeedNoConversion) {
  Converter c;
  const K_AUD_PROPS stereo = {2, 48000, 16, 0};
  const K_VID_PROPS v = Yuy2(16, 8, 25);
  ComPtr<IZTFrame> f = VideoFrame(v, Time(0, 400000, eKFF_Break), 3);
  SetAudio(f.Get(), stereo, std::vector<int16_t>(3840, 9));
  // Equal in video and audio: a reference clone; the line is not touched.
  K_AV_PROPS same = Target(v, stereo);
  Converter::Result r = c.Convert(u"n", f.Get(), &same);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.rest, 0);
  EXPECT_EQ(Picture(r.out.Get()), Picture(f.Get()));
  EXPECT_EQ(Audio16(r.out.Get()).size(), 3840u);
  ComPtr<KConverterRC_AV> line = c.object->FindOrCreateConverterLine(u"n");
  EXPECT_EQ(line->lineAudio.GetSampleCount(), 0);
  EXPECT_EQ(line->lastOutProps.vidProps.dblRate, 0.0);
  // Video disabled: the input without its picture.
  K_AV_PROPS disabled = Target(K_VID_PROPS{}, stereo);
  disabled.vidProps.eVideoFormat = eKVF_Disabled;
  r = c.Convert(u"n", f.Get(), &disabled);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(Picture(r.out.Get()), nullptr);
  EXPECT_EQ(Audio16(r.out.Get()).size(), 3840u);
  // Channels -1: no audio.
  K_AV_PROPS mute = Target(v, K_AUD_PROPS{-1, 0, 0, 0});
  r = c.Convert(u"n", f.Get(), &mute);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_TRUE(Audio16(r.out.Get()).empty());
  EXPECT_EQ(Picture(r.out.Get()), Picture(f.Get()));
}

TEST(ConverterFrameConvert, DrainCallsAndRateChanges) {
  const K_VID_PROPS in = Yuy2(16, 8, 25);
  for (const auto& k : {std::pair<double, HRESULT>{50.02, static_cast<HRESULT>(0x80040219)}, {50.005, S_OK}}) {
    Converter c;
    K_AV_PROPS target = Target(Yuy2(16, 8, 50));
    ComPtr<IZTFrame> f = VideoFrame(in, Time(0, 400000, eKFF_Break), 1);
    ASSERT_EQ(c.Convert(u"d", f.Get(), &target).rest, 1);
    target.vidProps.dblRate = k.first;
    Converter::Result r = c.Convert(u"d", nullptr, &target);
    EXPECT_EQ(r.hr, k.second);
    if (k.second == S_OK) {
      EXPECT_EQ(FrameProps(r.out.Get()).vidProps.dblRate, 50.0);  // the last target's
    }
    target.vidProps.dblRate = 50;
    EXPECT_EQ(c.Convert(u"d", nullptr, &target).hr, HRESULT_FROM_WIN32(ERROR_EMPTY));  // the entries are gone
  }
  // The same frame again while outputs wait is a drain call; another frame starts anew.
  Converter c;
  const K_AV_PROPS target = Target(Yuy2(16, 8, 75));
  ComPtr<IZTFrame> f = VideoFrame(in, Time(0, 400000, eKFF_Break), 1);
  ASSERT_EQ(c.Convert(u"s", f.Get(), &target).rest, 2);
  EXPECT_EQ(c.Convert(u"s", f.Get(), &target).rest, 1);
  ComPtr<IZTFrame> g = VideoFrame(in, Time(400000, 800000), 1);
  EXPECT_EQ(c.Convert(u"s", g.Get(), &target).rest, 2);
  // A new target rate is a break: the queues start again.
  const K_AV_PROPS other = Target(Yuy2(16, 8, 50));
  ComPtr<IZTFrame> h = VideoFrame(in, Time(800000, 1200000), 1);
  Converter::Result r = c.Convert(u"s", h.Get(), &other);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.rest, 1);
  EXPECT_EQ(FrameTime(r.out.Get()).eFFlags & 0x31, 1);
}

TEST(ConverterFrameConvert, ResetKeyStartsANewStream) {
  Converter c;
  const K_AV_PROPS target = Target(Yuy2(16, 8, 50));
  for (int32_t j = 0; j < 3; ++j) {
    ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(j * 400000, (j + 1) * 400000), 1);
    Converter::Result r = c.Convert(u"z", f.Get(), &target, j == 2 ? u"reset=true" : nullptr);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ((FrameTime(r.out.Get()).eFFlags & 0x31) == 1, j != 1) << j;
  }
}

TEST(ConverterFrameConvert, AudioOnlyFramesWaitForAWholeFrame) {
  Converter c;
  const K_AUD_PROPS stereo = {2, 48000, 16, 0};
  const K_AV_PROPS target = Target(VideoPropsFromFormat(eKVF_HD1080_25p, eZTCC_Default), stereo);
  std::vector<HRESULT> results;
  std::vector<K_TIME> times;
  for (int32_t j = 0; j < 6; ++j) {
    ComPtr<IKFrameInternal> plain;
    ASSERT_EQ(Service()->FramePlainCreate(0, 0, plain.Put()), S_OK);
    const K_TIME t = Time(1000 + j * 200000, 1000 + (j + 1) * 200000, j == 0 ? eKFF_Break : 0);
    plain->TimeSet(&t);
    ComPtr<IZTFrame> f = QueryAs<IZTFrame>(plain.Get());
    SetAudio(f.Get(), stereo, std::vector<int16_t>(1920, 5));  // 20 ms
    Converter::Result r = c.Convert(u"au", f.Get(), &target);
    results.push_back(r.hr);
    if (r.hr == S_OK) times.push_back(FrameTime(r.out.Get()));
  }
  EXPECT_EQ(results, (std::vector<HRESULT>{S_FALSE, S_OK, S_FALSE, S_OK, S_FALSE, S_OK}));
  ASSERT_EQ(times.size(), 3u);
  for (size_t k = 0; k < times.size(); ++k) {
    EXPECT_EQ(times[k].rtStartTime, 1000 + static_cast<int64_t>(k) * 400000);
    EXPECT_EQ(times[k].rtEndTime, 1000 + static_cast<int64_t>(k + 1) * 400000);
  }
}

// Audio-only frames longer than the line's usual bound, into sound alone of
// another layout (and rate): every sample comes out, in order. Frame k
// carries the constant 1000 (k + 1); the outputs put end to end are that
// stream at the target's rate (the rate filter's gain 0.98 where it
// converts, its edges aside). Into another rate a frame's end waits for
// the next frame, so the outputs run one frame behind.
TEST(ConverterFrameConvert, AudioOnlyFramesLongerThanTheBoundAreDeliveredWhole) {
  const struct {
    int64_t seconds;
    int32_t inRate, outRate;
    std::vector<HRESULT> results;
  } cases[] = {
      {111, 8000, 8000, {S_OK, S_OK, S_OK}},     {200, 48000, 48000, {S_OK, S_OK, S_OK}},
      {60, 8000, 48000, {S_FALSE, S_OK, S_OK}},  {111, 8000, 48000, {S_FALSE, S_OK, S_OK}},
      {200, 48000, 8000, {S_FALSE, S_OK, S_OK}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.seconds << " s, " << k.inRate << " to " << k.outRate);
    Converter c;
    const K_AUD_PROPS mono = {1, k.inRate, 16, 0};
    const K_AV_PROPS target = Target(K_VID_PROPS{}, K_AUD_PROPS{2, k.outRate, 16, 0});
    const int64_t span = k.seconds * 10000000;
    const int64_t perFrame = k.seconds * k.outRate;  // output samples of one frame's span
    std::vector<HRESULT> results;
    std::vector<int16_t> stream;  // channel 0 of the outputs, end to end
    for (int32_t j = 0; j < 3; ++j) {
      ComPtr<IKFrameInternal> plain;
      ASSERT_EQ(Service()->FramePlainCreate(0, 0, plain.Put()), S_OK);
      const K_TIME t = Time(j * span, (j + 1) * span, j == 0 ? eKFF_Break : 0);
      plain->TimeSet(&t);
      ComPtr<IZTFrame> f = QueryAs<IZTFrame>(plain.Get());
      SetAudio(f.Get(), mono, std::vector<int16_t>(size_t(k.seconds * k.inRate), int16_t(1000 * (j + 1))));
      Converter::Result r = c.Convert(u"long", f.Get(), &target);
      results.push_back(r.hr);
      if (r.hr != S_OK) continue;
      const K_AV_PROPS p = FrameProps(r.out.Get());
      ASSERT_EQ(p.audProps.nChannels, 2);
      ASSERT_EQ(p.audProps.nSamplesPerSec, k.outRate);
      const std::vector<int16_t> got = Audio16(r.out.Get());
      EXPECT_LE(got.size(), size_t(2 * perFrame));
      EXPECT_GE(got.size() + 64, size_t(2 * perFrame));
      for (size_t i = 0; i < got.size(); i += 2) stream.push_back(got[i]);
    }
    EXPECT_EQ(results, k.results);
    const int64_t outputs = std::count(k.results.begin(), k.results.end(), S_OK);
    if (int64_t(stream.size()) + 64 < outputs * perFrame) {
      ADD_FAILURE() << "only " << stream.size() << " samples out";
      continue;
    }
    const bool converted = k.inRate != k.outRate;
    int64_t off = 0;
    for (int64_t i = 0; i < int64_t(stream.size()); ++i) {
      const int64_t frame = i / perFrame, into = i % perFrame;
      if (converted && (into < 64 || perFrame - into < 64)) continue;  // the filter's edges
      const double want = 1000.0 * double(frame + 1) * (converted ? 0.98 : 1.0);
      if (std::fabs(stream[size_t(i)] - want) > (converted ? 0.01 * want : 0.0) && off++ < 5)
        ADD_FAILURE() << "sample " << i << " of the stream: " << stream[size_t(i)] << ", not " << want;
    }
    EXPECT_EQ(off, 0);
  }
}

TEST(ConverterFrameConvert, BadInputLeavesTheLineUsable) {
  Converter c;
  const K_AV_PROPS target = Target(Yuy2(16, 8, 50));
  ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25), Time(0, 400000, eKFF_Break), 1);
  Bstr line(u"b");
  int32_t rest = 0;
  K_AV_PROPS t = target;
  // A null out pointer: the call runs, its output is dropped.
  EXPECT_EQ(c.conv->ConverterFrameConvert(line, f.Get(), &t, nullptr, &rest, nullptr), E_POINTER);
  // Target rates no time can be made from: refused, nothing changed.
  for (double rate : {0.001, 5000.0, std::numeric_limits<double>::infinity()}) {
    K_AV_PROPS bad = target;
    bad.vidProps.dblRate = rate;
    ComPtr<IZTFrame> other = VideoFrame(Yuy2(16, 8, 25), Time(400000, 800000), 1);
    EXPECT_EQ(c.Convert(u"b", other.Get(), &bad).hr, E_INVALIDARG) << rate;
  }
  EXPECT_EQ(c.Convert(u"b", nullptr, &target).hr, S_OK);  // the entry left by the first call
  EXPECT_EQ(c.Convert(u"b", nullptr, nullptr).hr, HRESULT_FROM_WIN32(ERROR_EMPTY));
  // A picture smaller than its props: the conversion refuses, the line goes on.
  ComPtr<IZTFrame> small = VideoFrame(Yuy2(4, 2, 25), Time(400000, 800000), 1);
  K_AV_PROPS lie = FrameProps(small.Get());
  lie.vidProps = Yuy2(64, 64, 25);
  QueryAs<IKFrameInternal>(small.Get())->AVPropsSet(&lie);
  const K_AV_PROPS bigger = Target(Yuy2(32, 32, 25));
  EXPECT_TRUE(FAILED(c.Convert(u"b", small.Get(), &bigger).hr));
  // A target the picture conversion cannot make fails; on the asynchronous
  // road the frame comes back at once and its wait gives the failure.
  K_AV_PROPS unmakeable = target;
  unmakeable.vidProps.fccType = eZTCC_RGB8;
  ComPtr<IZTFrame> h = VideoFrame(Yuy2(16, 8, 25), Time(400000, 800000), 1);
  EXPECT_TRUE(FAILED(c.Convert(u"b", h.Get(), &unmakeable).hr));
  h = VideoFrame(Yuy2(16, 8, 25), Time(400000, 800000), 1);
  Converter::Result later = c.Convert(u"b", h.Get(), &unmakeable, u"async=true");
  ASSERT_EQ(later.hr, S_OK);
  ASSERT_TRUE(later.out);
  EXPECT_EQ(later.out->ZTWaitAsync(), kNoConversionRouteHr);
  ComPtr<IZTFrame> g = VideoFrame(Yuy2(16, 8, 25), Time(800000, 1200000), 1);
  EXPECT_EQ(c.Convert(u"b", g.Get(), &target).hr, S_OK);
  // "src_rect" beyond the picture is clipped; a rectangle left empty cuts nothing.
  for (const char16_t* rect : {u"src_rect='8,4,100,100'", u"src_rect='-50,-50,10,10'", u"src_rect='40,40,5,5'"}) {
    ComPtr<IZTFrame> h = VideoFrame(Yuy2(16, 8, 25), Time(0, 400000, eKFF_Break), 1);
    EXPECT_EQ(c.Convert(u"rect", h.Get(), &target, rect).hr, S_OK);
  }
}

// Records no picture needs, on the frame handed in (a host may relabel a
// frame with any record), on the target and on a given output frame: every
// call answers (a failure, or a frame) and the line goes on; under the
// sanitizer build an overflow on the way stops the test.
TEST(ConverterFrameConvert, AbsurdRecordsAreAnsweredWithoutOverflow) {
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  struct Record {
    eZTCC fcc;
    int32_t width, height, rowBytes;
  } const records[] = {
      {eZTCC_YUY2, 16, kMin, 32},      {eZTCC_NV12, 16, -kMax, 16}, {eZTCC_I420, 16, kMax, 16},
      {eZTCC_RGB24, 16, kMin, 48},     {eZTCC_RGB32, kMax, 8, 64},  {eZTCC_YUY2, 16, 8, kMin},
      {eZTCC_YUY2, 16, 8, kMax},       {eZTCC_v210, kMax, 8, 128},  {eZTCC_YUY2, kMin, 8, 32},
      {eZTCC_UYVY, 16, 8, -(1 << 30)},
  };
  auto record = [](const Record& r) {
    K_VID_PROPS v = Yuy2(16, 8, 25);
    v.fccType = r.fcc;
    v.nWidth = r.width;
    v.nHeight = r.height;
    v.nRowBytes = r.rowBytes;
    return v;
  };
  Converter c;
  const K_AV_PROPS target = Target(Yuy2(16, 8, 25));
  int64_t start = 0;
  auto next = [&start](uint8_t fill) {
    const K_TIME t = Time(start, start + 400000);
    start += 400000;
    return VideoFrame(Yuy2(16, 8, 25), t, fill);
  };
  for (const Record& r : records) {
    SCOPED_TRACE(::testing::Message() << std::hex << r.fcc << std::dec << " " << r.width << " x " << r.height
                                      << " step " << r.rowBytes);
    // The frame handed in, relabelled through the module's own setter (which takes any record).
    ComPtr<IZTFrame> in = next(1);
    K_AV_PROPS lie = FrameProps(in.Get());
    lie.vidProps = record(r);
    QueryAs<IKFrameInternal>(in.Get())->AVPropsSet(&lie);
    for (const char16_t* props : {static_cast<const char16_t*>(nullptr), u"crop='2,2,2,2' mirror=horz"}) {
      Converter::Result got = c.Convert(u"absurd", in.Get(), &target, props);
      if (SUCCEEDED(got.hr) && got.out) got.out->ZTWaitAsync();
    }
    // The target.
    const K_AV_PROPS bad = Target(record(r));
    Converter::Result got = c.Convert(u"absurd", next(2).Get(), &bad);
    EXPECT_TRUE(FAILED(got.hr)) << std::hex << got.hr;
    // A given output frame whose record is absurd, and a sound one from an absurd source.
    for (int32_t word : {4, 0x00010004}) {
      ComPtr<IZTFrame> dst = next(3);
      K_AV_PROPS given = FrameProps(dst.Get());
      given.vidProps = record(r);
      QueryAs<IKFrameInternal>(dst.Get())->AVPropsSet(&given);
      IZTFrame* out = dst.Get();
      int32_t w = word;
      EXPECT_TRUE(FAILED(c.conv->ConverterFrameConvert(Bstr(u"given"), next(4).Get(), nullptr, &out, &w, nullptr)));
      ComPtr<IZTFrame> sound = next(5);
      out = sound.Get();
      w = word;
      EXPECT_TRUE(FAILED(c.conv->ConverterFrameConvert(Bstr(u"given"), in.Get(), nullptr, &out, &w, nullptr)));
    }
  }
  // The line goes on.
  EXPECT_EQ(c.Convert(u"absurd", next(6).Get(), &target).hr, S_OK);
}

TEST(ConverterLineStep, SourceRectAndDurations) {
  const struct {
    const char16_t* text;
    RECT want;
  } rects[] = {{u"10,20,-100,-50", {10, 20, 110, 70}},
               {u"10 20 100", {0, 0, 0, 0}},
               {u"", {0, 0, 0, 0}},
               {u"1,2,3,4,5", {1, 2, 4, 6}},
               {u"2000000000,0,2000000000,1", {2000000000, 0, INT32_MAX, 1}}};
  for (const auto& k : rects) {
    const RECT r = ParseSourceRect(k.text);
    EXPECT_EQ(std::memcmp(&r, &k.want, sizeof(RECT)), 0);
  }
  EXPECT_EQ(ParseSourceRect(nullptr).right, 0);
  K_VID_PROPS v = Yuy2(16, 8, 25);
  EXPECT_EQ(OutputFrameDuration(&v), 400000);
  v.eInterlace = eKI_Field1First;
  EXPECT_EQ(OutputFrameDuration(&v), 200000);
  EXPECT_EQ(OutputFrameDuration(nullptr), 0);
  K_AV_PROPS a{};
  EXPECT_EQ(AudioGridDuration(a, false, 200000.0), 200000.0);
  a.vidProps = v;
  EXPECT_EQ(AudioGridDuration(a, true, 1.0), 200000.0);
}

TEST(ConverterFrameConvertThreaded, ConcurrentLinesResetsAndTeardown) {
  for (int32_t round = 0; round < 3; ++round) {
    Converter c;
    const K_AV_PROPS target = Target(Yuy2(32, 16, 50, eKI_Field1First));
    std::vector<std::thread> threads;
    for (int32_t i = 0; i < 4; ++i)
      threads.emplace_back([&, i] {
        for (int32_t j = 0; j < 10; ++j) {
          if (i == 3) {
            c.object->ConverterReset(nullptr);
            continue;
          }
          ComPtr<IZTFrame> f = VideoFrame(Yuy2(16, 8, 25, eKI_Field1First), Time(j * 400000, (j + 1) * 400000), 0x40);
          // Two threads share one new line name (in differing case).
          Converter::Result r = c.Convert(i == 2 ? u"own" : (i ? u"SHARED" : u"shared"), f.Get(), &target);
          EXPECT_TRUE(SUCCEEDED(r.hr)) << std::hex << r.hr;
          while (r.rest > 0) r = c.Convert(i == 2 ? u"own" : u"shared", nullptr, &target);
        }
      });
    for (std::thread& t : threads) t.join();
  }
}

}  // namespace
