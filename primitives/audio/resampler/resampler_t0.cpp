// The resampler, tier 0.
#define ZT_AUDIO_TIER 0
#include "primitives/audio/resampler/resampler_body.inl"
