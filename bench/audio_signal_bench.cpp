// The signal primitive group per tier that holds a build of its own, on
// 4096-sample runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "primitives/audio/signal_group.h"
#include "primitives/dispatch/processor_tier.h"

namespace {

// Samples per timed call, also the item count reported. It must stay even, because the two-channel
// entries split it into kN / 2 frames.
constexpr int kN = 4096;

// Each benchmark fills buffers of its own before it is timed, so that no
// entry reads what another one left behind (denormal or saturating values
// took some conversions onto slow paths) and every entry starts with its
// buffers in cache.
struct Buffers {
  // Two runs long, since several entries take a second operand or an output from the half that
  // starts at kN. CopyBytes uses all of it: 4 * 4096 = 16384 bytes, or 8192 samples of two bytes.
  std::vector<int16_t> s16 = std::vector<int16_t>(2 * kN, 1234);
  std::vector<int32_t> s32 = std::vector<int32_t>(2 * kN, 123456);
  std::vector<float> f32 = std::vector<float>(2 * kN, 0.25f);
  std::vector<float> f32b = std::vector<float>(2 * kN, 0.5f);
  // Counted in bytes, three to a packed sample, so 24576 bytes hold the same 8192 samples as the
  // other buffers.
  std::vector<uint8_t> s24 = std::vector<uint8_t>(6 * kN, 7);
  std::vector<int8_t> s8 = std::vector<int8_t>(2 * kN);
  std::vector<uint32_t> u32 = std::vector<uint32_t>(2 * kN, 5);
};

// "Audio/<entry>/T<tier>" for every slot that holds a build of its own.
template <typename Table, typename Call>
void RegisterTiers(const char* name, const Table& table, Call call) {
  for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
    if (!table.IsRealSlot(tier)) continue;
    const std::string full = std::string("Audio/") + name + "/T" + std::to_string(tier);
    // The slot is copied out of the table here, so the timed loop does no lookup. Each call of
    // this lambda builds new buffers, but the iterations within one call share them.
    benchmark::RegisterBenchmark(full.c_str(), [fn = table.slots[tier], call](benchmark::State& state) {
      Buffers b;
      for (auto _ : state) benchmark::DoNotOptimize(call(fn, b));
      state.SetItemsProcessed(state.iterations() * kN);
    });
  }
}

// The arguments are pasted into the lambda body, so they can name b and are evaluated again on
// every call. The name gives both label and table: CopyBytes becomes "Audio/CopyBytes/T0" and
// CopyBytesTable.
#define ZT_AUDIO_BENCH(name, ...) RegisterTiers(#name, name##Table, [](auto fn, Buffers& b) { return fn(__VA_ARGS__); })

// For entries whose arguments need statements of their own, such as an array of plane pointers.
// run is called with null at registration to ask about the slot, and with buffers when timed, so
// it must accept both.
template <typename Fn>
void RegisterPlanar(const char* name, Fn run) {
  for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
    const std::string full = std::string("Audio/") + name + "/T" + std::to_string(tier);
    if (!run(tier, nullptr)) continue;
    benchmark::RegisterBenchmark(full.c_str(), [run, tier](benchmark::State& state) {
      Buffers b;
      for (auto _ : state) run(tier, &b);
      state.SetItemsProcessed(state.iterations() * kN);
    });
  }
}

// Runs the entry at a tier on the given buffers, or without buffers only
// says whether that slot holds a build of its own.
template <typename Table, typename Call>
auto PlanarRun(const Table& table, Call call) {
  // Holds the table by reference, so the table must outlive the registered benchmark. Both returns
  // must deduce the same type, so IsRealSlot has to return a plain bool.
  return [&table, call](int32_t tier, Buffers* b) {
    if (!b) return table.IsRealSlot(tier);
    benchmark::DoNotOptimize(call(table.slots[tier], *b));
    return true;
  };
}

// Runs during static initialization, before main starts the benchmarks, so the tables must hold
// their entries by then.
const bool kRegistered = [] {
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
  RegisterPlanar("DeinterleaveS16ToF32", PlanarRun(DeinterleaveS16ToF32Table, [](auto fn, Buffers& b) {
                   // Two channels of kN / 2 = 2048 frames make up the kN samples counted as items;
                   // the planes start 4096 floats apart and so do not overlap.
                   float* planes[2] = {b.f32.data(), b.f32.data() + kN};
                   return fn(b.s16.data(), planes, 2, kN / 2);
                 }));
  RegisterPlanar("DeinterleaveS24ToF32", PlanarRun(DeinterleaveS24ToF32Table, [](auto fn, Buffers& b) {
                   float* planes[2] = {b.f32.data(), b.f32.data() + kN};
                   return fn(b.s24.data(), planes, 2, kN / 2);
                 }));
  RegisterPlanar("InterleaveF32ToS16", PlanarRun(InterleaveF32ToS16Table, [](auto fn, Buffers& b) {
                   const float* planes[2] = {b.f32b.data(), b.f32b.data() + kN};
                   return fn(planes, 2, kN / 2, b.s16.data());
                 }));
  RegisterPlanar("InterleaveF32ToS24", PlanarRun(InterleaveF32ToS24Table, [](auto fn, Buffers& b) {
                   const float* planes[2] = {b.f32b.data(), b.f32b.data() + kN};
                   return fn(planes, 2, kN / 2, b.s24.data());
                 }));
  RegisterPlanar("DecimateSamples32", PlanarRun(DecimateSamples32Table, [](auto fn, Buffers& b) {
                   // Reset on every call, so each iteration starts from the same phase instead of
                   // carrying on where the last one stopped.
                   int32_t count = 0, phase = 0;
                   return fn(b.u32.data(), kN, b.u32.data() + kN, &count, 3, &phase);
                 }));
  return true;
}();

}  // namespace
