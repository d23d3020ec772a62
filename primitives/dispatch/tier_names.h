#pragma once
// The names of the per-tier builds, one scheme for every family. A build of
// tier N carries the suffix _TN (ComputeAdler32_T3); a build that serves a
// run of tiers carries the run (ReorderChannels32InPlace_T3to5). A tier
// source names its own build through its family's tier macro, which the
// generated unit defines:
//   #define ZT_PIXEL_T(name) ZT_TIER_NAME(name, ZT_PIXEL_TIER)
// The tier is expanded before it is pasted, so it may be a macro.

#define ZT_TIER_NAME_PASTE(name, tier) name##_T##tier
#define ZT_TIER_NAME(name, tier) ZT_TIER_NAME_PASTE(name, tier)

// The build that serves tiers first to last: name_T<first>to<last>.
#define ZT_TIER_RUN_PASTE(name, first, last) name##_T##first##to##last
#define ZT_TIER_RUN_NAME(name, first, last) ZT_TIER_RUN_PASTE(name, first, last)

// The suffix without its underscore, for the names that carry it so
// (ResizeKernelTableT1, the memory variants' T1).
#define ZT_TIER_BARE_PASTE(name, tier) name##T##tier
#define ZT_TIER_BARE_NAME(name, tier) ZT_TIER_BARE_PASTE(name, tier)

// The declarations of the builds of tiers 1 to 5 (or 0 to 5) after one
// declarator:  ZT_TIER_DECLS_1_TO_5(CopyFn, CopySamples32);
#define ZT_TIER_DECLS_1_TO_5(declarator, name) declarator name##_T1, name##_T2, name##_T3, name##_T4, name##_T5
#define ZT_TIER_DECLS_0_TO_5(declarator, name) \
  declarator name##_T0, name##_T1, name##_T2, name##_T3, name##_T4, name##_T5

// The six builds of an entry in slot order, as MakeDispatchTable takes them.
#define ZT_TIER_SLOTS(name) name##_T0, name##_T1, name##_T2, name##_T3, name##_T4, name##_T5

// Tier 5 runs the build in tier 4's slot. Where tier 5's name has no build of
// its own, it is a second name of that build (the same function, the same
// address), declared beside the build:
//   ZT_TIER5_NAME(CopyImage8, CopyImage8_T3);
#define ZT_TIER5_NAME(name, build) inline constexpr auto& ZT_TIER_NAME(name, 5) = build
