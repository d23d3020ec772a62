#include "bench/resample_quality.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kAmplitude = 0.5;
constexpr int kSeconds = 1;

std::vector<float> Tone(double f, int rate) {
  std::vector<float> v(size_t(rate) * kSeconds);
  for (size_t k = 0; k < v.size(); ++k)
    v[k] = float(kAmplitude * std::sin(2 * std::numbers::pi * f * double(k) / rate));
  return v;
}

struct Fit {
  double amplitude;    // of the tone at the known frequency, whatever its phase (the converter's delay)
  double residualRms;  // of everything else
};

// Least-squares fit of a sine and a cosine at f over the middle 80 % of the
// output, away from the converters' start-up and end.
Fit FitTone(const std::vector<float>& y, double f, int rate) {
  const size_t from = y.size() / 10, to = y.size() - y.size() / 10;
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
  for (size_t k = from; k < to; ++k) {
    const double w = 2 * std::numbers::pi * f * double(k) / rate;
    const double s = std::sin(w), c = std::cos(w);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    ys += y[k] * s;
    yc += y[k] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double r = 0;
  for (size_t k = from; k < to; ++k) {
    const double w = 2 * std::numbers::pi * f * double(k) / rate;
    const double e = y[k] - (a * std::sin(w) + b * std::cos(w));
    r += e * e;
  }
  return {std::hypot(a, b), std::sqrt(r / double(to - from))};
}

double Rms(const std::vector<float>& y) {
  const size_t from = y.size() / 10, to = y.size() - y.size() / 10;
  double r = 0;
  for (size_t k = from; k < to; ++k) r += double(y[k]) * y[k];
  return std::sqrt(r / double(to - from));
}

double Db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

}  // namespace

ResampleQuality MeasureResampleQuality(const MonoConverter& convert, int inRate, int outRate) {
  const double lowNyquist = 0.5 * std::min(inRate, outRate);
  double minGain = 1e9, maxGain = 0, worstStop = -1e9;
  for (int i = 1; i <= 16; ++i) {
    const double f = lowNyquist * 0.8 * i / 16;
    const Fit fit = FitTone(convert(Tone(f, inRate)), f, outRate);
    minGain = std::min(minGain, fit.amplitude);
    maxGain = std::max(maxGain, fit.amplitude);
    // Images of a raised rate land beside the tone in the output.
    if (outRate > inRate) worstStop = std::max(worstStop, Db(fit.residualRms * std::sqrt(2.0) / fit.amplitude));
  }
  double edge;
  if (outRate < inRate) {
    // Tones the lowered rate cannot hold must not fold back into the output.
    auto level = [&](double f) { return Db(Rms(convert(Tone(f, inRate))) * std::sqrt(2.0) / kAmplitude); };
    const double from = 0.5 * outRate * 1.05, to = 0.5 * inRate * 0.99;
    for (int i = 0; i <= 8; ++i) worstStop = std::max(worstStop, level(from + (to - from) * i / 8));
    edge = level(0.5 * outRate * 1.02);
  } else {
    const double f = 0.5 * inRate * 0.98;
    const Fit fit = FitTone(convert(Tone(f, inRate)), f, outRate);
    edge = Db(fit.residualRms * std::sqrt(2.0) / fit.amplitude);
  }
  return {Db(maxGain / minGain), worstStop, edge};
}
