#pragma once
// A brute-force model of resize with shift: every destination pixel is the
// separable filter of its mode evaluated directly, source indices clamped to
// the image. It knows nothing of border strips, interiors or work rows.
#include <algorithm>
#include <cmath>
#include <functional>

#include "primitives/resize/kernels/resize_weights.h"
#include "primitives/resize/resize_types.h"
#include "primitives/resize/resize_with_shift_context.h"

namespace resize_reference {

// Source sample of channel `c` at (row, column), both inside the image.
using SourceSample = std::function<double(int32_t row, int32_t column, int32_t c)>;

// The two-parameter cubic family (blur b, ringing c), in exact form.
inline double BcCubic(double b, double c, double x) {
  double a = std::fabs(x);
  if (a < 1) return ((12 - 9 * b - 6 * c) * a * a * a + (-18 + 12 * b + 6 * c) * a * a + (6 - 2 * b)) / 6;
  if (a < 2)
    return ((-b - 6 * c) * a * a * a + (6 * b + 30 * c) * a * a + (-12 * b - 48 * c) * a + (8 * b + 24 * c)) / 6;
  return 0;
}

// The 4-point Lagrange basis through the taps -1, 0, 1, 2 at position t.
inline double LagrangeTap(int tap, double t) {
  switch (tap) {
    case 0:
      return -t * (t - 1) * (t - 2) / 6;
    case 1:
      return (t + 1) * (t - 1) * (t - 2) / 2;
    case 2:
      return -(t + 1) * t * (t - 2) / 2;
    default:
      return (t + 1) * t * (t - 1) / 6;
  }
}

// Taps of one axis: first source index (before clamping) and weights.
struct AxisTaps {
  int32_t first = 0;
  int count = 0;
  double w[6] = {};
};

inline AxisTaps Taps(int32_t mode, int32_t sampleType, double s) {
  AxisTaps t;
  double fl = std::floor(s);
  int32_t i = static_cast<int32_t>(fl);
  double f = s - fl;
  float f32 = static_cast<float>(f);  // the driver keeps fractions as f32
  switch (mode) {
    case InterpolationLinear: {
      t.first = i;
      t.count = 2;
      double w = sampleType == SampleTypeF32 ? f32 : std::trunc(f * 16384 + 1e-7) / 16384;
      t.w[0] = 1 - w;
      t.w[1] = w;
      break;
    }
    case InterpolationLanczos3: {
      t.first = i - 2;
      t.count = 6;
      float w[6];
      MakeLanczos3Weights(&f32, 1, w);
      for (int k = 0; k < 6; ++k) t.w[k] = w[k];
      break;
    }
    default: {
      t.first = i - 1;
      t.count = 4;
      for (int k = 0; k < 4; ++k) {
        double x = (k - 1) - static_cast<double>(f32);
        switch (mode) {
          case InterpolationCubicLagrange:
            t.w[k] = LagrangeTap(k, f32);
            break;
          case InterpolationCubicBSpline:
            t.w[k] = BcCubic(1, 0, x);
            break;
          case InterpolationCatmullRom:
            t.w[k] = BcCubic(0, 0.5, x);
            break;
          default:
            t.w[k] = BcCubic(0.5, 0.3, x);
            break;
        }
      }
      break;
    }
  }
  return t;
}

// The value of channel c at destination pixel (x, y) of the mapped
// rectangle (x, y counted from its first pixel). Nearest gives the source
// sample itself.
inline double Evaluate(const ResizeWithShiftContext& ctx, int32_t sampleType, int32_t srcW, int32_t srcH,
                       const SourceSample& sample, int32_t x, int32_t y, int32_t c) {
  const double X = ctx.dstX0 + x + 0.5;
  const double Y = ctx.dstY0 + y + 0.5;
  if (ctx.mode == InterpolationNearest) {
    int32_t ix = static_cast<int32_t>(std::trunc(X * ctx.invXFactor - 1e-10 + ctx.xOrigin));
    int32_t iy = static_cast<int32_t>(std::trunc(Y * ctx.invYFactor - 1e-10 + ctx.yOrigin));
    return sample(std::clamp(iy, 0, srcH - 1), std::clamp(ix, 0, srcW - 1), c);
  }
  AxisTaps cols = Taps(ctx.mode, sampleType, X * ctx.invXFactor - 0.5 + ctx.xOrigin);
  AxisTaps rows = Taps(ctx.mode, sampleType, Y * ctx.invYFactor - 0.5 + ctx.yOrigin);
  double v = 0;
  for (int r = 0; r < rows.count; ++r) {
    int32_t row = std::clamp(rows.first + r, 0, srcH - 1);
    double h = 0;
    for (int q = 0; q < cols.count; ++q) h += cols.w[q] * sample(row, std::clamp(cols.first + q, 0, srcW - 1), c);
    v += rows.w[r] * h;
  }
  return v;
}

inline double SampleMin(int32_t sampleType) {
  return sampleType == SampleTypeS16 ? -32768 : sampleType == SampleTypeF32 ? -1e30 : 0;
}

inline double SampleMax(int32_t sampleType) {
  return sampleType == SampleTypeU8    ? 255
         : sampleType == SampleTypeU16 ? 65535
         : sampleType == SampleTypeS16 ? 32767
                                       : 1e30;
}

}  // namespace resize_reference
