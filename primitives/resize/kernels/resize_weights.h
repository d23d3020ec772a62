#pragma once
// Filter weight generators of the separable resize modes: four weights per
// coordinate for the cubic family (taps -1 .. +2), six for Lanczos-3
// (taps -2 .. +3, normalised to sum 1).
#include <cstdint>

// sinc(x) * sinc(x / 3) at x = k / 100 for k = 0 .. 300, then 0.0; every
// processor tier reads this one table.
extern const float Lanczos3Table[302];

void MakeLagrangeCubicWeights(const float* fractions, int32_t count, float* weights);
void MakeBSplineCubicWeights(const float* fractions, int32_t count, float* weights);
void MakeCatmullRomWeights(const float* fractions, int32_t count, float* weights);
void MakeCubicB05C03Weights(const float* fractions, int32_t count, float* weights);
void MakeLanczos3Weights(const float* fractions, int32_t count, float* weights);
