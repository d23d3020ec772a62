// The resampler against libsoxr and libsamplerate on one second of stereo
// float audio, 48 kHz to 44.1 kHz and 44.1 kHz to 48 kHz. Besides the time,
// each benchmark reports its output quality: the passband ripple (largest
// gain deviation over tones up to 0.8 of the lower Nyquist, in dB) and the
// stop-band rejection (output level of a tone that must not pass, in dB).
#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "bench/library_comparison.h"
#include "primitives/audio/resampler/resampler.h"

namespace {

using Resampler = std::function<std::vector<float>(const std::vector<float>& interleaved, int inRate, int outRate)>;

std::vector<float> Ours(const std::vector<float>& in, int inRate, int outRate) {
  const int frames = int(in.size() / 2);
  std::vector<float> out;
  std::vector<std::vector<float>> channels(2);
  for (int c = 0; c < 2; ++c) {
    // 32 samples of history and 32 of look-ahead around the block.
    std::vector<float> held(32 + frames + 32, 0.0f);
    for (int f = 0; f < frames; ++f) held[32 + f] = in[2 * f + c];
    ResamplerState* s = nullptr;
    InitResamplerF32(&s, inRate, outRate, 64, 0.95f, 9.0f, 2);
    channels[c].resize(size_t(MaxResampleOutputs(s, frames)));
    double time = 32.0;
    int32_t count = 0;
    ResampleF32(s, held.data(), frames, channels[c].data(), 0.98f, &time, &count);
    channels[c].resize(count);
    FreeResamplerF32(s);
  }
  for (size_t k = 0; k < channels[0].size(); ++k) {
    out.push_back(channels[0][k] / 0.98f);  // the audio engine's headroom undone for the comparison
    out.push_back(channels[1][k] / 0.98f);
  }
  return out;
}

std::vector<float> Soxr(const std::vector<float>& in, int inRate, int outRate) {
  const size_t frames = in.size() / 2;
  std::vector<float> out((frames * outRate / inRate + 64) * 2);
  size_t done = 0;
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
  soxr_oneshot(inRate, outRate, 2, in.data(), frames, nullptr, out.data(), out.size() / 2, &done, nullptr, &q,
               nullptr);
  out.resize(done * 2);
  return out;
}

std::vector<float> SampleRate(const std::vector<float>& in, int inRate, int outRate) {
  const long frames = long(in.size() / 2);
  std::vector<float> out((size_t(frames) * outRate / inRate + 64) * 2);
  SRC_DATA d{};
  d.data_in = in.data();
  d.data_out = out.data();
  d.input_frames = frames;
  d.output_frames = long(out.size() / 2);
  d.src_ratio = double(outRate) / inRate;
  src_simple(&d, SRC_SINC_MEDIUM_QUALITY, 2);
  out.resize(size_t(d.output_frames_gen) * 2);
  return out;
}

std::vector<float> Tone(double f, int rate, int frames) {
  std::vector<float> v(size_t(frames) * 2);
  for (int k = 0; k < frames; ++k) v[2 * k] = v[2 * k + 1] = float(0.5 * std::sin(2 * std::numbers::pi * f * k / rate));
  return v;
}

// Level of the left channel in the middle half of the output, against the
// input amplitude 0.5, in dB.
double LevelDb(const std::vector<float>& out) {
  const size_t frames = out.size() / 2;
  double sum = 0;
  size_t n = 0;
  for (size_t k = frames / 4; k < frames * 3 / 4; ++k, ++n) sum += double(out[2 * k]) * out[2 * k];
  double rms = std::sqrt(sum / std::max<size_t>(n, 1));
  return 20 * std::log10(std::max(rms * std::sqrt(2.0) / 0.5, 1e-12));
}

// Least-squares fit of a sine and cosine at f to the middle half of the
// left channel: the fitted amplitude, and the residual left behind.
struct Fit {
  double amplitude;
  std::vector<float> residual;
};

Fit FitTone(const std::vector<float>& out, double f, int rate) {
  const size_t frames = out.size() / 2;
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  auto sinAt = [&](size_t k) { return std::sin(2 * std::numbers::pi * f * double(k) / rate); };
  auto cosAt = [&](size_t k) { return std::cos(2 * std::numbers::pi * f * double(k) / rate); };
  for (size_t k = frames / 4; k < frames * 3 / 4; ++k) {
    double s = sinAt(k), c = cosAt(k);
    ss += s * s;
    sc += s * c;
    cc += c * c;
    ys += out[2 * k] * s;
    yc += out[2 * k] * c;
  }
  double det = ss * cc - sc * sc, a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  Fit fit{std::sqrt(a * a + b * b), out};
  for (size_t k = 0; k < frames; ++k) fit.residual[2 * k] = float(out[2 * k] - a * sinAt(k) - b * cosAt(k));
  return fit;
}

void Quality(benchmark::State& state, const Resampler& r, int inRate, int outRate) {
  const double nyquist = std::min(inRate, outRate) / 2.0;
  double ripple = 0;
  for (double f = 100; f <= 0.8 * nyquist; f += 0.8 * nyquist / 12) {
    double gain = FitTone(r(Tone(f, inRate, 8192), inRate, outRate), f, outRate).amplitude / 0.5;
    ripple = std::max(ripple, std::fabs(20 * std::log10(gain)));
  }
  // Down: a tone between the new and the old Nyquist must vanish; up: what
  // is left beside a high tone (its image) must.
  double stop;
  if (outRate < inRate) {
    stop = LevelDb(r(Tone(0.98 * inRate / 2, inRate, 8192), inRate, outRate));
  } else {
    const double f = 0.45 * inRate;
    stop = LevelDb(FitTone(r(Tone(f, inRate, 8192), inRate, outRate), f, outRate).residual);
  }
  state.counters["passband_ripple_dB"] = ripple;
  state.counters["stopband_dB"] = stop;
}

void Run(benchmark::State& state, Resampler r, int inRate, int outRate) {
  std::vector<float> in = Tone(997, inRate, inRate);
  for (auto _ : state) benchmark::DoNotOptimize(r(in, inRate, outRate));
  state.SetItemsProcessed(state.iterations() * inRate);
  Quality(state, r, inRate, outRate);
}

BENCHMARK_CAPTURE(Run, Ours_48k_to_44k1, Resampler(Ours), 48000, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, Soxr_48k_to_44k1, Resampler(Soxr), 48000, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, SampleRate_48k_to_44k1, Resampler(SampleRate), 48000, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, Ours_44k1_to_48k, Resampler(Ours), 44100, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, Soxr_44k1_to_48k, Resampler(Soxr), 44100, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, SampleRate_44k1_to_48k, Resampler(SampleRate), 44100, 48000)->Unit(benchmark::kMillisecond);

const bool kCompared = [] {
  for (const char* pair : {"48k_to_44k1", "44k1_to_48k"}) {
    RegisterComparison(std::string("Run/Ours_") + pair, std::string("Run/Soxr_") + pair);
    RegisterComparison(std::string("Run/Ours_") + pair, std::string("Run/SampleRate_") + pair);
  }
  return true;
}();

}  // namespace
