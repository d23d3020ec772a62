// The polyphase resampler: filter design values, state layout, argument
// checks, the run against an analytic sine, stop-band attenuation, streaming
// in blocks as the audio engine drives it, and the tiers against tier 0.
#include <cmath>
#include <limits>
#include <numbers>

#include "primitives/audio/resampler/resampler_design.h"
#include "primitives/dispatch/primitive_memory.h"
#include "tests/primitives/audio/audio_test_support.h"

namespace {

const Tiers<InitResamplerFn> kInitS16 = {InitResamplerS16_T0, InitResamplerS16_T1, InitResamplerS16_T2,
                                         InitResamplerS16_T3, InitResamplerS16_T4, InitResamplerS16_T5};
const Tiers<InitResamplerFn> kInitF32 = {InitResamplerF32_T0, InitResamplerF32_T1, InitResamplerF32_T2,
                                         InitResamplerF32_T3, InitResamplerF32_T4, InitResamplerF32_T5};
const Tiers<ResampleS16Fn> kRunS16 = {ResampleS16_T0, ResampleS16_T1, ResampleS16_T2,
                                      ResampleS16_T3, ResampleS16_T4, ResampleS16_T5};
const Tiers<ResampleF32Fn> kRunF32 = {ResampleF32_T0, ResampleF32_T1, ResampleF32_T2,
                                      ResampleF32_T3, ResampleF32_T4, ResampleF32_T5};

constexpr float kRolloff = 0.95f;
constexpr float kAlpha = 9.0f;

struct StateOwner {
  ResamplerState* state = nullptr;
  ~StateOwner() {
    if (state) FreeResamplerF32(state);
  }
};

const float* Filter(const ResamplerState* s, int phase) { return static_cast<const float*>(s->phaseFilters[phase]); }

TEST(ResamplerDesign, BesselAndPrototypeValues) {
  EXPECT_EQ(BesselI0(0.0), 1.0);
  EXPECT_EQ(BesselI0(1.0), 1.2660658777520082);
  EXPECT_EQ(BesselI0(9.0), 1093.5883545113745);
  EXPECT_EQ(BesselI0(-9.0), BesselI0(9.0));
  EXPECT_EQ(BesselI0_T4(9.0), BesselI0(9.0));

  StateOwner up, down, q14;
  ASSERT_EQ(InitResamplerF32(&up.state, 44100, 48000, 64, kRolloff, kAlpha, 2), StatusOk);
  EXPECT_EQ(up.state->inRate, 147);
  EXPECT_EQ(up.state->outRate, 160);
  EXPECT_EQ(up.state->halfTaps, 32);
  EXPECT_EQ(up.state->flags, 1u);
  EXPECT_EQ(up.state->tapScale, 1.0f);
  EXPECT_NEAR(Filter(up.state, 0)[32], 0.9499972, 5e-8);
  ASSERT_EQ(InitResamplerF32(&down.state, 48000, 44100, 64, kRolloff, kAlpha, 2), StatusOk);
  EXPECT_NEAR(Filter(down.state, 0)[32], 0.9500070, 5e-8);
  ASSERT_EQ(InitResamplerS16(&q14.state, 44100, 48000, 64, kRolloff, kAlpha, 0), StatusOk);
  EXPECT_EQ(q14.state->flags, 2u);
  EXPECT_EQ(q14.state->tapScale, 0x1p-14f);
  EXPECT_EQ(static_cast<const int16_t*>(q14.state->phaseFilters[0])[32], 15565);

  // Every prototype value h(p + m L) appears twice: left half of phase p,
  // right half of phase L - p; the outermost taps of phase 0 carry the
  // window weight 1 / I0(alpha), not 0.
  const ResamplerState* s = up.state;
  for (int p = 1; p < 160; p += 17) {
    for (int m = 0; m < 32; ++m) EXPECT_EQ(Filter(s, p)[31 - m], Filter(s, 160 - p)[32 + m]);
  }
  EXPECT_EQ(Filter(s, 0)[0], Filter(s, 0)[64]);
  EXPECT_GT(std::fabs(Filter(s, 0)[0]), 0.0f);
}

TEST(ResamplerDesign, QuantizeAndScale) {
  const double v[] = {2.5, -2.5, 0.49, -0.5, 0.0, 2.9, -2.9, 40000.0};
  int16_t q[8];
  QuantizeTapsQ14(v, q, 8, 1, 0);
  const int16_t w1[] = {3, -3, 0, -1, 0, 3, -3, -25536};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], w1[i]) << i;
  QuantizeTapsQ14_T2(v, q, 8, 0, 0);
  EXPECT_EQ(q[5], 2);
  EXPECT_EQ(q[6], -2);
  QuantizeTapsQ14(v, q, 1, 1, 2);
  EXPECT_EQ(q[0], 1);  // 2.5 / 4 rounds to 1
  QuantizeTapsQ14(v, q, 1, 1, -2);
  EXPECT_EQ(q[0], 10);

  double d[3] = {std::nan(""), 1.0, -2.0};
  EXPECT_EQ(ScaleF64InPlace(1.0, d, 3), StatusOk);
  EXPECT_TRUE(std::isnan(d[0]));
  EXPECT_EQ(ScaleF64InPlace_T3(-0.0, d, 3), StatusOk);
  for (double x : d) EXPECT_EQ(std::signbit(x) || x != 0.0, false);
  EXPECT_EQ(ScaleF64InPlace(3.0, d, 0), StatusBadSize);
  EXPECT_EQ(ScaleF64InPlace(3.0, nullptr, 0), StatusNullPointer);
  EXPECT_EQ(ZeroDoubles_T1(nullptr, 0), StatusNullPointer);
}

TEST(ResamplerState, StepTablesAndSizes) {
  struct Case {
    int32_t in, out, taps;
    int32_t m, l, t;
  };
  const Case cases[] = {{44100, 48000, 64, 147, 160, 32}, {48000, 44100, 64, 160, 147, 32},
                        {96000, 48000, 64, 2, 1, 32},     {48000, 48000, 64, 1, 1, 32},
                        {8000, 192000, 64, 1, 24, 32},    {44100, 48000, 3, 147, 160, 2},
                        {44100, 48000, 61, 147, 160, 32}};
  for (int tier = 0; tier < 6; ++tier) {
    for (const Case& c : cases) {
      StateOwner o;
      ASSERT_EQ(kInitF32[tier](&o.state, c.in, c.out, c.taps, kRolloff, kAlpha, 2), StatusOk);
      const ResamplerState* s = o.state;
      EXPECT_EQ(s->inRate, c.m);
      EXPECT_EQ(s->outRate, c.l);
      EXPECT_EQ(s->halfTaps, c.t);
      int sum = 0;
      for (int p = 0; p < c.l; ++p) {
        int want = (p + c.m) / c.l + (p == 0 ? 1 : 0) - ((p + c.m) % c.l == 0 ? 1 : 0);
        EXPECT_EQ(s->stepTable[p], want) << c.in << "->" << c.out << " p=" << p;
        EXPECT_GE(s->stepTable[p], 0);
        sum += s->stepTable[p];
      }
      EXPECT_EQ(sum, c.m);
      // Every tier builds the same values.
      if (tier > 0) {
        StateOwner ref;
        ASSERT_EQ(InitResamplerF32_T0(&ref.state, c.in, c.out, c.taps, kRolloff, kAlpha, 2), StatusOk);
        for (int p = 0; p < c.l; ++p) {
          EXPECT_EQ(0, std::memcmp(Filter(s, p), Filter(ref.state, p), sizeof(float) * (2 * c.t + 1)));
        }
      }
    }
  }
}

TEST(ResamplerState, ArgumentChecks) {
  ResamplerState* h = reinterpret_cast<ResamplerState*>(0x1234);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int tier = 0; tier < 6; ++tier) {
    for (const auto& init : {kInitS16[tier], kInitF32[tier]}) {
      EXPECT_EQ(init(nullptr, 0, 48000, 64, kRolloff, kAlpha, 2), StatusNullPointer);
      EXPECT_EQ(init(&h, 44100, 48000, 0, 2.0f, kAlpha, 2), StatusBadSize);
      EXPECT_EQ(init(&h, 44100, 0, 64, kRolloff, kAlpha, 2), StatusBadSize);
      EXPECT_EQ(init(&h, 44100, 48000, 64, 0.0f, kAlpha, 2), StatusBadParameter);
      EXPECT_EQ(init(&h, 44100, 48000, 64, 1.01f, kAlpha, 2), StatusBadParameter);
      EXPECT_EQ(init(&h, 44100, 48000, 64, kRolloff, 0.999f, 2), StatusBadParameter);
      EXPECT_EQ(init(&h, 44100, 48000, 64, nan, kAlpha, 2), StatusBadParameter);
      EXPECT_EQ(init(&h, 44100, 48000, 64, kRolloff, nan, 2), StatusBadParameter);
      EXPECT_EQ(h, reinterpret_cast<ResamplerState*>(0x1234));  // untouched on failure
    }
    ResamplerState* ok = nullptr;
    ASSERT_EQ(kInitS16[tier](&ok, 44100, 48000, 64, 1.0f, 1.0f, 2), StatusOk);
    EXPECT_EQ(FreeResamplerS16Table.slots[tier](ok), StatusOk);
    EXPECT_EQ(FreeResamplerF32Table.slots[tier](nullptr), StatusNullPointer);
  }
  // Rates whose block passes the 32-bit size range are refused, and so are
  // rates whose window moves do not fit the 16-bit step table.
  EXPECT_EQ(InitResamplerF32(&h, 1, 2147483647, 64, kRolloff, kAlpha, 2), StatusBadParameter);
  EXPECT_EQ(InitResamplerF32(&h, 40000, 1, 64, kRolloff, kAlpha, 2), StatusBadParameter);
  ResamplerState* big = nullptr;
  ASSERT_EQ(InitResamplerF32(&big, 32000, 1, 64, kRolloff, kAlpha, 2), StatusOk);
  EXPECT_EQ(big->stepTable[0], 32000);
  FreeResamplerF32(big);
}

TEST(ResamplerState, AllocationFailureReleasesEverything) {
  void* (*saved)(size_t) = AllocHook;
  static int calls;
  for (int failAt = 1; failAt <= 3; ++failAt) {
    static int limit;
    limit = failAt;
    calls = 0;
    AllocHook = [](size_t bytes) -> void* { return ++calls >= limit ? nullptr : std::malloc(bytes); };
    ResamplerState* h = nullptr;
    EXPECT_EQ(InitResamplerS16(&h, 44100, 48000, 64, kRolloff, kAlpha, 0), StatusNoMemory) << failAt;
    EXPECT_EQ(h, nullptr);
    AllocHook = saved;
  }
}

// The audio engine's convention: 32 zero samples of history, time 32.0.
template <typename T>
std::vector<T> SineInput(double f, double fs, int n, double amplitude) {
  std::vector<T> v(32 + n + 32, T(0));
  for (int k = 0; k < n; ++k) v[32 + k] = T(amplitude * std::sin(2 * std::numbers::pi * f * k / fs));
  return v;
}

struct RatePair {
  int32_t in, out;
  double f;  // a test tone well inside the passband
};

TEST(ResamplerRun, SineMatchesTheAnalyticSignalAtTheStatedGain) {
  const RatePair pairs[] = {{44100, 48000, 1000}, {48000, 44100, 5000},   {48000, 96000, 10000}, {96000, 48000, 3000},
                            {8000, 192000, 1000}, {192000, 96000, 20000}, {44100, 96000, 15000}};
  for (int tier : {0, 1, 4}) {
    for (const RatePair& r : pairs) {
      const int n = 4000;
      std::vector<float> in = SineInput<float>(r.f, r.in, n, 0.5);
      StateOwner o;
      ASSERT_EQ(kInitF32[tier](&o.state, r.in, r.out, 64, kRolloff, kAlpha, 2), StatusOk);
      std::vector<float> out(size_t(MaxResampleOutputs(o.state, n)));
      double time = 32.0;
      int32_t count = 0;
      ASSERT_EQ(kRunF32[tier](o.state, in.data(), n, out.data(), 0.98f, &time, &count), StatusOk);
      const double step = double(r.in) / r.out;
      EXPECT_EQ(count, int32_t(std::ceil(n / step)));
      EXPECT_NEAR(time, 32.0 + count * step, 1e-9);
      // Output m stands at input position m x in / out, without delay;
      // away from both ends of the block it is 0.98 times the sine.
      double worst = 0;
      for (int m = 0; m < count; ++m) {
        double pos = m * step;
        if (pos < 64 || pos > n - 64) continue;
        double want = 0.98 * 0.5 * std::sin(2 * std::numbers::pi * r.f * pos / r.in);
        worst = std::max(worst, std::fabs(out[m] - want));
      }
      EXPECT_LT(worst, 0.5 * 5e-5) << tier << " " << r.in << "->" << r.out;
    }
  }
}

TEST(ResamplerRun, ToneAboveTheNewNyquistIsRejected) {
  const RatePair pairs[] = {{96000, 44100, 30000}, {48000, 8000, 6000}, {192000, 48000, 40000}};
  for (const RatePair& r : pairs) {
    const int n = 8000;
    std::vector<float> in = SineInput<float>(r.f, r.in, n, 1.0);
    StateOwner o;
    ASSERT_EQ(InitResamplerF32(&o.state, r.in, r.out, 64, kRolloff, kAlpha, 2), StatusOk);
    std::vector<float> out(size_t(MaxResampleOutputs(o.state, n)));
    double time = 32.0;
    int32_t count = 0;
    ASSERT_EQ(ResampleF32(o.state, in.data(), n, out.data(), 0.98f, &time, &count), StatusOk);
    double peak = 0;
    for (int m = count / 8; m < count - count / 8; ++m) peak = std::max(peak, double(std::fabs(out[m])));
    EXPECT_LT(peak, 1e-4) << r.in << "->" << r.out;  // better than 80 dB down
  }
}

TEST(ResamplerRun, S16KindsAndAllTiersGiveTheSameSamples) {
  for (int kind : {0, 2}) {
    const int n = 3000;
    std::vector<int16_t> in = SineInput<int16_t>(3000, 48000, n, 30000);
    std::vector<int16_t> ref;
    for (int tier = 0; tier < 6; ++tier) {
      ResamplerState* s = nullptr;
      ASSERT_EQ(kInitS16[tier](&s, 48000, 44100, 64, kRolloff, kAlpha, kind), StatusOk);
      std::vector<int16_t> out(size_t(MaxResampleOutputs(s, n)));
      double time = 32.0;
      int32_t count = 0;
      ASSERT_EQ(kRunS16[tier](s, in.data(), n, out.data(), 0.98f, &time, &count), StatusOk);
      out.resize(count);
      FreeResamplerS16(s);
      if (tier == 0) {
        ref = out;
        double worst = 0;
        for (int m = 100; m < count - 100; ++m) {
          double pos = m * 160.0 / 147.0;
          worst =
              std::max(worst, std::fabs(out[m] - 0.98 * 30000 * std::sin(2 * std::numbers::pi * 3000 * pos / 48000)));
        }
        EXPECT_LT(worst, 30000 * 2e-3) << kind;
      } else {
        EXPECT_EQ(out, ref) << "tier " << tier << " kind " << kind;
      }
    }
  }
}

TEST(ResamplerRun, FloatTiersAgreeWithinTheirSummationOrders) {
  const int n = 2000;
  std::vector<float> in = SineInput<float>(7000, 44100, n, 0.7);
  for (int kind : {2, 0}) {
    std::vector<std::vector<float>> outs;
    for (int tier = 0; tier < 6; ++tier) {
      StateOwner o;
      ASSERT_EQ(kInitF32[tier](&o.state, 44100, 48000, 64, kRolloff, kAlpha, kind), StatusOk);
      std::vector<float> out(size_t(MaxResampleOutputs(o.state, n)));
      double time = 32.0;
      int32_t count = 0;
      ASSERT_EQ(kRunF32[tier](o.state, in.data(), n, out.data(), 0.98f, &time, &count), StatusOk);
      out.resize(count);
      outs.push_back(out);
    }
    for (int tier = 1; tier < 6; ++tier) {
      ASSERT_EQ(outs[tier].size(), outs[0].size());
      for (size_t m = 0; m < outs[0].size(); ++m) {
        ASSERT_NEAR(outs[tier][m], outs[0][m], kind == 2 ? 1e-7 : 2e-6) << tier << " " << m;
      }
    }
    if (kind == 2) {
      EXPECT_EQ(outs[3], outs[4]);
      EXPECT_EQ(outs[3], outs[5]);
    }
  }
}

// Streams a signal through the run as the audio engine does: appends each
// block to its held samples, runs, keeps the buffer from trunc(time) - 32 on.
template <typename T, typename Run>
std::vector<T> Stream(const ResamplerState* s, Run run, const std::vector<T>& signal, std::mt19937* rng) {
  std::vector<T> held(32, T(0)), out;
  double time = 32.0;
  size_t pos = 0;
  std::uniform_int_distribution<int> block(1, 700);
  while (pos < signal.size()) {
    size_t len = rng ? std::min<size_t>(block(*rng), signal.size() - pos) : signal.size() - pos;
    held.insert(held.end(), signal.begin() + pos, signal.begin() + pos + len);
    pos += len;
    int32_t length = int32_t(held.size()) - 32 - int32_t(time);
    if (length < 1) continue;
    std::vector<T> dst(size_t(MaxResampleOutputs(s, length)));
    int32_t count = 0;
    EXPECT_EQ(run(s, held.data(), length, dst.data(), 0.98f, &time, &count), StatusOk);
    out.insert(out.end(), dst.begin(), dst.begin() + count);
    int32_t drop = int32_t(time) - 32;
    held.erase(held.begin(), held.begin() + drop);
    time -= drop;
  }
  return out;
}

TEST(ResamplerRun, StreamingInRandomBlocksEqualsOneBlock) {
  std::mt19937 rng(5);
  std::vector<int16_t> s16(6000);
  std::vector<float> f32(6000);
  std::uniform_int_distribution<int> d(-20000, 20000);
  for (size_t i = 0; i < s16.size(); ++i) {
    s16[i] = int16_t(d(rng));
    f32[i] = s16[i] / 32768.0f;
  }
  for (auto [in, outRate] : {std::pair{44100, 48000}, {48000, 44100}, {8000, 192000}}) {
    for (int tier : {0, 1, 3, 5}) {
      ResamplerState* s = nullptr;
      ASSERT_EQ(kInitS16[tier](&s, in, outRate, 64, kRolloff, kAlpha, 2), StatusOk);
      EXPECT_EQ(Stream(s, kRunS16[tier], s16, &rng), Stream(s, kRunS16[tier], s16, nullptr)) << tier;
      FreeResamplerS16(s);
      ASSERT_EQ(kInitF32[tier](&s, in, outRate, 64, kRolloff, kAlpha, 2), StatusOk);
      std::vector<float> a = Stream(s, kRunF32[tier], f32, &rng), b = Stream(s, kRunF32[tier], f32, nullptr);
      ASSERT_EQ(a.size(), b.size());
      // Tier 1's double sums group by the window's address, which moves.
      for (size_t m = 0; m < a.size(); ++m) ASSERT_NEAR(a[m], b[m], tier == 1 ? 1e-7 : 0.0) << tier << " " << m;
      FreeResamplerF32(s);
    }
  }
}

TEST(ResamplerRun, TimeSplittingAndTheRunsEdges) {
  StateOwner o;
  ASSERT_EQ(InitResamplerF32(&o.state, 44100, 48000, 64, kRolloff, kAlpha, 2), StatusOk);
  std::vector<float> in(200, 0.25f), out(400);
  int32_t count = -1;
  // A fraction so close to 1 that the starting phase is L: the first output
  // is the phase-0 output of the next sample; with length 1 there is none.
  double time = 32.999;
  ASSERT_EQ(ResampleF32(o.state, in.data(), 1, out.data(), 0.98f, &time, &count), StatusOk);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(time, 32.999);
  time = 32.3;
  ASSERT_EQ(ResampleF32(o.state, in.data(), 10, out.data(), 0.98f, &time, &count), StatusOk);
  EXPECT_NEAR(time, 32.3 + count * 147.0 / 160.0, 1e-12);
  // Failed checks write nothing.
  count = 7;
  time = 32.0;
  EXPECT_EQ(ResampleF32(o.state, in.data(), 0, out.data(), 0.98f, nullptr, &count), StatusNullPointer);
  EXPECT_EQ(ResampleF32(o.state, in.data(), 0, out.data(), 0.98f, &time, &count), StatusBadSize);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(time, 32.0);
  for (double bad : {-1.0, std::nan(""), double(INFINITY), 3e9}) {
    time = bad;
    EXPECT_EQ(ResampleF32(o.state, in.data(), 10, out.data(), 0.98f, &time, &count), StatusBadParameter);
    EXPECT_EQ(count, 7);
  }
}

TEST(ResamplerRun, SixteenBitOutputRoundsHalfAwayAndSaturates) {
  // A hand-made state of one phase whose filter passes the centre sample:
  // each output is sample x gain.
  struct Block {
    ResamplerState s;
    int16_t steps[8];
    void* filters[4];
    float taps[8];
  } b{};
  b.s = {1, 1, 1.0f, 2, kResamplerKind2, b.steps, b.filters, 0};
  b.steps[0] = 1;
  b.filters[0] = b.taps;
  b.taps[2] = 1.0f;
  const int16_t in[8] = {0, 0, 1, 0, 0, 0, 0, 0};
  const std::pair<float, int16_t> cases[] = {{40000.0f, 32767},   {-40000.0f, -32768}, {32767.4f, 32767},
                                             {-32768.4f, -32768}, {-0.4f, 0},          {0.5f, 1},
                                             {-0.5f, -1},         {2.5f, 3},           {-2.5f, -3}};
  for (int tier = 0; tier < 6; ++tier) {
    for (auto [gain, want] : cases) {
      int16_t out = 99;
      double time = 2.0;
      int32_t count = 0;
      ASSERT_EQ(kRunS16[tier](&b.s, in, 1, &out, gain, &time, &count), StatusOk);
      EXPECT_EQ(count, 1);
      EXPECT_EQ(out, want) << tier << " gain " << gain;
    }
  }
}

TEST(ResamplerRun, TheDrainFitsTheBoundedOutput) {
  // 8 kHz to 192 kHz: a drain over 64 held samples writes 1536 outputs,
  // more than block x ratio + 512 for a short last block; the bound the run
  // offers holds them all.
  StateOwner o;
  ASSERT_EQ(InitResamplerF32(&o.state, 8000, 192000, 64, kRolloff, kAlpha, 2), StatusOk);
  std::vector<float> held(64 + 32, 0.1f);
  const int32_t length = 64 - 32;
  const int64_t bound = MaxResampleOutputs(o.state, length);
  std::vector<float> out(size_t(bound) + 1, -7.0f);
  double time = 32.0;
  int32_t count = 0;
  ASSERT_EQ(ResampleF32(o.state, held.data(), length, out.data(), 0.98f, &time, &count), StatusOk);
  EXPECT_LE(count, bound);
  EXPECT_EQ(out[size_t(bound)], -7.0f);
}

TEST(ResamplerDotProducts, OrdersAndExactness) {
  const int16_t a[3] = {-3, 2, 7}, b[3] = {-5, 4, 1};
  int64_t r = 0;
  ASSERT_EQ(DotProductS16(a, b, 1, &r), StatusOk);
  EXPECT_EQ(r, 15);
  std::vector<int16_t> big(64, -32768);
  DotProductS16_T3(big.data(), big.data(), &r, 64);
  EXPECT_EQ(r, int64_t(1) << 36);
  EXPECT_EQ(DotProductS16(nullptr, b, 0, &r), StatusNullPointer);

  std::vector<int16_t> ones(65, 32767);
  std::vector<float> unit(65, 1.0f);
  double d = 0;
  DotProductS16F32_T4to5(ones.data(), unit.data(), 65, &d);
  EXPECT_EQ(d, 32767.0 * 65);

  // Products whose sums show the grouping: 1, 2^-30, ... chosen so that the
  // order of the additions decides the last bit.
  alignas(16) float x[16], y[16];
  for (int k = 0; k < 16; ++k) {
    x[k] = k % 2 ? 1.0f : 0x1p-30f * float(k + 1);
    y[k] = k % 3 ? 1.0f : 3.0f;
  }
  auto p = [&](int k) { return double(x[k]) * double(y[k]); };
  double got;
  DotProductF32ToF64_T3(x, y, 6, &got);
  EXPECT_EQ(got, ((p(0) + p(4)) + p(2)) + ((p(1) + p(5)) + p(3)));
  DotProductF32ToF64_T2(x, y, 8, &got);
  EXPECT_EQ(got, ((p(0) + p(4)) + (p(2) + p(6))) + ((p(1) + p(5)) + (p(3) + p(7))));
  DotProductF32ToF64_T5(x, y, 5, &got);
  double inOrder;
  DotProductF32ToF64(x, y, 5, &inOrder);
  EXPECT_EQ(got, inOrder);
  float f;
  ASSERT_EQ(DotProductF32_T1(x, y, 15, &f), StatusOk);
  float l0 = 0, l1 = 0;
  for (int k = 0; k < 14; k += 2) {
    l0 += x[k] * y[k];
    l1 += x[k + 1] * y[k + 1];
  }
  l1 += x[14] * y[14];
  EXPECT_EQ(f, l1 + l0);
  EXPECT_EQ(DotProductF32_T2(x, nullptr, 0, &f), StatusNullPointer);
  EXPECT_EQ(DotProductF32ToF64_T4(x, y, 0, &got), StatusBadSize);
}

// The float-tap runs, output by output, against each tier's own dot product
// of the window and the phase's taps: the position walk written out from the
// run's steps, the sum by the tier's dot product entry, over random samples
// with a real filter and over samples whose sums show the summation order in
// the float outputs; the cases take long and short runs, blocks cut short
// by the widening room (192 kHz to 2 kHz) and a filter longer than that room.
const Tiers<DotProductF32ToF64Fn> kDotF32 = {DotProductF32ToF64,    DotProductF32ToF64_T1, DotProductF32ToF64_T2,
                                             DotProductF32ToF64_T3, DotProductF32ToF64_T4, DotProductF32ToF64_T5};
const Tiers<DotProductS16F32Fn> kDotS16 = {DotProductS16F32,       DotProductS16F32_T1,    DotProductS16F32_T2to3,
                                           DotProductS16F32_T2to3, DotProductS16F32_T4to5, DotProductS16F32_T4to5};

template <typename T, typename Dot, typename Out>
std::vector<T> ModelRun(const ResamplerState* s, const T* src, int32_t length, float gain, double* time, Dot dot,
                        Out out) {
  const int64_t m = s->inRate, l = s->outRate;
  const double r = double(l) / double(m);
  const double g = (r <= 1.0 ? r : 1.0) * double(s->tapScale) * double(gain);
  const int32_t i = int32_t(*time);
  const double frac = *time - i;
  const int64_t sub = int64_t(frac * double(l) + 0.5);
  int64_t p = int64_t(i) + 1 - s->halfTaps - (sub == 0 ? 1 : 0);
  int64_t c = int64_t(i) * l + sub;
  const int64_t e = (int64_t(i) + length) * l;
  std::vector<T> res;
  while (c < e) {
    const int64_t phase = c % l;
    double d = 0;
    dot(src + p, static_cast<const float*>(s->phaseFilters[phase]), 2 * s->halfTaps + (phase == 0 ? 1 : 0), &d);
    res.push_back(out(d * g));
    p += s->stepTable[phase];
    c += m;
  }
  *time = double(c - sub) / double(l) + frac;
  return res;
}

TEST(ResamplerRun, FloatTapRunsFollowTheirTiersDotProducts) {
  struct Case {
    int32_t in, out, length, taps = 64;
  };
  const Case cases[] = {{44100, 48000, 5000},
                        {48000, 44100, 3001},
                        {44100, 48000, 3},
                        {8000, 192000, 700},
                        {192000, 2000, 9000},
                        {48000, 44100, 1},
                        {44100, 48000, 700},
                        {48000, 44100, 1000},
                        {48000, 44100, 900, 1100},
                        // One, two and three whole cycles of phases (the audio engine's 10 ms
                        // piece), long filters that leave room for fewer cycles at once, and a
                        // cycle too long to take whole.
                        {44100, 48000, 150},
                        {44100, 48000, 300},
                        {44100, 48000, 441},
                        {48000, 44100, 3001, 512},
                        {48000, 44100, 2000, 800},
                        {44100, 96000, 2000}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> any(-1.0f, 1.0f);
  for (const Case& c : cases) {
    const int32_t half = (c.taps + 3) / 4 * 2;
    const int32_t n = c.length + 2 * half + 2;
    std::vector<float> f32(static_cast<size_t>(n));
    std::vector<int16_t> s16(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      f32[size_t(k)] = any(rng);
      s16[size_t(k)] = int16_t(rng());
    }
    // Pairs of +-2^40 a few samples apart: under taps that are equal within
    // a phase they cancel exactly, and what the small samples beside them
    // leave depends on where in the order of the additions each one comes.
    std::vector<float> cancelling = f32;
    for (int32_t k = 0; k + 8 < n; k += 16) {
      cancelling[size_t(k)] = 0x1p40f;
      cancelling[size_t(k + 1 + int32_t(rng() % 7))] = -0x1p40f;
    }
    const double start = half + double(rng() % 1000) / 1000.0;
    for (int tier = 0; tier < 6; ++tier) {
      SCOPED_TRACE(testing::Message() << c.in << "->" << c.out << " length " << c.length << " tier " << tier);
      StateOwner f;
      ASSERT_EQ(kInitF32[tier](&f.state, c.in, c.out, c.taps, kRolloff, kAlpha, 2), StatusOk);
      double modelTime = start, time = start;
      const std::vector<float> want =
          ModelRun(f.state, f32.data(), c.length, 0.98f, &modelTime, kDotF32[tier], [](double y) { return float(y); });
      std::vector<float> got(size_t(MaxResampleOutputs(f.state, c.length)));
      int32_t count = -1;
      ASSERT_EQ(kRunF32[tier](f.state, f32.data(), c.length, got.data(), 0.98f, &time, &count), StatusOk);
      got.resize(size_t(count));
      EXPECT_EQ(got, want);
      EXPECT_EQ(time, modelTime);
      for (int32_t p = 0; p < f.state->outRate; ++p) {
        float* taps = static_cast<float*>(f.state->phaseFilters[p]);
        for (int32_t k = 0; k <= 2 * f.state->halfTaps; ++k) taps[k] = 1.0f + float(p % 512) / 1024.0f;
      }
      modelTime = time = start;
      const std::vector<float> wantCancelling = ModelRun(f.state, cancelling.data(), c.length, 0.98f, &modelTime,
                                                         kDotF32[tier], [](double y) { return float(y); });
      got.assign(got.capacity(), 0.0f);
      ASSERT_EQ(kRunF32[tier](f.state, cancelling.data(), c.length, got.data(), 0.98f, &time, &count), StatusOk);
      got.resize(size_t(count));
      EXPECT_EQ(got, wantCancelling);

      ResamplerState* s = nullptr;
      ASSERT_EQ(kInitS16[tier](&s, c.in, c.out, c.taps, kRolloff, kAlpha, 2), StatusOk);
      // The element past the 2T taps of the phases other than 0 is not theirs:
      // a value there must not reach any output.
      for (int32_t p = 1; p < s->outRate; ++p) static_cast<float*>(s->phaseFilters[p])[2 * s->halfTaps] = 1000.0f;
      modelTime = time = start;
      const std::vector<int16_t> want16 =
          ModelRun(s, s16.data(), c.length, 0.98f, &modelTime, kDotS16[tier], [](double y) {
            if (y > 32767.0) return int16_t(32767);
            if (y < -32768.0) return int16_t(-32768);
            return int16_t(y >= 0 ? y + 0.5 : y - 0.5);
          });
      std::vector<int16_t> got16(size_t(MaxResampleOutputs(s, c.length)));
      ASSERT_EQ(kRunS16[tier](s, s16.data(), c.length, got16.data(), 0.98f, &time, &count), StatusOk);
      got16.resize(size_t(count));
      FreeResamplerS16(s);
      EXPECT_EQ(got16, want16);
      EXPECT_EQ(time, modelTime);
    }
  }
}

// The Q14 run's sums are exact 64-bit integers in every tier, also where a
// window's products no longer fit 32 bits: taps of 1008 keep the sums of a
// full-scale window inside them, taps of 1009 (on phase 0's 65 taps) and of
// -32768 do not, and a sum that wrapped would come out at the other end of
// the range.
TEST(ResamplerRun, Q14SumsStayExactPastThirtyTwoBits) {
  const int32_t n = 3000;
  for (int16_t tap : {int16_t(1008), int16_t(1009), int16_t(-32768)}) {
    for (int16_t sample : {int16_t(-32768), int16_t(32767)}) {
      const std::vector<int16_t> in(size_t(n) + 70, sample);
      std::vector<int16_t> ref;
      for (int tier = 0; tier < 6; ++tier) {
        ResamplerState* s = nullptr;
        ASSERT_EQ(kInitS16[tier](&s, 48000, 44100, 64, kRolloff, kAlpha, 0), StatusOk);
        for (int32_t p = 0; p < s->outRate; ++p) {
          int16_t* taps = static_cast<int16_t*>(s->phaseFilters[p]);
          for (int32_t k = 0; k <= 2 * s->halfTaps; ++k) taps[k] = tap;
        }
        std::vector<int16_t> out(size_t(MaxResampleOutputs(s, n)));
        double time = 32.0;
        int32_t count = 0;
        ASSERT_EQ(kRunS16[tier](s, in.data(), n, out.data(), 0.98f, &time, &count), StatusOk);
        FreeResamplerS16(s);
        out.resize(size_t(count));
        if (tier == 0) {
          ref = out;
          const int16_t full = (tap < 0) == (sample < 0) ? int16_t(32767) : int16_t(-32768);
          EXPECT_EQ(ref.front(), full) << tap << " " << sample;
        } else {
          EXPECT_EQ(out, ref) << "tier " << tier << " tap " << tap << " sample " << sample;
        }
      }
    }
  }
}

}  // namespace
