// The resampler, tier 3.
#define ZT_AUDIO_TIER 3
#include "primitives/audio/resampler/resampler_body.inl"
