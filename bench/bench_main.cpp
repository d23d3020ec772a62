// The benchmark binary's entry: runs every benchmark, then prints each
// registered pair of ours and a library's time as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "bench/library_comparison.h"

namespace {

std::vector<std::pair<std::string, std::string>>& Comparisons() {
  static std::vector<std::pair<std::string, std::string>> pairs;
  return pairs;
}

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

void RegisterComparison(const std::string& ours, const std::string& theirs) {
  Comparisons().emplace_back(ours, theirs);
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bool header = false;
  for (const auto& [ours, theirs] : Comparisons()) {
    const auto a = reporter.times.find(ours), b = reporter.times.find(theirs);
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) continue;
    if (!header) {
      std::printf("\n%-48s %-28s %10s\n", "ours", "theirs", "ours/theirs");
      header = true;
    }
    std::printf("%-48s %-28s %10.2f\n", ours.c_str(), theirs.c_str(), a->second / b->second);
  }
  return 0;
}
