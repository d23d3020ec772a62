#pragma once
// Tier-check cases of the resize rows: the standard cases and sources wide
// enough for every vector path of the row and column passes.
#include <utility>
#include <vector>

#include "primitives/tier_check/tier_check.h"

namespace tier_check {

inline std::vector<TierCase> WideResizeCases() {
  std::vector<TierCase> cases = StandardCases();
  const std::pair<int32_t, int32_t> sizes[] = {{64, 9}, {127, 13}, {300, 7}};
  uint32_t seed = 9001;
  for (auto [w, h] : sizes)
    for (bool negative : {false, true})
      for (int32_t misalign : {0, 5}) cases.push_back({w, h, negative, misalign, seed++});
  return cases;
}

}  // namespace tier_check
