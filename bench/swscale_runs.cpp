#include "bench/swscale_runs.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

std::string RegisterSwscaleRun(const std::string& name, const SwscaleJob& job) {
  benchmark::RegisterBenchmark(name.c_str(), [job](benchmark::State& state) {
    SwsContext* ctx = sws_getContext(job.srcWidth, job.srcHeight, job.format, job.dstWidth, job.dstHeight,
                                     job.format, job.flags, nullptr, nullptr, nullptr);
    if (!ctx) {
      state.SkipWithError("sws_getContext failed");
      return;
    }
    PseudoRandomPictures& pictures = job.pictures();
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
  return name;
}
