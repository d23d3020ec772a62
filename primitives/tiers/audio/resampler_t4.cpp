// The resampler, tier 4, and tier 5: the tier-4 code built a second time
// under its own names.
#define ZT_AUDIO_TIER 4
#include "primitives/audio/resampler/resampler_body.inl"
#undef ZT_AUDIO_TIER
#define ZT_AUDIO_TIER 5
#include "primitives/audio/resampler/resampler_body.inl"
