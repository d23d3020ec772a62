// Weight generators of resize with shift, tier 4, and tier 5's names for them.
#define ZT_RWS_TIER 4
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/resize_with_shift_weights.inl"

#define ZT_RWS_DECLARE_WEIGHTS(name) void name(const float* fractions, int32_t count, float* weights)
#define ZT_RWS_T5_WEIGHTS(name) ZT_RWS_T5_FORWARD(ZT_RWS_DECLARE_WEIGHTS, name, fractions, count, weights)

ZT_RWS_T5_WEIGHTS(MakeLagrangeCubicWeights)
ZT_RWS_T5_WEIGHTS(MakeBSplineCubicWeights)
ZT_RWS_T5_WEIGHTS(MakeCatmullRomWeights)
ZT_RWS_T5_WEIGHTS(MakeCubicB05C03Weights)
ZT_RWS_T5_WEIGHTS(MakeLanczos3Weights)
