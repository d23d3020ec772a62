#pragma once
// Naming of the per-tier kernel builds. A kernel family has one build per
// vector tier, named by the family and a tier suffix (_T1 .. _T5).
#include "primitives/dispatch/tier_names.h"

#define ZT_AUDIO_TIERS_1_5(Fn, name) ZT_TIER_DECLS_1_TO_5(Fn, name)

// Inside a tier source, ZT_T(name) is the build of the tier being compiled
// (ZT_AUDIO_TIER 1 .. 5).
#define ZT_T(name) ZT_TIER_NAME(name, ZT_AUDIO_TIER)
