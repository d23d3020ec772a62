// The benchmark binary's entry: runs every benchmark, then prints the closing
// table of our times beside the libraries' and the closing lines
// (bench/library_comparison.h). Colour only on a terminal, or as
// --benchmark_color says.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "bench/library_comparison.h"
#include "primitives/dispatch/processor_tier.h"

namespace {

std::vector<std::pair<std::string, std::string>>& Comparisons() {
  static std::vector<std::pair<std::string, std::string>> pairs;
  return pairs;
}

struct ClosingLines {
  std::vector<std::string> order;
  std::map<std::string, std::string> lines;
};
ClosingLines& Closing() {
  static ClosingLines closing;
  return closing;
}

// Seconds per iteration of every benchmark that ran, by name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  explicit RecordingReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
        seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    }
  }
  std::map<std::string, double> seconds;
};

// --benchmark_color=auto (the default) means colour only on a terminal.
bool UseColour(int argc, char** argv) {
  std::string value = "auto";
  for (int i = 1; i < argc; ++i) {
    constexpr const char kFlag[] = "--benchmark_color=";
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) value = argv[i] + sizeof kFlag - 1;
  }
  for (const char* yes : {"true", "yes", "1", "always", "on"}) {
    if (value == yes) return true;
  }
  if (value != "auto") return false;
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) && term && std::strcmp(term, "dumb") != 0;
}

std::string Time(double seconds) {
  char text[32];
  if (seconds >= 1.0)
    std::snprintf(text, sizeof text, "%.3g s", seconds);
  else if (seconds >= 1e-3)
    std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
  else
    std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
  return text;
}

struct TableLine {
  std::string entry, picked, pickedTime, best, bestTime, peer, peerTime, ratio;
};

void PrintClosingTable(const std::map<std::string, double>& seconds, int32_t pickedTier) {
  auto find = [&](const std::string& name) {
    const auto it = seconds.find(name);
    return it == seconds.end() ? -1.0 : it->second;
  };
  std::vector<TableLine> lines;
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& [ours, theirs] : Comparisons()) {
    const size_t cut = ours.rfind("/T");
    if (cut == std::string::npos) continue;
    const std::string entry = ours.substr(0, cut);
    if (std::find(seen.begin(), seen.end(), std::make_pair(entry, theirs)) != seen.end()) continue;
    seen.emplace_back(entry, theirs);
    const double peer = find(theirs);
    double tierTime[kProcessorTierCount];
    int32_t best = -1;
    for (int32_t t = 0; t < kProcessorTierCount; ++t) {
      tierTime[t] = find(entry + "/T" + std::to_string(t));
      if (tierTime[t] > 0 && (best < 0 || tierTime[t] < tierTime[best])) best = t;
    }
    if (peer <= 0 || best < 0) continue;
    // A tier without a benchmark of its own holds the tier-0 code.
    std::string picked = "T" + std::to_string(pickedTier);
    double pickedTime = tierTime[pickedTier];
    if (pickedTime <= 0) {
      pickedTime = tierTime[0];
      picked += "=T0";
    }
    if (pickedTime <= 0) continue;
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", pickedTime / peer);
    const std::string name = entry.rfind("Ours/", 0) == 0 ? entry.substr(5) : entry;
    lines.push_back({name, picked, Time(pickedTime), "T" + std::to_string(best), Time(tierTime[best]), theirs,
                     Time(peer), ratio});
  }
  if (lines.empty()) return;
  TableLine head{"entry", "picked", "time", "best", "time", "peer", "time", "picked/peer"};
  size_t w[8] = {};
  auto widen = [&w](const TableLine& l) {
    const std::string* cells[] = {&l.entry, &l.picked, &l.pickedTime, &l.best, &l.bestTime, &l.peer, &l.peerTime, &l.ratio};
    for (int i = 0; i < 8; ++i) w[i] = std::max(w[i], cells[i]->size());
  };
  widen(head);
  for (const TableLine& l : lines) widen(l);
  auto print = [&w](const TableLine& l) {
    std::printf("%-*s  %-*s %*s  %-*s %*s  %-*s %*s  %*s\n", int(w[0]), l.entry.c_str(), int(w[1]), l.picked.c_str(),
                int(w[2]), l.pickedTime.c_str(), int(w[3]), l.best.c_str(), int(w[4]), l.bestTime.c_str(), int(w[5]),
                l.peer.c_str(), int(w[6]), l.peerTime.c_str(), int(w[7]), l.ratio.c_str());
  };
  std::printf("\nOur time per call beside the library doing the same job: the tier the dispatcher picks here (T%d),\n"
              "the fastest tier, and the picked tier's time over the library's (below 1: ours is faster).\n",
              pickedTier);
  print(head);
  for (const TableLine& l : lines) print(l);
}

}  // namespace

void RegisterComparison(const std::string& ours, const std::string& theirs) {
  Comparisons().emplace_back(ours, theirs);
}

void AddClosingLine(const std::string& key, const std::string& line) {
  ClosingLines& c = Closing();
  if (c.lines.find(key) == c.lines.end()) c.order.push_back(key);
  c.lines[key] = line;
}

// A filter that picks some of our entries also picks the libraries' peers of
// those entries, so that their lines of the closing table are complete:
// "Crc32" runs our checksums and zlib's. Excluding filters ("-...") and
// filters that are no valid expression are left as they are.
std::string WithPeers(const std::string& filter) {
  if (filter.empty() || filter[0] == '-') return filter;
  std::regex wanted;
  try {
    wanted = std::regex(filter, std::regex::extended);
  } catch (const std::regex_error&) {
    return filter;
  }
  std::vector<std::string> peers;
  for (const auto& [ours, theirs] : Comparisons())
    if (std::regex_search(ours, wanted) && !std::regex_search(theirs, wanted) &&
        std::find(peers.begin(), peers.end(), theirs) == peers.end())
      peers.push_back(theirs);
  std::string out = "(" + filter + ")";
  for (const std::string& peer : peers) {
    std::string quoted;
    for (char c : peer) {
      if (std::strchr(".[]()*+?{}|^$\\", c)) quoted += '\\';
      quoted += c;
    }
    out += "|^" + quoted + "$";
  }
  return out;
}

int main(int argc, char** argv) {
  const bool colour = UseColour(argc, argv);
  const char kFilter[] = "--benchmark_filter=";
  std::vector<std::string> widened;  // keeps the replaced arguments alive
  widened.reserve(size_t(argc));
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], kFilter, sizeof kFilter - 1) == 0) {
      widened.push_back(kFilter + WithPeers(argv[i] + sizeof kFilter - 1));
      argv[i] = widened.back().data();
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The tier the dispatcher would pick here; the benchmarks themselves run
  // each tier through the tables, with the process left at tier 0 as before.
  InitPrimitivesOnce();
  const int32_t picked = CurrentProcessorTier();
  ResetProcessorSelection();
  RecordingReporter reporter(colour ? benchmark::ConsoleReporter::OO_ColorTabular
                                    : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintClosingTable(reporter.seconds, picked);
  if (!Closing().order.empty()) std::printf("\n");
  for (const std::string& key : Closing().order) std::printf("%s\n", Closing().lines[key].c_str());
  return 0;
}
