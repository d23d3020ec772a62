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
#include <functional>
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

// Seconds per iteration of every benchmark that ran, by name: the median of
// its repetitions (--benchmark_repetitions), so that one slow repetition
// does not stand for the entry.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  explicit RecordingReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations <= 0) continue;
      // Jobs timed by the wall clock carry "/real_time" after the name they were registered with.
      std::string name = r.benchmark_name();
      constexpr const char kRealTime[] = "/real_time";
      const size_t n = sizeof kRealTime - 1;
      if (name.size() > n && name.compare(name.size() - n, n, kRealTime) == 0) name.resize(name.size() - n);
      samples[name].push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
    }
  }
  std::map<std::string, double> Medians() const {
    std::map<std::string, double> medians;
    for (auto [name, times] : samples) {
      std::sort(times.begin(), times.end());
      const size_t n = times.size();
      medians[name] = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }
    return medians;
  }

 private:
  std::map<std::string, std::vector<double>> samples;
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

// A peer's run name without the instruction-set suffix, and which run it is.
enum class PeerRun { Single, Restricted, Unrestricted };
std::pair<std::string, PeerRun> SplitPeer(const std::string& name) {
  const std::pair<const char*, PeerRun> suffixes[] = {{"/sse2-sse4.1", PeerRun::Restricted},
                                                      {"/SSE4.1", PeerRun::Restricted},
                                                      {"/unrestricted", PeerRun::Unrestricted}};
  for (const auto& [suffix, run] : suffixes) {
    const size_t n = std::strlen(suffix);
    if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) return {name.substr(0, name.size() - n), run};
  }
  return {name, PeerRun::Single};
}

// "<entry>/T<digit>" gives the entry and the tier; any other name is an
// entry run through the dispatcher (tier -1).
std::pair<std::string, int32_t> SplitTier(const std::string& name) {
  const size_t cut = name.rfind("/T");
  if (cut != std::string::npos && cut + 3 == name.size() && name[cut + 2] >= '0' &&
      name[cut + 2] < '0' + kProcessorTierCount)
    return {name.substr(0, cut), name[cut + 2] - '0'};
  return {name, -1};
}

struct Pairing {
  std::string entry, peer;
  bool tiered = false;
  std::string runs[3];  // by PeerRun
};

std::string Ratio(double ours, double theirs) {
  if (ours <= 0 || theirs <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ours / theirs);
  return text;
}

void PrintClosingTable(const std::map<std::string, double>& seconds, int32_t pickedTier) {
  auto find = [&](const std::string& name) {
    const auto it = seconds.find(name);
    return it == seconds.end() ? -1.0 : it->second;
  };
  std::vector<Pairing> pairings;
  for (const auto& [ours, theirs] : Comparisons()) {
    const auto [entry, tier] = SplitTier(ours);
    const auto [peer, run] = SplitPeer(theirs);
    auto it = std::find_if(pairings.begin(), pairings.end(),
                           [&](const Pairing& p) { return p.entry == entry && p.peer == peer; });
    if (it == pairings.end()) {
      pairings.push_back({entry, peer, tier >= 0, {}});
      it = pairings.end() - 1;
    }
    it->runs[static_cast<int>(run)] = theirs;
  }
  // The picked tier's figures of one entry: picked, its time, fastest, its time, /lower.
  struct TierFigures {
    std::string picked, pickedTime, best = "-", bestTime = "-", overLower = "-";
    double seconds = -1;
  };
  auto figures = [&](const std::string& entry, bool tiered) {
    TierFigures f;
    if (!tiered) {
      f.picked = "disp";
      f.seconds = find(entry);
      f.pickedTime = Time(f.seconds);
      return f;
    }
    double tierTime[kProcessorTierCount];
    int32_t best = -1;
    for (int32_t t = 0; t < kProcessorTierCount; ++t) {
      tierTime[t] = find(entry + "/T" + std::to_string(t));
      if (tierTime[t] > 0 && (best < 0 || tierTime[t] < tierTime[best])) best = t;
    }
    if (best < 0) return f;
    // A tier without a benchmark of its own holds the tier-0 code.
    f.picked = "T" + std::to_string(pickedTier);
    f.seconds = tierTime[pickedTier];
    if (f.seconds <= 0) {
      f.seconds = tierTime[0];
      f.picked += "=T0";
    }
    double lower = -1;
    for (int32_t t = 0; t < pickedTier; ++t) {
      if (tierTime[t] > 0 && (lower < 0 || tierTime[t] < lower)) lower = tierTime[t];
    }
    if (tierTime[pickedTier] > 0) f.overLower = Ratio(f.seconds, lower);
    f.pickedTime = Time(f.seconds);
    f.best = "T" + std::to_string(best);
    f.bestTime = Time(tierTime[best]);
    return f;
  };
  auto shortName = [](const std::string& entry) { return entry.rfind("Ours/", 0) == 0 ? entry.substr(5) : entry; };
  using Line = std::vector<std::string>;
  std::vector<Line> lines;
  std::vector<std::string> paired;
  for (const Pairing& p : pairings) {
    const TierFigures f = figures(p.entry, p.tiered);
    if (f.seconds <= 0) continue;
    const double single = find(p.runs[0]), restricted = find(p.runs[1]), unrestricted = find(p.runs[2]);
    if (single <= 0 && restricted <= 0 && unrestricted <= 0) continue;
    const double limited = single > 0 ? single : restricted;
    paired.push_back(p.entry);
    lines.push_back({shortName(p.entry), f.picked, f.pickedTime, f.best, f.bestTime, f.overLower, p.peer,
                     limited > 0 ? Time(limited) : "-", Ratio(f.seconds, limited),
                     unrestricted > 0 ? Time(unrestricted) : "-", Ratio(f.seconds, unrestricted)});
  }
  // Entries timed per tier without a peer: the tier columns alone.
  std::vector<std::string> alone;
  for (const auto& [name, time] : seconds) {
    const auto [entry, tier] = SplitTier(name);
    if (tier < 0 || std::find(paired.begin(), paired.end(), entry) != paired.end() ||
        std::find(alone.begin(), alone.end(), entry) != alone.end())
      continue;
    alone.push_back(entry);
  }
  for (const std::string& entry : alone) {
    const TierFigures f = figures(entry, true);
    if (f.seconds <= 0) continue;
    lines.push_back(
        {shortName(entry), f.picked, f.pickedTime, f.best, f.bestTime, f.overLower, "-", "-", "-", "-", "-"});
  }
  if (lines.empty()) return;
  const Line head{"entry", "picked", "time", "fastest", "time", "/lower", "peer", "limited", "ratio", "full", "ratio"};
  std::vector<size_t> w(head.size());
  auto widen = [&w](const Line& l) {
    for (size_t i = 0; i < l.size(); ++i) w[i] = std::max(w[i], l[i].size());
  };
  widen(head);
  for (const Line& l : lines) widen(l);
  // Left-aligned names, right-aligned figures.
  const bool left[] = {true, true, false, true, false, false, true, false, false, false, false};
  auto print = [&](const Line& l) {
    std::string text;
    for (size_t i = 0; i < l.size(); ++i) {
      const std::string pad(w[i] - l[i].size(), ' ');
      text += left[i] ? l[i] + pad : pad + l[i];
      text += i + 1 < l.size() ? "  " : "\n";
    }
    std::fputs(text.c_str(), stdout);
  };
  std::printf(
      "\nOur time per call beside the library doing the same job. picked: the tier the dispatcher picks\n"
      "here (T%d; \"disp\": a frame-level job run through the dispatcher); fastest: the fastest timed tier;\n"
      "/lower: the picked tier's time over the fastest tier below it; limited: the peer held to SSE2 to\n"
      "SSE4.1 (or its only run), full: the peer with every instruction set; ratio: the picked tier's time\n"
      "over the peer's (below 1: ours is faster). Entries timed per tier without a peer come last. Times\n"
      "are the medians of the repetitions (--benchmark_repetitions=N).\n",
      pickedTier);
  print(head);
  for (const Line& l : lines) print(l);
}

}  // namespace

void RegisterComparison(const std::string& ours, const std::string& theirs) {
  Comparisons().emplace_back(ours, theirs);
}

std::vector<std::string> RegisterTierRuns(const std::string& name, std::function<void()> job) {
  std::vector<std::string> names;
  for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
    names.push_back(name + "/T" + std::to_string(tier));
    benchmark::RegisterBenchmark(names.back().c_str(),
                                 [tier, job](benchmark::State& state) {
                                   // The conversions choose the tier once per process; choose first, then hold it at
                                   // this tier.
                                   InitPrimitivesOnce();
                                   const int32_t before = CurrentProcessorTier();
                                   ProcessorTier.store(tier, std::memory_order_relaxed);
                                   for (auto _ : state) job();
                                   ProcessorTier.store(before, std::memory_order_relaxed);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return names;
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
  PrintClosingTable(reporter.Medians(), picked);
  if (!Closing().order.empty()) std::printf("\n");
  for (const std::string& key : Closing().order) std::printf("%s\n", Closing().lines[key].c_str());
  return 0;
}
