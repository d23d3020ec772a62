#pragma once
// The area-average row summers of tiers 1 to 5, named, for tests that hold
// each against tier 0's.
#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/resize_with_shift_tiers_t2.h"

struct AreaSummerTier {
  const AreaAverageSummers* summers;
  const char* name;
};

inline const AreaSummerTier kAreaSummerTiers[] = {{&AreaAverageSummers_T1, "tier 1"},
                                                  {&AreaAverageSummers_T2, "tier 2"},
                                                  {&AreaAverageSummers_T3, "tier 3"},
                                                  {&AreaAverageSummers_T4, "tier 4"},
                                                  {&AreaAverageSummers_T5, "tier 5"}};
