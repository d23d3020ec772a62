#pragma once
// Naming of the per-tier kernel builds. A kernel family has one build per
// vector tier, named by the family and a tier suffix (_T1 .. _T5).
#define ZT_AUDIO_TIERS_1_5(Fn, name) \
  Fn name##_T1, name##_T2, name##_T3, name##_T4, name##_T5

// Inside a tier source, ZT_T(name) is the build of the tier being compiled
// (ZT_AUDIO_TIER 1 .. 5).
#define ZT_T_PASTE2(name, tier) name##_T##tier
#define ZT_T_PASTE(name, tier) ZT_T_PASTE2(name, tier)
#define ZT_T(name) ZT_T_PASTE(name, ZT_AUDIO_TIER)
