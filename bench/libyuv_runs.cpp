/*
 * Registers each libyuv job twice, once with libyuv's processor flags masked to the sets up to
 * SSE4.1 and once unmasked, and hands both names to the comparison table.
 */
#include "bench/libyuv_runs.h"

#include <benchmark/benchmark.h>
#include <libyuv/cpu_id.h>

#include "bench/library_comparison.h"

namespace {

// No AVX, no AVX2 and no ERMS (rep movsb): the vector sets of our tiers only.
constexpr int kSse2ToSse41 =
    libyuv::kCpuInitialized | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3 | libyuv::kCpuHasSSE41;

void Register(const std::string& name, int flags, std::function<void()> job) {
  benchmark::RegisterBenchmark(name.c_str(), [flags, job](benchmark::State& state) {
    libyuv::MaskCpuFlags(flags);
    for (auto _ : state) job();
    // The mask is libyuv's process-wide state, so it is lifted after the loop; otherwise later
    // benchmarks that call libyuv would run limited too.
    libyuv::MaskCpuFlags(-1);
  })->Unit(benchmark::kMillisecond);
}

}  // namespace

LibyuvRunNames RegisterLibyuvRuns(const std::string& name, std::function<void()> job) {
  LibyuvRunNames names{"libyuv/" + name + "/sse2-sse4.1", "libyuv/" + name + "/unrestricted"};
  Register(names.restricted, kSse2ToSse41, job);
  Register(names.unrestricted, -1, job);
  return names;
}

void CompareWithLibyuv(const std::string& ours, const LibyuvRunNames& theirs) {
  RegisterComparison(ours, theirs.restricted);
  RegisterComparison(ours, theirs.unrestricted);
}
