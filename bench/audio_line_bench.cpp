// An audio line fed as a capture road feeds it: one second of 44.1 kHz
// 16-bit stereo put in 10 ms pieces into a 48 kHz float line, read out
// interleaved and dropped piece by piece, at the picked tier and at tier 0;
// beside it libsoxr streaming the same pieces (16-bit in, float out) through
// one converter; and a 16-bit line beside libsoxr giving 16-bit samples.
#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/audio_line.h"
#include "bench/library_comparison.h"
#include "primitives/dispatch/processor_tier.h"

namespace {

constexpr int kIn = 44100, kOut = 48000, kChannels = 2, kPiece = 441;

std::vector<int16_t> Stream() {
  std::vector<int16_t> v(size_t(kIn) * kChannels);
  for (int k = 0; k < kIn; ++k) {
    v[2 * k] = int16_t(16000 * std::sin(2 * std::numbers::pi * 1000.0 * k / kIn));
    v[2 * k + 1] = int16_t(12000 * std::sin(2 * std::numbers::pi * 6100.0 * k / kIn));
  }
  return v;
}

// The line as a process runs it once a frame conversion has chosen the
// tier (the first timing), and at tier 0, where an audio-only process stays.
void AudioLinePutRead(benchmark::State& state, bool picked, int32_t lineBits = -32) {
  InitPrimitivesOnce();
  const int32_t before = CurrentProcessorTier();
  if (!picked) ProcessorTier.store(0, std::memory_order_relaxed);
  const std::vector<int16_t> in = Stream();
  std::vector<float> out(size_t(kOut) * kChannels);
  const K_AUD_PROPS src = {kChannels, kIn, 16, 0}, line = {kChannels, kOut, lineBits, 0};
  for (auto _ : state) {
    KAudioBuffer2 buffer;
    buffer.SetFormat(&line, 0);
    int64_t produced = 0;
    for (int at = 0; at < kIn; at += kPiece) {
      buffer.PutAudio(&src, in.data() + size_t(at) * kChannels, int64_t(kPiece) * kChannels * 2, false, false);
      const int64_t n = buffer.GetSampleCount();
      buffer.ReadAudio(nullptr, out.data() + produced * kChannels, n, 0, 0, false);
      buffer.RemoveSamples(n);
      produced += n;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(produced);
  }
  ProcessorTier.store(before, std::memory_order_relaxed);
  state.SetItemsProcessed(state.iterations() * kIn);
}
void BM_AudioLine_PutRead_44100to48000(benchmark::State& state) { AudioLinePutRead(state, true); }
BENCHMARK(BM_AudioLine_PutRead_44100to48000)->Unit(benchmark::kMicrosecond);
void BM_AudioLine_PutRead_44100to48000_T0(benchmark::State& state) { AudioLinePutRead(state, false); }
BENCHMARK(BM_AudioLine_PutRead_44100to48000_T0)->Unit(benchmark::kMicrosecond);

// A 16-bit line: the 16-bit run on the same pieces, read out as 16-bit.
void BM_AudioLine16_PutRead_44100to48000(benchmark::State& state) { AudioLinePutRead(state, true, 16); }
BENCHMARK(BM_AudioLine16_PutRead_44100to48000)->Unit(benchmark::kMicrosecond);

void SoxrStream(benchmark::State& state, soxr_datatype_t outType) {
  const std::vector<int16_t> in = Stream();
  std::vector<float> out(size_t(kOut + 1024) * kChannels);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, outType);
  const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
  for (auto _ : state) {
    soxr_error_t err = nullptr;
    soxr_t x = soxr_create(kIn, kOut, kChannels, &err, &io, &q, &rt);
    if (err) {
      state.SkipWithError("soxr_create failed");
      return;
    }
    size_t produced = 0;
    for (int at = 0; at < kIn; at += kPiece) {
      size_t used = 0, done = 0;
      soxr_process(x, in.data() + size_t(at) * kChannels, kPiece, &used, out.data() + produced * kChannels,
                   out.size() / kChannels - produced, &done);
      produced += done;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(produced);
    soxr_delete(x);
  }
  state.SetItemsProcessed(state.iterations() * kIn);
}
void BM_Soxr_Stream_44100to48000(benchmark::State& state) { SoxrStream(state, SOXR_FLOAT32_I); }
BENCHMARK(BM_Soxr_Stream_44100to48000)->Unit(benchmark::kMicrosecond);
void BM_Soxr_Stream16_44100to48000(benchmark::State& state) { SoxrStream(state, SOXR_INT16_I); }
BENCHMARK(BM_Soxr_Stream16_44100to48000)->Unit(benchmark::kMicrosecond);

const bool kRegistered = [] {
  RegisterComparison("BM_AudioLine_PutRead_44100to48000", "BM_Soxr_Stream_44100to48000");
  RegisterComparison("BM_AudioLine_PutRead_44100to48000_T0", "BM_Soxr_Stream_44100to48000");
  RegisterComparison("BM_AudioLine16_PutRead_44100to48000", "BM_Soxr_Stream16_44100to48000");
  return true;
}();

}  // namespace
