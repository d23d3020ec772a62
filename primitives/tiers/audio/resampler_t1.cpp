// The resampler, tier 1.
#define ZT_AUDIO_TIER 1
#include "primitives/audio/resampler/resampler_body.inl"
