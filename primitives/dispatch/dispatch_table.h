#pragma once
// Dispatch entries: every primitive entry point jumps through a table of six
// variants, one per processor tier, chosen by the process-wide ProcessorTier.
//
// Adding an entry to a family:
//  1. Declare the entry and its table in the family header:
//       PrimitiveStatus FillImage8(uint8_t value, uint8_t* dst, int32_t step, int32_t w, int32_t h);
//       extern const PrimitiveDispatchTable<FillImage8Fn> FillImage8Table;
//  2. Define the tier-0 variant (FillImage8_T0) in primitives/<family>/.
//  3. In the family's dispatch source define the table, constant-initialised,
//     slot i holding the tier-i variant, and the entry as a one-line jump:
//       constinit const PrimitiveDispatchTable<FillImage8Fn> FillImage8Table = {
//           "FillImage8", {FillImage8_T0, FillImage8_T0, FillImage8_T0,
//                          FillImage8_T0, FillImage8_T0, FillImage8_T0}};
//       PrimitiveStatus FillImage8(uint8_t v, uint8_t* d, int32_t s, int32_t w, int32_t h) {
//         return FillImage8Table(v, d, s, w, h);
//       }
//     A slot whose tier variant is not built yet holds the tier-0 variant;
//     slot 5 holds the tier-4 build.
//  4. Add a row for the entry to the tier-check harness (tests/primitives/),
//     which then compares every real slot with slot 0.
// Adding a tier variant later: write it in primitives/tiers/<family>/<subject>_tN.cpp
// (its helpers in a per-tier namespace or internal linkage) and put it in its slot.
#include <cstddef>

#include "primitives/dispatch/processor_tier.h"

template <typename Signature>
struct PrimitiveDispatchTable;

template <typename R, typename... Args>
struct PrimitiveDispatchTable<R(Args...)> {
  using Function = R (*)(Args...);

  const char* name;
  Function slots[kProcessorTierCount];

  // One load of the tier and an indirect tail jump: no bounds check, the tier is always 0 to 5.
  R operator()(Args... args) const { return slots[CurrentProcessorTier()](args...); }

  // A slot is real when it holds a build of its own rather than the tier-0 variant.
  bool IsRealSlot(int32_t tier) const { return tier == 0 || slots[tier] != slots[0]; }
};
