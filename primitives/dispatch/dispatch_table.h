#pragma once
// Dispatch entries: every primitive entry point jumps through a table of six
// variants, one per processor tier, chosen by the process-wide ProcessorTier.
//
// Adding an entry to a family:
//  1. Declare the entry and its table in the family header:
//       PrimitiveStatus FillImage8(uint8_t value, uint8_t* dst, int32_t step, int32_t w, int32_t h);
//       extern const PrimitiveDispatchTable<FillImage8Fn> FillImage8Table;
//  2. Define the tier-0 variant (FillImage8_T0) in primitives/<family>/.
//  3. In the family's dispatch source define the table, constant-initialised
//     (usable before any static constructor runs), and the entry as a one-line jump:
//       constinit const PrimitiveDispatchTable<FillImage8Fn> FillImage8Table =
//           MakeDispatchTable("FillImage8", FillImage8_T0);
//       PrimitiveStatus FillImage8(uint8_t v, uint8_t* d, int32_t s, int32_t w, int32_t h) {
//         return FillImage8Table(v, d, s, w, h);
//       }
//     MakeDispatchTable takes the variants of tiers 0 to 5 in order; a slot
//     left out (or nullptr) holds the tier-0 variant, except slot 5, which holds
//     slot 4's build. A build serving several tiers is named in each of its slots:
//       MakeDispatchTable("FillImage8", FillImage8_T0, FillImage8_T1, FillImage8_T1,
//                         FillImage8_T3, FillImage8_T3, FillImage8_T5)
//     Tier 5 always runs tier 4's code, never code of its own: slot 5 names
//     the entry's _T5, which is either the tier-4 body built again under tier
//     5's names (the "4+5" token of primitives/tiers/tier_units.cmake) or, where
//     tier 4's slot holds a build shared with other tiers, a second name of that
//     build (ZT_TIER5_NAME in primitives/dispatch/tier_names.h); a build named
//     for a run of tiers (_T3to5) stands in slot 5 under that name.
//  4. Add a row for the entry to the tier-check harness (tests/primitives/),
//     which then compares every real slot with slot 0.
// Adding a tier variant later: write it in a body in primitives/tiers/<family>/
// that the list primitives/tiers/tier_units.cmake builds once per tier (its
// helpers in a per-tier namespace or internal linkage, never an inline
// function or template shared with another tier), declare it beside the
// tier-0 variant and name it in its slot; the harness then checks it.
#include <cstddef>
#include <type_traits>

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

// The table of an entry from its tier variants (see the header comment for the slot rules).
// A slot is left out by position or by passing nullptr; which slots are left
// out is decided from the argument types, never by testing a function pointer
// for null: with the sanitizers on, such a test is not a constant expression
// and the table would lose its constant initialisation.
template <typename Function, typename Variant>
constexpr Function DispatchVariant(Variant variant) {
  if constexpr (std::is_same_v<Variant, std::nullptr_t>)
    return nullptr;
  else
    return variant;
}

template <typename R, typename... Args, typename... Later>
constexpr PrimitiveDispatchTable<R(Args...)> MakeDispatchTable(const char* name, R (*tier0)(Args...), Later... later) {
  using Function = R (*)(Args...);
  static_assert(sizeof...(Later) < kProcessorTierCount, "one variant per tier at the most");
  static_assert(((std::is_same_v<Later, Function> || std::is_same_v<Later, std::nullptr_t>)&&...),
                "every variant has the entry's signature");
  const Function given[] = {tier0, DispatchVariant<Function>(later)...};
  const bool omitted[] = {false, std::is_same_v<Later, std::nullptr_t>...};
  constexpr int32_t count = 1 + static_cast<int32_t>(sizeof...(Later));
  PrimitiveDispatchTable<R(Args...)> table{name, {}};
  for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
    if (tier < count && !omitted[tier])
      table.slots[tier] = given[tier];
    else if (tier == kProcessorTierCount - 1)
      table.slots[tier] = table.slots[tier - 1];
    else
      table.slots[tier] = tier0;
  }
  return table;
}
