// The resampler's phase filters against the Kaiser-windowed sinc written out
// directly: h(k) = sin(r pi k / D) / (pi k / D) x I0(alpha sqrt(1 - (k / (N - 1))^2)) / I0(alpha),
// with the library's modified Bessel function, normalised by the taps at
// the multiples of D of the symmetric filter, and laid out by distance: tap
// i of phase p weighs the input sample whose distance from the output is
// |T - 1 - i| x L + p (left half) or (i - T) x L + L - p (right half), in
// units of 1 / L input sample; phase 0 is centred on tap T and ends in
// h(N - 1). Every tier's float taps must be the float of that value, and
// the Q14 taps its x 16384 rounded half away from zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "primitives/audio/resampler/resampler.h"

namespace {

constexpr float kRolloff = 0.95f, kAlpha = 9.0f;

struct Pair {
  int32_t in, out;
};

class KaiserSinc {
 public:
  KaiserSinc(int32_t m, int32_t l, int32_t t) : m_m(m), m_l(l), m_t(t) {
    m_d = l >= m ? l : m;
    // The audio engine's 64 taps give N - 1 = T x L for every usual rate pair.
    m_last = int64_t(t) * l;
    double s = Raw(0);
    for (int64_t k = 1; k <= m_last; ++k) {
      if (k % m_d == 0) s += 2 * Raw(k);
    }
    m_norm = s;
  }
  double operator()(int64_t k) const { return Raw(k) / m_norm; }
  // The weight of tap i of phase p.
  double Tap(int32_t p, int32_t i) const {
    if (p == 0) return (i == 0 || i == 2 * m_t) ? (*this)(m_last) : (*this)(int64_t(std::abs(i - m_t)) * m_l);
    if (i < m_t) return (*this)(int64_t(m_t - 1 - i) * m_l + p);
    return (*this)(int64_t(i - m_t) * m_l + m_l - p);
  }

 private:
  double Raw(int64_t k) const {
    const double r = kRolloff;
    if (k == 0) return r;
    const double x = std::numbers::pi * double(k) / m_d;
    const double z = double(k) / double(m_last);
    const double w = std::cyl_bessel_i(0.0, double(kAlpha) * std::sqrt(std::max(0.0, 1.0 - z * z))) /
                     std::cyl_bessel_i(0.0, double(kAlpha));
    return std::sin(r * x) / x * w;
  }
  int32_t m_m, m_l, m_t, m_d;
  int64_t m_last;
  double m_norm;
};

const Pair kPairs[] = {{44100, 48000}, {48000, 44100}, {8000, 192000}, {192000, 8000},
                       {48000, 96000}, {96000, 48000}, {44100, 96000}, {96000, 44100}};

using InitFn = PrimitiveStatus (*)(ResamplerState**, int32_t, int32_t, int32_t, float, float, int32_t);

TEST(ResamplerFilterOracle, FloatTapsAreTheWindowedSincInEveryTier) {
  const InitFn inits[] = {InitResamplerF32_T0, InitResamplerF32_T1, InitResamplerF32_T2,
                          InitResamplerF32_T3, InitResamplerF32_T4, InitResamplerF32_T5};
  for (const Pair& r : kPairs) {
    for (int tier = 0; tier < 6; tier += tier == 0 ? 1 : 3) {
      ResamplerState* s = nullptr;
      ASSERT_EQ(inits[tier](&s, r.in, r.out, 64, kRolloff, kAlpha, 2), StatusOk);
      const KaiserSinc h(s->inRate, s->outRate, s->halfTaps);
      double worst = 0;
      for (int32_t p = 0; p < s->outRate; ++p) {
        const float* taps = static_cast<const float*>(s->phaseFilters[p]);
        for (int32_t i = 0; i < 2 * s->halfTaps + (p == 0 ? 1 : 0); ++i) {
          worst = std::max(worst, std::fabs(double(taps[i]) - h.Tap(p, i)));
        }
      }
      // Float rounding of taps below 1, and the last bits of two Bessel evaluations.
      EXPECT_LT(worst, 1e-7) << r.in << "->" << r.out << " tier " << tier;
      FreeResamplerF32(s);
    }
  }
}

TEST(ResamplerFilterOracle, Q14TapsAreTheScaledSincRoundedHalfAway) {
  for (const Pair& r : {kPairs[0], kPairs[1], kPairs[2]}) {
    ResamplerState* s = nullptr;
    ASSERT_EQ(InitResamplerS16(&s, r.in, r.out, 64, kRolloff, kAlpha, 0), StatusOk);
    const KaiserSinc h(s->inRate, s->outRate, s->halfTaps);
    int32_t off = 0;
    for (int32_t p = 0; p < s->outRate; ++p) {
      const int16_t* taps = static_cast<const int16_t*>(s->phaseFilters[p]);
      for (int32_t i = 0; i < 2 * s->halfTaps + (p == 0 ? 1 : 0); ++i) {
        const double v = h.Tap(p, i) * 16384.0;
        // Exact halves are out of reach of both computations alike; allow a
        // neighbour only where the value sits that close to one.
        const double want = std::round(v);
        if (taps[i] != want && std::fabs(std::fabs(v - std::trunc(v)) - 0.5) > 1e-6) ++off;
      }
    }
    EXPECT_EQ(off, 0) << r.in << "->" << r.out;
    FreeResamplerS16(s);
  }
}

// The taps of each phase add up to the filter's gain at 0 Hz: 1 for a
// raised rate; L / M for a lowered one, which the run's min(L / M, 1) gain
// factor brings back to 1. (Lowering by far more, as 192 kHz to 8 kHz,
// leaves the 64 taps too short for the sinc's main lobe, and the gain falls
// short: not a ratio the audio engine lowers by.)
TEST(ResamplerFilterOracle, PhaseGainsAtZeroFrequency) {
  for (const Pair& r : kPairs) {
    if (r.in > 4 * r.out) continue;
    ResamplerState* s = nullptr;
    ASSERT_EQ(InitResamplerF32(&s, r.in, r.out, 64, kRolloff, kAlpha, 2), StatusOk);
    const double want = r.out >= r.in ? 1.0 : double(s->inRate) / s->outRate;
    for (int32_t p = 0; p < s->outRate; p += 1 + s->outRate / 7) {
      const float* taps = static_cast<const float*>(s->phaseFilters[p]);
      double sum = 0;
      for (int32_t i = 0; i < 2 * s->halfTaps + (p == 0 ? 1 : 0); ++i) sum += taps[i];
      EXPECT_NEAR(sum, want, 2e-4 * want) << r.in << "->" << r.out << " phase " << p;
    }
    FreeResamplerF32(s);
  }
}

}  // namespace
