#pragma once
// A brute-force model of the output grid a line re-times its inputs onto,
// and inputs to feed it.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace grid_model {

struct Input {
  int64_t start, end;
};

inline std::vector<Input> Inputs(double rate, int32_t count, int64_t base, int64_t jitter, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int64_t> j(-jitter, jitter);
  std::vector<Input> v;
  const double d = 1e7 / rate;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t s = base + std::llround(i * d) + (jitter ? j(gen) : 0);
    v.push_back({s, s + std::llround(d)});
  }
  return v;
}

// The grid: slot k is [round(kS), round((k+1)S)) after the base; inputs made
// contiguous from 0; input j belongs to slot trunc(s_j / S + 0.333).
inline std::vector<int32_t> ModelSlots(const std::vector<Input>& in, double outRate) {
  const double S = 1e7 / outRate;
  const int64_t base = in[0].start;
  std::vector<int64_t> s(in.size()), e(in.size());
  for (size_t j = 0; j < in.size(); ++j) {
    e[j] = in[j].end - base;
    s[j] = j == 0 ? 0 : e[j - 1];
  }
  auto belongs = [&](size_t j) { return static_cast<int64_t>(std::trunc(s[j] / S + 0.333)); };
  std::vector<int32_t> shown{0};
  for (int64_t k = 1;; ++k) {
    size_t c = static_cast<size_t>(shown.back()) + 1;
    if (c + 2 >= in.size()) break;
    if (belongs(c) > k) {
      shown.push_back(shown.back());
      continue;
    }
    const int64_t slotStart = std::llround(k * S);
    while (c + 2 < in.size() && belongs(c) < k && e[c] <= slotStart + 10000) ++c;
    if (c + 2 >= in.size()) break;
    shown.push_back(static_cast<int32_t>(c));
  }
  return shown;
}

}  // namespace grid_model
