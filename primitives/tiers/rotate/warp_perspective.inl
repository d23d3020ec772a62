// Perspective coordinate rows of one vector tier (ZT_ROTATE_TIER); every tier
// runs the same code. Pairs of pixels advance side by side in two-lane
// doubles, carried by additions of the doubled steps.
#include <emmintrin.h>

#include "primitives/tiers/rotate/rotate_tiers.h"
#include "primitives/tiers/rotate/warp_perspective_tiers.h"

void ZT_ROTATE_T(WarpPerspectiveCoords)(float* coords, int32_t count, double den0, double denStep, double numX0,
                                        double numXStep, double numY0, double numYStep) {
  if (count < 1) return;
  // Lane 0 the even pixel of a pair, lane 1 the odd one.
  __m128d den = _mm_set_pd(den0 + denStep, den0);
  __m128d numX = _mm_set_pd(numX0 + numXStep, numX0);
  __m128d numY = _mm_set_pd(numY0 + numYStep, numY0);
  const __m128d denStep2 = _mm_set1_pd(denStep + denStep);
  const __m128d numXStep2 = _mm_set1_pd(numXStep + numXStep);
  const __m128d numYStep2 = _mm_set1_pd(numYStep + numYStep);
  int32_t k = 0;
  for (; k + 1 < count; k += 2) {
    const __m128d swapped = _mm_shuffle_pd(den, den, 1);
    // 1 / (De Do), then (r Do, r De): each pixel's reciprocal from one division.
    const __m128d r = _mm_div_pd(_mm_set1_pd(1.0), _mm_mul_pd(den, swapped));
    const __m128d q = _mm_mul_pd(r, swapped);
    const __m128 x = _mm_cvtpd_ps(_mm_mul_pd(q, numX));
    const __m128 y = _mm_cvtpd_ps(_mm_mul_pd(q, numY));
    _mm_storel_pi(reinterpret_cast<__m64*>(coords + k), x);
    _mm_storel_pi(reinterpret_cast<__m64*>(coords + count + k), y);
    den = _mm_add_pd(den, denStep2);
    numX = _mm_add_pd(numX, numXStep2);
    numY = _mm_add_pd(numY, numYStep2);
  }
  if (k < count) {
    const double q = 1.0 / _mm_cvtsd_f64(den);
    coords[k] = static_cast<float>(q * _mm_cvtsd_f64(numX));
    coords[count + k] = static_cast<float>(q * _mm_cvtsd_f64(numY));
  }
}
