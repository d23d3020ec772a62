#pragma once
// Fits a sine to a run of samples: the frequency from the zero crossings
// (interpolated between samples), then amplitude, phase and offset by
// least squares at that frequency, and the residual (what the sine does not
// explain) in dB below the fitted amplitude.
#include <cmath>
#include <cstddef>
#include <vector>

struct SineFit {
  double frequency = 0.0;  // Hz
  double amplitude = 0.0;
  double phase = 0.0;       // radians, of sin at sample 0
  double residualDb = 0.0;  // RMS of the residual over the sine's RMS, in dB (negative)
};

inline SineFit FitSine(const std::vector<double>& x, double rate) {
  SineFit fit;
  const size_t n = x.size();
  if (n < 4) return fit;
  double mean = 0.0;
  for (double v : x) mean += v;
  mean /= double(n);
  // Rising zero crossings: the first and last give a whole number of periods.
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t i = 1; i < n; ++i) {
    const double a = x[i - 1] - mean, b = x[i] - mean;
    if (a < 0.0 && b >= 0.0) {
      const double t = double(i - 1) + a / (a - b);
      if (first < 0.0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return fit;
  fit.frequency = double(crossings - 1) * rate / (last - first);
  // Least squares of x = s sin(wt) + c cos(wt) + d.
  const double w = 2.0 * M_PI * fit.frequency / rate;
  double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, xs = 0, xc = 0, x1 = 0;
  for (size_t i = 0; i < n; ++i) {
    const double s = std::sin(w * double(i)), c = std::cos(w * double(i));
    ss += s * s;
    sc += s * c;
    cc += c * c;
    s1 += s;
    c1 += c;
    xs += x[i] * s;
    xc += x[i] * c;
    x1 += x[i];
  }
  const double m[3][4] = {{ss, sc, s1, xs}, {sc, cc, c1, xc}, {s1, c1, double(n), x1}};
  double a[3][4];
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) a[r][k] = m[r][k];
  for (int p = 0; p < 3; ++p)
    for (int r = p + 1; r < 3; ++r) {
      const double f = a[r][p] / a[p][p];
      for (int k = p; k < 4; ++k) a[r][k] -= f * a[p][k];
    }
  double sol[3];
  for (int r = 2; r >= 0; --r) {
    double v = a[r][3];
    for (int k = r + 1; k < 3; ++k) v -= a[r][k] * sol[k];
    sol[r] = v / a[r][r];
  }
  fit.amplitude = std::hypot(sol[0], sol[1]);
  fit.phase = std::atan2(sol[1], sol[0]);
  double err = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double e = x[i] - (sol[0] * std::sin(w * double(i)) + sol[1] * std::cos(w * double(i)) + sol[2]);
    err += e * e;
  }
  const double rmsErr = std::sqrt(err / double(n));
  const double rmsSine = fit.amplitude / std::sqrt(2.0);
  fit.residualDb = rmsSine > 0 ? 20.0 * std::log10(rmsErr / rmsSine + 1e-300) : 0.0;
  return fit;
}

inline double ToDb(double ratio) { return 20.0 * std::log10(ratio); }
