// Section: a tone resampled from 44.1 to 48 kHz by the polyphase resampler,
// with its level and frequency measured before and after.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "primitives/audio/resampler/resampler.h"
#include "tools/demo/demo_sections.h"

namespace {

// The audio engine's settings: 64 taps, roll-off 0.95, Kaiser alpha 9, gain 0.98, 32 samples of history.
constexpr int32_t kInRate = 44100, kOutRate = 48000, kHistory = 32;
constexpr double kTone = 1000.0, kAmplitude = 0.5;
constexpr float kGain = 0.98f;

struct Measured {
  double levelDb;  // RMS level relative to a full-scale sine
  double hertz;    // from the rising zero crossings
};

// Measures the middle of the signal, away from the filter's start and end.
Measured Measure(const std::vector<float>& s, int32_t rate) {
  const size_t from = s.size() / 10, to = s.size() - s.size() / 10;
  double sum = 0;
  size_t first = 0, last = 0, rising = 0;
  for (size_t i = from; i < to; ++i) {
    sum += double(s[i]) * s[i];
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (rising++ == 0) first = i;
      last = i;
    }
  }
  const double rms = std::sqrt(sum / double(to - from));
  const double hertz = rising > 1 ? double(rising - 1) * rate / double(last - first) : 0;
  return {20 * std::log10(rms * std::numbers::sqrt2), hertz};
}

}  // namespace

void ShowToneResampled() {
  std::printf("\nA tone resampled from 44.1 to 48 kHz\n");
  std::vector<float> held(kHistory + kInRate + kHistory, 0.0f);  // one second between silent margins
  std::vector<float> tone(kInRate);
  for (int32_t i = 0; i < kInRate; ++i) {
    tone[size_t(i)] = float(kAmplitude * std::sin(2 * std::numbers::pi * kTone * i / kInRate));
    held[size_t(kHistory + i)] = tone[size_t(i)];
  }
  const Measured in = Measure(tone, kInRate);
  std::printf("  input: %d samples at %d Hz, %.1f Hz at %.2f dB of full scale\n", kInRate, kInRate, in.hertz,
              in.levelDb);

  ResamplerState* state = nullptr;
  if (InitResamplerF32(&state, kInRate, kOutRate, 64, 0.95f, 9.0f, 2) != StatusOk) {
    std::printf("  the resampler could not be set up\n");
    return;
  }
  std::vector<float> out(size_t(MaxResampleOutputs(state, kInRate)));
  double time = kHistory;
  int32_t count = 0;
  const PrimitiveStatus st = ResampleF32(state, held.data(), kInRate, out.data(), kGain, &time, &count);
  FreeResamplerF32(state);
  if (st != StatusOk) {
    std::printf("  resampling failed with status %d\n", static_cast<int>(st));
    return;
  }
  out.resize(size_t(count));
  const Measured o = Measure(out, kOutRate);
  std::printf("  output: %d samples at %d Hz, %.1f Hz at %.2f dB (the gain of 0.98 is %.2f dB)\n", count, kOutRate,
              o.hertz, o.levelDb, 20 * std::log10(double(kGain)));
}
