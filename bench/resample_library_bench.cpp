// The resampler on one second of a stereo float stream, 48 kHz to 44.1 kHz
// and 44.1 kHz to 48 kHz, per real tier, beside libsoxr and libsamplerate
// doing the same job; each benchmark also reports its converter's passband
// ripple and stop-band rejection (bench/resample_quality.h).
//
// Ours runs as the audio engine drives it: one state per channel (64 taps,
// rolloff 0.95, alpha 9, kind 2, gain 0.98), the stream split into channel
// buffers with 32 samples of history and look-ahead, and the outputs
// interleaved again; the splitting and interleaving are in the time.
#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/resample_quality.h"
#include "primitives/audio/resampler/resampler.h"

namespace {

// Times the conversion of a whole second of stereo sound per iteration and pairs the timings with
// a quality figure for the same converter. The initialiser of kRegistered walks the rate pairs at
// static initialisation and registers one body per converter; the bodies run later, under the
// benchmark runner. A body first gets its quality from QualityOf, then builds the input and the
// converter, and after that enters its timed loop. The quality needs mono converters, so OursMono,
// SoxrMono and SamplerateMono wrap the libraries as one-channel, whole-signal calls. Benchmark
// names are the link between our runs and the library runs they are compared with.
constexpr int kChannels = 2;
constexpr int kHistory = 32;
constexpr float kRolloff = 0.95f, kAlpha = 9.0f, kGain = 0.98f;

// Name() gives text such as 48000to44100, which goes into benchmark names, quality cache keys and
// closing-line keys, so two pairs must not yield the same text.
struct RatePair {
  int in, out;
  std::string Name() const { return std::to_string(in) + "to" + std::to_string(out); }
};
// One lowered and one raised rate, which take the two different branches of
// MeasureResampleQuality.
const RatePair kPairs[] = {{48000, 44100}, {44100, 48000}};

// One second of two different tones, interleaved.
std::vector<float> StereoStream(int rate) {
  std::vector<float> v(size_t(rate) * kChannels);
  for (int k = 0; k < rate; ++k) {
    v[2 * k] = float(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * k / rate));
    v[2 * k + 1] = float(0.4 * std::sin(2 * std::numbers::pi * 6100.0 * k / rate));
  }
  return v;
}

// Owns one ResamplerState per channel, made and freed through the slots of the same tier. The two
// work buffers are kept between calls, so repeated calls of one length allocate nothing after the
// first.
class OurConverter {
 public:
  OurConverter(int32_t tier, int inRate, int outRate, int channels) : m_tier(tier), m_channels(channels) {
    for (int c = 0; c < channels; ++c) {
      ResamplerState* s = nullptr;
      InitResamplerF32Table.slots[tier](&s, inRate, outRate, 64, kRolloff, kAlpha, 2);
      m_states.push_back(s);
    }
  }
  // The states go back through the free slot of the tier that made them, which is why the tier is
  // stored.
  ~OurConverter() {
    for (ResamplerState* s : m_states) FreeResamplerF32Table.slots[m_tier](s);
  }
  // A copy would hold the same state pointers and free them a second time.
  OurConverter(const OurConverter&) = delete;
  OurConverter& operator=(const OurConverter&) = delete;

  // Converts a whole interleaved stream; returns the output frame count.
  int32_t Convert(const float* in, int32_t frames, std::vector<float>& out) {
    // New elements of a grown vector are zero, and the loop below writes only the middle part, so
    // the 32 samples before and after the signal stay silent. That holds while one object is used
    // with one frame count, as the callers here do; for 48000 frames the buffer has 48064 samples.
    m_held.resize(size_t(kHistory + frames + kHistory));
    // The bound is asked of the first state and used for all channels, which works because the
    // constructor gives them the same rates and taps. It needs at least one channel.
    const int64_t room = MaxResampleOutputs(m_states[0], frames);
    m_plane.resize(size_t(room));
    out.resize(size_t(room) * m_channels);
    int32_t count = 0;
    for (int c = 0; c < m_channels; ++c) {
      for (int32_t k = 0; k < frames; ++k) m_held[size_t(kHistory + k)] = in[size_t(k) * m_channels + c];
      // The position counts in samples of m_held, so 32 is the first real sample. It is passed by
      // address and therefore set again for each channel.
      double time = kHistory;
      ResampleF32Table.slots[m_tier](m_states[size_t(c)], m_held.data(), frames, m_plane.data(), kGain, &time, &count);
      for (int32_t k = 0; k < count; ++k) out[size_t(k) * m_channels + c] = m_plane[size_t(k)];
    }
    // The count of the last channel stands for all of them. The vector itself is still sized for
    // the upper bound, so a caller that wants the exact length must cut it.
    return count;
  }

 private:
  int32_t m_tier;
  int m_channels;
  std::vector<ResamplerState*> m_states;
  std::vector<float> m_held, m_plane;
};

struct SoxrQuality {
  const char* name;
  unsigned long recipe;
};
const SoxrQuality kSoxr[] = {{"soxr_MQ", SOXR_MQ}, {"soxr_HQ", SOXR_HQ}};

struct SamplerateQuality {
  const char* name;
  int type;
};
const SamplerateQuality kSamplerate[] = {{"samplerate_SincFastest", SRC_SINC_FASTEST},
                                         {"samplerate_SincMedium", SRC_SINC_MEDIUM_QUALITY}};

// Whole-signal converters, for the quality measurement.
int32_t SoxrConvert(unsigned long recipe, int inRate, int outRate, int channels, const float* in, size_t frames,
                    std::vector<float>& out) {
  const soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
  const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
  // Room in frames is the scaled length plus 64 spare: 48000 frames from 48000 to 44100 Hz give
  // 44100 + 64 = 44164. The multiplication comes before the division, so the ratio is not rounded
  // to zero.
  out.resize((frames * size_t(outRate) / size_t(inRate) + 64) * size_t(channels));
  size_t done = 0;
  // Lengths are per channel, hence the division of the vector size. The null io spec leaves soxr
  // at its default of interleaved float on both sides.
  soxr_oneshot(inRate, outRate, unsigned(channels), in, frames, nullptr, out.data(), out.size() / size_t(channels),
               &done, nullptr, &q, &rt);
  return int32_t(done);
}

MonoConverter OursMono(int inRate, int outRate) {
  return [inRate, outRate](const std::vector<float>& in) {
    // The quality is taken with tier 0, whichever tier the calling benchmark times.
    OurConverter c(0, inRate, outRate, 1);
    std::vector<float> out;
    // Convert runs first, as the argument, and sizes the vector for the upper bound; the outer
    // resize then cuts it to the samples produced.
    out.resize(size_t(c.Convert(in.data(), int32_t(in.size()), out)));
    return out;
  };
}

MonoConverter SoxrMono(unsigned long recipe, int inRate, int outRate) {
  return [=](const std::vector<float>& in) {
    std::vector<float> out;
    out.resize(size_t(SoxrConvert(recipe, inRate, outRate, 1, in.data(), in.size(), out)));
    return out;
  };
}

MonoConverter SamplerateMono(int type, int inRate, int outRate) {
  return [=](const std::vector<float>& in) {
    std::vector<float> out(in.size() * size_t(outRate) / size_t(inRate) + 64);
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = long(in.size());
    d.data_out = out.data();
    d.output_frames = long(out.size());
    // libsamplerate wants output rate over input rate, so 48000 to 44100 Hz is 0.91875.
    d.src_ratio = double(outRate) / inRate;
    // Marks the block as the last one, so the samples held back by the filter come out too.
    d.end_of_input = 1;
    src_simple(&d, type, 1);
    out.resize(size_t(d.output_frames_gen));
    return out;
  };
}

// Measured once per converter and rate pair, outside the timed loops.
const ResampleQuality& QualityOf(const std::string& key, const MonoConverter& convert, const RatePair& r) {
  // The runner may call a benchmark body several times while it settles the iteration count; the
  // cache keeps the measurement from being repeated. References into a std::map survive later
  // insertions, so the returned one stays valid. The key must name both converter and rate pair,
  // since a hit ignores the other arguments.
  static std::map<std::string, ResampleQuality> cache;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, MeasureResampleQuality(convert, r.in, r.out)).first;
  return it->second;
}

// The quality goes on a closing line of its own, once per converter and rate pair.
void Report(benchmark::State& state, const std::string& converter, const RatePair& r, const ResampleQuality& q) {
  // Items are input frames, so a stereo pair of samples counts as one.
  state.SetItemsProcessed(state.iterations() * r.in);
  char line[160];
  std::snprintf(line, sizeof line,
                "resampler quality %5d -> %5d Hz  %-22s ripple %6.3f dB  stop band %7.1f dB  alias edge %7.1f dB", r.in,
                r.out, converter.c_str(), q.passbandRippleDb, q.stopBandDb, q.aliasEdgeDb);
  AddClosingLine(converter + r.Name(), line);
}

// The value is of no interest; initialising it runs the registrations ahead of main.
const bool kRegistered = [] {
  for (const RatePair& r : kPairs) {
    const std::string stream = "/" + r.Name() + "_stereo";
    const std::string soxrHq = std::string("soxr_HQ") + stream;
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      if (!ResampleF32Table.IsRealSlot(tier)) continue;
      const std::string name = "Ours/ResampleF32" + stream + "/T" + std::to_string(tier);
      // The rate pair and the tier are captured by value because the body runs after this loop has
      // ended.
      benchmark::RegisterBenchmark(name.c_str(), [r, tier](benchmark::State& state) {
        // The key holds no tier, so all tiers of a rate pair share one measurement.
        const ResampleQuality& q = QualityOf("ours" + r.Name(), OursMono(r.in, r.out), r);
        const std::vector<float> in = StereoStream(r.in);
        OurConverter c(tier, r.in, r.out, kChannels);
        std::vector<float> out;
        for (auto _ : state) {
          benchmark::DoNotOptimize(c.Convert(in.data(), r.in, out));
          benchmark::ClobberMemory();
        }
        Report(state, "ours (ResampleF32)", r, q);
      })->Unit(benchmark::kMillisecond);
      // Links by name to runs that are registered further down, so these strings must match the
      // names built there from kSoxr and kSamplerate.
      RegisterComparison(name, soxrHq);
      RegisterComparison(name, std::string("samplerate_SincMedium") + stream);
    }
    for (const SoxrQuality& s : kSoxr) {
      benchmark::RegisterBenchmark((s.name + stream).c_str(), [r, s](benchmark::State& state) {
        const ResampleQuality& q = QualityOf(s.name + r.Name(), SoxrMono(s.recipe, r.in, r.out), r);
        const std::vector<float> in = StereoStream(r.in);
        const soxr_quality_spec_t qs = soxr_quality_spec(s.recipe, 0);
        const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
        soxr_error_t err = nullptr;
        soxr_t x = soxr_create(r.in, r.out, kChannels, &err, nullptr, &qs, &rt);
        std::vector<float> out((size_t(r.out) + 1024) * kChannels);
        for (auto _ : state) {
          // The previous iteration ended the stream by flushing it; clearing makes the converter
          // ready for a new signal with the same settings.
          soxr_clear(x);
          size_t used = 0, done = 0, tail = 0;
          soxr_process(x, in.data(), size_t(r.in), &used, out.data(), out.size() / kChannels, &done);
          // A null input tells soxr that the signal has ended and draws out the frames still held
          // in its filter. They go right behind the first part: at done x 2 floats, with the
          // remaining room given in frames.
          soxr_process(x, nullptr, 0, nullptr, out.data() + done * kChannels, out.size() / kChannels - done, &tail);
          benchmark::DoNotOptimize(done + tail);
          benchmark::ClobberMemory();
        }
        soxr_delete(x);
        Report(state, s.name, r, q);
      })->Unit(benchmark::kMillisecond);
    }
    for (const SamplerateQuality& s : kSamplerate) {
      benchmark::RegisterBenchmark((s.name + stream).c_str(), [r, s](benchmark::State& state) {
        const ResampleQuality& q = QualityOf(s.name + r.Name(), SamplerateMono(s.type, r.in, r.out), r);
        const std::vector<float> in = StereoStream(r.in);
        int err = 0;
        SRC_STATE* x = src_new(s.type, kChannels, &err);
        std::vector<float> out((size_t(r.out) + 1024) * kChannels);
        for (auto _ : state) {
          // Needed because the last iteration set end_of_input; without the reset the next one
          // would not start as a new stream.
          src_reset(x);
          SRC_DATA d{};
          d.data_in = in.data();
          d.input_frames = r.in;
          d.data_out = out.data();
          d.output_frames = long(out.size() / kChannels);
          d.src_ratio = double(r.out) / r.in;
          d.end_of_input = 1;
          src_process(x, &d);
          benchmark::DoNotOptimize(d.output_frames_gen);
          benchmark::ClobberMemory();
        }
        src_delete(x);
        Report(state, s.name, r, q);
      })->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
