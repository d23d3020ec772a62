// Weight generators of one tier (ZT_RWS_TIER), bit-identical in tiers 1 to 5:
// tap distances stepped in single precision, the cubic polynomials evaluated
// in double and rounded once; Lanczos-3 interpolated in the shared table in
// single precision, six taps as one four-lane and one two-lane evaluation.
#include <emmintrin.h>

#include <cmath>

#include "primitives/resize/kernels/resize_weights.h"
#include "primitives/tiers/resize/resize_with_shift_tiers.h"

namespace {

struct Lagrange {
  static double Near(double d) {
    const double d2 = d * d;
    return (d * d2 - d) * 0.5 + (1.0 - d2);
  }
  static double Far(double d) {
    const double d2 = d * d;
    return (-0.16666666666666666 * d2 - 1.8333333333333333) * d + (d2 + 1.0);
  }
};

struct CatmullRom {
  static double Near(double d) { return (1.5 * d - 2.5) * (d * d) + 1.0; }
  static double Far(double d) { return (-0.5 * d + 2.5) * (d * d) + (2.0 - 4.0 * d); }
};

struct B05C03 {
  static double Near(double d) { return (0.95 * d - 1.7) * (d * d) + 0.8333333333333334; }
  static double Far(double d) { return (-0.38333333333333336 * d + 2.0) * (d * d) + (1.8666666666666667 - 3.4 * d); }
};

struct BSpline {
  static double Near(double d) {
    const double d2 = d * d;
    return (0.5 * (d * d2) + 0.6666666666666666) - d2;
  }
  static double Far(double d) {
    const double d2 = d * d;
    return (((-0.16666666666666666 * (d * d2) + 1.3333333333333333) + d2) - d) - d;
  }
};

template <typename Kernel>
void CubicWeights(const float* fractions, int32_t count, float* weights) {
  for (int32_t i = 0; i < count; ++i) {
    float x = -1.0f - fractions[i];
    for (int k = 0; k < 4; ++k) {
      const double d = std::fabs(static_cast<double>(x));
      double w;
      if (d >= 2.0)
        w = 0.0;
      else if (d < 1.0)
        w = Kernel::Near(d);
      else if (d < 2.0)
        w = Kernel::Far(d);
      else
        w = 1.0;  // not a number
      weights[4 * i + k] = static_cast<float>(w);
      x = x + 1.0f;
    }
  }
}

// r = table[j] + u * (table[j + 1] - table[j]) for four distances at once.
__m128 Lanczos3Taps(__m128 x) {
  const __m128 magnitude = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  const __m128 t = _mm_mul_ps(_mm_min_ps(magnitude, _mm_set1_ps(3.0f)), _mm_set1_ps(100.0f));
  const __m128i j = _mm_cvttps_epi32(t);
  const __m128 u = _mm_sub_ps(t, _mm_cvtepi32_ps(j));
  alignas(16) int32_t index[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(index), j);
  const __m128 t0 =
      _mm_setr_ps(Lanczos3Table[index[0]], Lanczos3Table[index[1]], Lanczos3Table[index[2]], Lanczos3Table[index[3]]);
  const __m128 t1 = _mm_setr_ps(Lanczos3Table[index[0] + 1], Lanczos3Table[index[1] + 1], Lanczos3Table[index[2] + 1],
                                Lanczos3Table[index[3] + 1]);
  return _mm_add_ps(t0, _mm_mul_ps(u, _mm_sub_ps(t1, t0)));
}

}  // namespace

void ZT_RWS_T(MakeLagrangeCubicWeights)(const float* fractions, int32_t count, float* weights) {
  CubicWeights<Lagrange>(fractions, count, weights);
}

void ZT_RWS_T(MakeBSplineCubicWeights)(const float* fractions, int32_t count, float* weights) {
  CubicWeights<BSpline>(fractions, count, weights);
}

void ZT_RWS_T(MakeCatmullRomWeights)(const float* fractions, int32_t count, float* weights) {
  CubicWeights<CatmullRom>(fractions, count, weights);
}

void ZT_RWS_T(MakeCubicB05C03Weights)(const float* fractions, int32_t count, float* weights) {
  CubicWeights<B05C03>(fractions, count, weights);
}

void ZT_RWS_T(MakeLanczos3Weights)(const float* fractions, int32_t count, float* weights) {
  for (int32_t i = 0; i < count; ++i) {
    const float base = -fractions[i] - 2.0f;
    const __m128 b = _mm_set1_ps(base);
    // Lanes 2 and 3 of the second evaluation repeat tap 5; they are not stored.
    const __m128 low = Lanczos3Taps(_mm_add_ps(b, _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f)));
    const __m128 high = Lanczos3Taps(_mm_add_ps(b, _mm_setr_ps(4.0f, 5.0f, 5.0f, 5.0f)));
    alignas(16) float r[8];
    _mm_store_ps(r, low);
    _mm_store_ps(r + 4, high);
    float s = 0.0f;
    s = s + r[0];
    s = s + r[1];
    s = s + r[3];
    s = s + r[2];
    s = s + r[4];
    s = s + r[5];
    for (int k = 0; k < 6; ++k) weights[6 * i + k] = r[k] / s;
  }
}
