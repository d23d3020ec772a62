// The resampler, tier 2.
#define ZT_AUDIO_TIER 2
#include "primitives/audio/resampler/resampler_body.inl"
