// The process tier set for a scope, after the first conversion's choice
// (which happens once) so that the choice cannot overwrite it.
#pragma once

#include <cstdint>

#include "primitives/dispatch/processor_tier.h"

class TierHold {
 public:
  explicit TierHold(int32_t tier) {
    InitPrimitivesOnce();
    m_saved = ProcessorTier.load();
    ProcessorTier.store(tier);
  }
  ~TierHold() { ProcessorTier.store(m_saved); }
  TierHold(const TierHold&) = delete;
  TierHold& operator=(const TierHold&) = delete;

 private:
  int32_t m_saved = 0;
};
