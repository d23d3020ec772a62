#pragma once
// What the benchmark binary prints after the run, besides each benchmark's
// own line.
//
// Names, so that the closing table can pair every entry with its peer:
// - Our benchmarks are "<family>/<entry>/T<tier>", one per timed tier, the
//   same <entry> text for every tier of one entry wherever it is registered
//   ("Ours/ResizeInterior_linear_Ch4/T0" and ".../T5" are one entry). A
//   benchmark without a tier suffix runs through the dispatcher (a frame-level
//   job); RegisterTierRuns times one at every tier instead.
// - libyuv peers come in pairs from RegisterLibyuvRuns:
//   "libyuv/<job>/sse2-sse4.1" (limited to our tiers' sets) and
//   "libyuv/<job>/unrestricted"; other peers ("zlib/crc32", "memcpy/rows32",
//   "libswscale/...") have one run.
//
// The closing table has one line per entry and peer: the tier the dispatcher
// picks on this machine, the fastest tier, the picked tier's time over the
// fastest of the tiers below it, and the picked tier's time over the peer's
// (restricted and unrestricted; below 1 means ours is faster).
//
// Closing lines: figures that are no time (a resampler's measured quality),
// printed on lines of their own after the table, once per key.
#include <functional>
#include <string>
#include <vector>

// `theirs` is one run of the peer; a restricted and an unrestricted run of one
// job are told apart by the suffixes above and shown on one line.
void RegisterComparison(const std::string& ours, const std::string& theirs);
void AddClosingLine(const std::string& key, const std::string& line);

// Registers "<name>/T<tier>" for every tier, each running `job` with the
// process-wide tier set to that tier (a frame-level job that dispatches on
// it), and returns the names.
std::vector<std::string> RegisterTierRuns(const std::string& name, std::function<void()> job);
