#pragma once
// What the benchmark binary prints after the run, besides each benchmark's
// own line.
//
// Comparisons: a benchmark of ours, named "Ours/<entry>/T<tier>", beside a
// library's benchmark doing the same job. The closing table has one line per
// entry and library: the tier the dispatcher picks on this machine, the
// fastest tier, the library's time, and our picked tier's time over the
// library's (below 1 means ours is faster).
//
// Closing lines: figures that are no time (a resampler's measured quality),
// printed on lines of their own after the table, once per key.
#include <string>

void RegisterComparison(const std::string& ours, const std::string& theirs);
void AddClosingLine(const std::string& key, const std::string& line);
