// The signal primitive group per tier, on 4096-sample runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "primitives/audio/signal_group.h"

namespace {

constexpr int kN = 4096;

struct Buffers {
  std::vector<int16_t> s16 = std::vector<int16_t>(2 * kN, 1234);
  std::vector<int32_t> s32 = std::vector<int32_t>(2 * kN, 123456);
  std::vector<float> f32 = std::vector<float>(2 * kN, 0.25f);
  std::vector<float> f32b = std::vector<float>(2 * kN, 0.5f);
  std::vector<uint8_t> s24 = std::vector<uint8_t>(6 * kN, 7);
  std::vector<int8_t> s8 = std::vector<int8_t>(2 * kN);
  std::vector<uint32_t> u32 = std::vector<uint32_t>(2 * kN, 5);
};

Buffers& B() {
  static Buffers b;
  return b;
}

template <typename Table, typename Call>
void RunTier(benchmark::State& state, const Table& table, Call call) {
  auto fn = table.slots[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(call(fn));
  state.SetItemsProcessed(state.iterations() * kN);
}

#define ZT_AUDIO_BENCH(name, ...)                                             \
  void BM_##name(benchmark::State& state) {                                   \
    Buffers& b = B();                                                         \
    RunTier(state, name##Table, [&](auto fn) { return fn(__VA_ARGS__); });    \
  }                                                                           \
  BENCHMARK(BM_##name)->DenseRange(0, 5)


ZT_AUDIO_BENCH(CopyBytes, b.s16.data(), b.s32.data(), 4 * kN);
ZT_AUDIO_BENCH(CopySamples32, b.s32.data(), b.u32.data(), kN);
ZT_AUDIO_BENCH(CopySamples16, b.s16.data(), b.s32.data(), kN);
ZT_AUDIO_BENCH(FillSamples32, 0x10801080u, b.u32.data(), kN);
ZT_AUDIO_BENCH(ConvertS16ToF32Scaled, b.s16.data(), b.f32.data(), kN, 15);
ZT_AUDIO_BENCH(ConvertS32ToF32Scaled, b.s32.data(), b.f32.data(), kN, 31);
ZT_AUDIO_BENCH(ConvertF32ToS16Scaled, b.f32.data(), b.s16.data(), kN, 1, -15);
ZT_AUDIO_BENCH(ConvertF32ToS32Scaled, b.f32.data(), b.s32.data(), kN, 1, -31);
ZT_AUDIO_BENCH(ConvertF32ToS8Scaled, b.f32.data(), b.s8.data(), kN, 1, -7);
ZT_AUDIO_BENCH(ConvertS32ToS16Scaled, b.s32.data(), b.s16.data(), kN, 8);
ZT_AUDIO_BENCH(ConvertS32ToS24Scaled, b.s32.data(), b.s24.data(), kN, -8);
ZT_AUDIO_BENCH(ConvertS24ToS32, b.s24.data(), b.s32.data(), kN);
ZT_AUDIO_BENCH(ConvertS16ToS32, b.s16.data(), b.s32.data(), kN);
ZT_AUDIO_BENCH(ConvertS16ToS8Scaled, b.s16.data(), b.s8.data(), kN, 1, 8);
ZT_AUDIO_BENCH(AddSamplesS16, b.s16.data(), b.s16.data() + kN, kN);
ZT_AUDIO_BENCH(AddSamplesF32, b.f32.data(), b.f32b.data(), kN);
ZT_AUDIO_BENCH(MulConstantS32InPlace, 1, b.s32.data(), kN, -16);
ZT_AUDIO_BENCH(ConvertF32ToS24, b.f32.data(), b.s24.data(), kN, -23);

void BM_Planar(benchmark::State& state, int which) {
  Buffers& b = B();
  float* planes[2] = {b.f32.data(), b.f32.data() + kN};
  const float* cplanes[2] = {b.f32b.data(), b.f32b.data() + kN};
  int t = int(state.range(0));
  for (auto _ : state) {
    switch (which) {
      case 0: benchmark::DoNotOptimize(DeinterleaveS16ToF32Table.slots[t](b.s16.data(), planes, 2, kN / 2)); break;
      case 1: benchmark::DoNotOptimize(DeinterleaveS24ToF32Table.slots[t](b.s24.data(), planes, 2, kN / 2)); break;
      case 2: benchmark::DoNotOptimize(InterleaveF32ToS16Table.slots[t](cplanes, 2, kN / 2, b.s16.data())); break;
      default: benchmark::DoNotOptimize(InterleaveF32ToS24Table.slots[t](cplanes, 2, kN / 2, b.s24.data())); break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK_CAPTURE(BM_Planar, DeinterleaveS16ToF32, 0)->DenseRange(0, 5);
BENCHMARK_CAPTURE(BM_Planar, DeinterleaveS24ToF32, 1)->DenseRange(0, 5);
BENCHMARK_CAPTURE(BM_Planar, InterleaveF32ToS16, 2)->DenseRange(0, 5);
BENCHMARK_CAPTURE(BM_Planar, InterleaveF32ToS24, 3)->DenseRange(0, 5);

void BM_DecimateSamples32(benchmark::State& state) {
  Buffers& b = B();
  int t = int(state.range(0));
  for (auto _ : state) {
    int32_t count = 0, phase = 0;
    benchmark::DoNotOptimize(DecimateSamples32Table.slots[t](b.u32.data(), kN, b.u32.data() + kN, &count, 3, &phase));
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_DecimateSamples32)->DenseRange(0, 5);

}  // namespace
