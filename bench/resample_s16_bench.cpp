// The 16-bit resampler on one second of a stereo stream, 48 kHz to 44.1 kHz
// and 44.1 kHz to 48 kHz, per real tier, beside libsoxr converting the same
// 16-bit samples (MQ and HQ). Ours runs as the float bench drives it (64
// taps, rolloff 0.95, alpha 9, gain 0.98, one state per channel, 32 samples
// of history), once with Q14 taps (the exact 16-bit dot product) and once
// with float taps (kind 2).
#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "primitives/audio/resampler/resampler.h"

namespace {

// Times 16-bit stereo conversion, one second of input per iteration, for two tap kinds of our
// resampler and two soxr recipes. The initialiser of kRegistered registers the soxr runs of a rate
// pair first, then ours per kind and tier, and ties ours to the soxr HQ run by name. Inside a body
// the input, the converter and the output are set up ahead of the timed loop. Convert then splits
// the channels, resamples them one after the other through shared work buffers and interleaves the
// results.
constexpr int kChannels = 2;
constexpr int kHistory = 32;
constexpr float kRolloff = 0.95f, kAlpha = 9.0f, kGain = 0.98f;

struct RatePair {
  int in, out;
  std::string Name() const { return std::to_string(in) + "to" + std::to_string(out); }
};
const RatePair kPairs[] = {{48000, 44100}, {44100, 48000}};

std::vector<int16_t> StereoStream(int rate) {
  std::vector<int16_t> v(size_t(rate) * kChannels);
  for (int k = 0; k < rate; ++k) {
    // The peaks of 16000 and 13000 lie inside the 16-bit range, so the cast after rounding cannot
    // wrap.
    v[2 * k] = int16_t(std::lround(16000 * std::sin(2 * std::numbers::pi * 1000.0 * k / rate)));
    v[2 * k + 1] = int16_t(std::lround(13000 * std::sin(2 * std::numbers::pi * 6100.0 * k / rate)));
  }
  return v;
}

// Holds one resampler state per channel for a fixed count of two. The tier is kept because the
// states must be freed through the same tier's slot, and copying is ruled out because both copies
// would free them.
class OurConverter {
 public:
  OurConverter(int32_t tier, int inRate, int outRate, int32_t kind) : m_tier(tier) {
    for (int c = 0; c < kChannels; ++c) {
      ResamplerState* s = nullptr;
      InitResamplerS16Table.slots[tier](&s, inRate, outRate, 64, kRolloff, kAlpha, kind);
      m_states.push_back(s);
    }
  }
  ~OurConverter() {
    for (ResamplerState* s : m_states) FreeResamplerS16Table.slots[m_tier](s);
  }
  OurConverter(const OurConverter&) = delete;
  OurConverter& operator=(const OurConverter&) = delete;

  int32_t Convert(const int16_t* in, int32_t frames, std::vector<int16_t>& out) {
    // Clears the whole buffer on each call, so the 32 samples on either side of the signal are
    // zero even if an earlier call was longer. The second channel overwrites just the middle and
    // finds the margins unchanged.
    m_held.assign(size_t(kHistory + frames + kHistory), 0);
    // One bound serves both channels, since their states are built with the same rates and taps.
    const int64_t room = MaxResampleOutputs(m_states[0], frames);
    m_plane.resize(size_t(room));
    out.resize(size_t(room) * kChannels);
    int32_t count = 0;
    for (int c = 0; c < kChannels; ++c) {
      for (int32_t k = 0; k < frames; ++k) m_held[size_t(kHistory + k)] = in[size_t(k) * kChannels + c];
      // Index 32 of m_held is the first real sample; the variable is handed over by address, so
      // each channel starts from a fresh one.
      double time = kHistory;
      ResampleS16Table.slots[m_tier](m_states[size_t(c)], m_held.data(), frames, m_plane.data(), kGain, &time, &count);
      // Puts sample k of channel c at 2k + c, so sample 10 of the second channel lands at 21. Only
      // count frames are written, while the vector keeps the size of the bound.
      for (int32_t k = 0; k < count; ++k) out[size_t(k) * kChannels + c] = m_plane[size_t(k)];
    }
    return count;
  }

 private:
  int32_t m_tier;
  std::vector<ResamplerState*> m_states;
  std::vector<int16_t> m_held, m_plane;
};

struct SoxrQuality {
  const char* name;
  unsigned long recipe;
};
const SoxrQuality kSoxr[] = {{"soxr_MQ_s16", SOXR_MQ}, {"soxr_HQ_s16", SOXR_HQ}};

const bool kRegistered = [] {
  for (const RatePair& r : kPairs) {
    const std::string stream = "/" + r.Name() + "_stereo";
    for (const SoxrQuality& s : kSoxr) {
      benchmark::RegisterBenchmark((s.name + stream).c_str(), [r, s](benchmark::State& state) {
        const std::vector<int16_t> in = StereoStream(r.in);
        const soxr_quality_spec_t qs = soxr_quality_spec(s.recipe, 0);
        const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
        // Declares interleaved 16-bit samples on both sides. With a null io spec, soxr would read
        // and write these buffers as float.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        soxr_error_t err = nullptr;
        soxr_t x = soxr_create(r.in, r.out, kChannels, &err, &io, &qs, &rt);
        std::vector<int16_t> out((size_t(r.out) + 1024) * kChannels);
        for (auto _ : state) {
          // Starts a new signal after the flush of the previous iteration.
          soxr_clear(x);
          size_t used = 0, done = 0, tail = 0;
          soxr_process(x, in.data(), size_t(r.in), &used, out.data(), out.size() / kChannels, &done);
          // The null input ends the signal and fetches the frames still in the filter, written
          // behind the first done frames. The 1024 spare frames leave room for lengths beyond the
          // nominal one.
          soxr_process(x, nullptr, 0, nullptr, out.data() + done * kChannels, out.size() / kChannels - done, &tail);
          benchmark::DoNotOptimize(done + tail);
          benchmark::ClobberMemory();
        }
        soxr_delete(x);
        state.SetItemsProcessed(state.iterations() * r.in);
      })->Unit(benchmark::kMillisecond);
    }
    // Kind 2 gets the name float_taps and kind 1 the name q14.
    for (int32_t kind : {1, 2}) {
      for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
        if (!ResampleS16Table.IsRealSlot(tier)) continue;
        const std::string name = std::string("Ours/ResampleS16_") + (kind == 2 ? "float_taps" : "q14") + stream + "/T" +
                                 std::to_string(tier);
        benchmark::RegisterBenchmark(name.c_str(), [r, tier, kind](benchmark::State& state) {
          const std::vector<int16_t> in = StereoStream(r.in);
          OurConverter c(tier, r.in, r.out, kind);
          std::vector<int16_t> out;
          for (auto _ : state) {
            benchmark::DoNotOptimize(c.Convert(in.data(), r.in, out));
            benchmark::ClobberMemory();
          }
          state.SetItemsProcessed(state.iterations() * r.in);
        })->Unit(benchmark::kMillisecond);
        // Both tap kinds are set against the HQ recipe; the MQ run is timed without a partner.
        RegisterComparison(name, std::string("soxr_HQ_s16") + stream);
      }
    }
  }
  return true;
}();

}  // namespace
