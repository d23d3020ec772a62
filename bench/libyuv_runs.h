#pragma once
// Runs of one libyuv job under two instruction-set limits, registered as two
// benchmarks: "libyuv/<name>/sse2-sse4.1", with libyuv held by MaskCpuFlags to
// SSE2, SSSE3 and SSE4.1 (the sets our tiers use: the like-for-like figure),
// and "libyuv/<name>/unrestricted", with every set the processor has.
#include <functional>
#include <string>

struct LibyuvRunNames {
  std::string restricted;
  std::string unrestricted;
};

LibyuvRunNames RegisterLibyuvRuns(const std::string& name, std::function<void()> job);

// Registers both runs of `theirs` beside `ours` for the ratio report.
void CompareWithLibyuv(const std::string& ours, const LibyuvRunNames& theirs);
