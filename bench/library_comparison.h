#pragma once
// Pairs of benchmarks whose times the benchmark binary prints side by side
// after the run: ours over theirs, so below 1 means ours is faster.
#include <string>

void RegisterComparison(const std::string& ours, const std::string& theirs);
