/*
 * Times sws_scale on a packed picture under two sets of processor flags and pairs both results
 * with one of our own runs. Each registered run makes its context, scales the whole picture once
 * per iteration and frees the context. The names returned by registration are what the comparison
 * step needs, so registration comes first.
 */
#include "bench/swscale_runs.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}

#include "bench/library_comparison.h"

namespace {

// The context picks its code from the processor flags when it is made, so
// the flags are held while it is made and released after.
constexpr int kSse2ToSse41 = AV_CPU_FLAG_MMX | AV_CPU_FLAG_MMXEXT | AV_CPU_FLAG_SSE | AV_CPU_FLAG_SSE2 |
                             AV_CPU_FLAG_SSE3 | AV_CPU_FLAG_SSSE3 | AV_CPU_FLAG_SSE4;

void Register(const std::string& name, int cpuFlags, const SwscaleJob& job) {
  // The job is copied into the closure, since the run starts after the caller's object may be
  // gone.
  benchmark::RegisterBenchmark(name.c_str(), [cpuFlags, job](benchmark::State& state) {
    av_force_cpu_flags(cpuFlags);
    SwsContext* ctx = sws_getContext(job.srcWidth, job.srcHeight, job.format, job.dstWidth, job.dstHeight, job.format,
                                     job.flags, nullptr, nullptr, nullptr);
    // The forced flags are process-wide; -1 returns to detection, so later benchmarks are not held
    // to this set.
    av_force_cpu_flags(-1);
    if (!ctx) {
      state.SkipWithError("sws_getContext failed");
      return;
    }
    PseudoRandomPictures& pictures = job.pictures();
    // Packed formats use one plane, so one-element arrays suffice.
    const uint8_t* srcPlanes[1] = {pictures.src.data()};
    uint8_t* dstPlanes[1] = {pictures.dst.data()};
    const int srcStride[1] = {job.srcWidth * job.bytesPerPixel}, dstStride[1] = {job.dstWidth * job.bytesPerPixel};
    for (auto _ : state) {
      sws_scale(ctx, srcPlanes, srcStride, 0, job.srcHeight, dstPlanes, dstStride);
      benchmark::DoNotOptimize(pictures.dst.data());
    }
    sws_freeContext(ctx);
    state.SetItemsProcessed(state.iterations() * job.dstWidth * job.dstHeight);
  })->Unit(benchmark::kMillisecond);
}

}  // namespace

SwscaleRunNames RegisterSwscaleRuns(const std::string& name, const SwscaleJob& job) {
  SwscaleRunNames names{name + "/sse2-sse4.1", name + "/unrestricted"};
  Register(names.restricted, kSse2ToSse41, job);
  Register(names.unrestricted, -1, job);
  return names;
}

void CompareWithSwscale(const std::string& ours, const SwscaleRunNames& theirs) {
  RegisterComparison(ours, theirs.restricted);
  RegisterComparison(ours, theirs.unrestricted);
}
