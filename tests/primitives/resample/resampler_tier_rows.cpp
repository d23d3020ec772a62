// Tier-check rows of the resampler entries. Set-up: the rate pair comes from
// the case's size (zero and negative sizes check the statuses), and the
// state's contents (header values, step table, every phase's taps) are the
// output. Runs: a state built by tier 0, as the audio engine's states may
// be, run by each tier's slot over width x height x 3 input samples from a
// time with a random fraction; the outputs, the time and the count are the
// output. The 16-bit runs are exact in every tier. The float runs sum in a
// different order per tier, so their rows give the state taps of k / 1024
// and samples of small integers, whose sums are exact in any order: then
// every tier must give tier 0's bytes, whatever path the addresses choose.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

#include "primitives/audio/resampler/resampler.h"
#include "primitives/tier_check/row_builders.h"

namespace tier_check {
namespace {

constexpr float kRolloff = 0.95f, kAlpha = 9.0f, kGain = 0.98f;
constexpr int32_t kHistory = 32;

struct RatePair {
  int32_t in, out;
};
// The audio engine's pairs, up and down.
const RatePair kRunPairs[] = {{44100, 48000}, {48000, 44100}, {8000, 192000}, {96000, 48000}, {48000, 8000}};

template <typename T>
void Put(uint8_t* base, size_t& at, T v) {
  std::memcpy(base + at, &v, sizeof(T));
  at += sizeof(T);
}

// Built once by tier 0 and shared by every case (a state is read-only).
struct RunStates {
  std::map<std::tuple<bool, int32_t, int32_t, int32_t, bool>, ResamplerState*> states;
  ~RunStates() {
    for (auto& [key, s] : states) FreeResampler_T0to3(s);
  }
};

const ResamplerState* RunState(bool f32, const RatePair& r, int32_t kind, bool dyadic) {
  static RunStates cache;
  ResamplerState*& s = cache.states[{f32, r.in, r.out, kind, dyadic}];
  if (s) return s;
  (f32 ? InitResamplerF32_T0 : InitResamplerS16_T0)(&s, r.in, r.out, 64, kRolloff, kAlpha, kind);
  if (dyadic) {
    std::mt19937 rng(7);
    for (int32_t p = 0; p < s->outRate; ++p) {
      float* taps = static_cast<float*>(s->phaseFilters[p]);
      for (int32_t k = 0; k <= 2 * s->halfTaps; ++k) taps[k] = float(int32_t(rng() % 511) - 255) / 1024.0f;
    }
  }
  return s;
}

template <typename Sample, typename Signature>
TierCheckRow RunRow(std::string name, const PrimitiveDispatchTable<Signature>& table, int32_t kind) {
  const bool f32 = std::is_same_v<Sample, float>;
  TierCheckRow row{std::move(name), RealSlots(table), [&table, kind, f32](int32_t tier, const TierCase& c) {
                     CaseBuffers b(c);
                     const RatePair& r = kRunPairs[c.seed % std::size(kRunPairs)];
                     const ResamplerState* s = RunState(f32, r, kind, f32);
                     const int32_t length = c.width * c.height * 3;
                     const int32_t n = std::max(length, 1) + 2 * kHistory + 2;
                     // Inputs outside the harness's buffers: they need values, not random bytes.
                     std::vector<uint8_t> storage(size_t(n) * sizeof(Sample) + 16);
                     uint8_t* src = storage.data() + c.misalign;
                     for (int32_t k = 0; k < n; ++k) {
                       Sample v = f32 ? Sample(int32_t(b.Rng()() % 129) - 64) : Sample(int16_t(b.Rng()()));
                       std::memcpy(src + size_t(k) * sizeof(Sample), &v, sizeof(Sample));
                     }
                     double time = kHistory + double(b.Rng()() % 1000) / 1000.0;
                     int32_t count = -1;
                     const int64_t room = MaxResampleOutputs(s, std::max(length, 1));
                     uint8_t* dst = b.Output(room * int64_t(sizeof(Sample)), 1).Origin();
                     const PrimitiveStatus st = table.slots[tier](s, reinterpret_cast<const Sample*>(src), length,
                                                                  reinterpret_cast<Sample*>(dst), kGain, &time, &count);
                     uint8_t* tail = b.Output(12, 1).Origin();
                     size_t at = 0;
                     Put(tail, at, time);
                     Put(tail, at, count);
                     return b.Finish(st);
                   }};
  row.cases = PositiveStepCases();
  return row;
}

template <typename Signature>
TierCheckRow InitRow(std::string name, const PrimitiveDispatchTable<Signature>& table, int32_t kind, bool f32) {
  TierCheckRow row{
      std::move(name), RealSlots(table), [&table, kind, f32](int32_t tier, const TierCase& c) {
        CaseBuffers b(c);
        // Rates of the 44.1 kHz and 48 kHz families; some cases take a tap
        // count off the multiples of four, or a rolloff that is not a number.
        const int32_t taps = 1 + int32_t(c.seed % 70);
        const float rolloff = c.seed % 9 == 4 ? std::numeric_limits<float>::quiet_NaN() : kRolloff;
        ResamplerState* const untouched = reinterpret_cast<ResamplerState*>(uintptr_t(0x5A5A0));
        ResamplerState* s = untouched;
        const PrimitiveStatus st = table.slots[tier](&s, c.width * 4410, c.height * 4800, taps, rolloff, kAlpha, kind);
        if (st != StatusOk) {
          b.Output(1, 1).Origin()[0] = s == untouched ? 1 : 0;
          return b.Finish(st);
        }
        const int32_t l = s->outRate, t = s->halfTaps;
        const size_t elem = f32 || kind == 2 ? 4 : 2;
        uint8_t* out = b.Output(int64_t(20 + 2 * size_t(l) + size_t(l) * size_t(2 * t + 1) * elem), 1).Origin();
        size_t at = 0;
        Put(out, at, s->inRate);
        Put(out, at, l);
        Put(out, at, s->tapScale);
        Put(out, at, t);
        Put(out, at, s->flags);
        for (int32_t p = 0; p < l; ++p) Put(out, at, s->stepTable[p]);
        for (int32_t p = 0; p < l; ++p) {
          std::memcpy(out + at, s->phaseFilters[p], size_t(2 * t + 1) * elem);
          at += size_t(2 * t + 1) * elem;
        }
        FreeResampler_T0to3(s);
        return b.Finish(st);
      }};
  row.cases = PositiveStepCases();
  return row;
}

template <typename Signature>
TierCheckRow FreeRow(std::string name, const PrimitiveDispatchTable<Signature>& table, bool f32) {
  TierCheckRow row{std::move(name), RealSlots(table), [&table, f32](int32_t tier, const TierCase& c) {
                     CaseBuffers b(c);
                     ResamplerState* s = nullptr;
                     if (c.width >= 1)
                       (f32 ? InitResamplerF32_T0 : InitResamplerS16_T0)(&s, 48000, 44100, 64, kRolloff, kAlpha, 2);
                     return b.Finish(table.slots[tier](s));
                   }};
  row.cases = PositiveStepCases();
  return row;
}

std::vector<TierCheckRow> ResamplerRows() {
  std::vector<TierCheckRow> rows;
  rows.push_back(InitRow("InitResamplerS16_kind0", InitResamplerS16Table, 0, false));
  rows.push_back(InitRow("InitResamplerS16_kind2", InitResamplerS16Table, 2, false));
  rows.push_back(InitRow("InitResamplerF32_kind0", InitResamplerF32Table, 0, true));
  rows.push_back(InitRow("InitResamplerF32_kind2", InitResamplerF32Table, 2, true));
  rows.push_back(RunRow<int16_t>("ResampleS16_kind0", ResampleS16Table, 0));
  rows.push_back(RunRow<int16_t>("ResampleS16_kind2", ResampleS16Table, 2));
  rows.push_back(RunRow<float>("ResampleF32_kind0", ResampleF32Table, 0));
  rows.push_back(RunRow<float>("ResampleF32_kind2", ResampleF32Table, 2));
  rows.push_back(FreeRow("FreeResamplerS16", FreeResamplerS16Table, false));
  rows.push_back(FreeRow("FreeResamplerF32", FreeResamplerF32Table, true));
  return rows;
}

TIER_CHECK_ROWS(ResamplerRows);

}  // namespace
}  // namespace tier_check
