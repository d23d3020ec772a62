#pragma once
// What the tier-0 interior kernels do alike with their f32 work rows: the
// layout of a work row, the ring of four rows of the cubic kernels and the
// vertical sum over the six rows of the Lanczos-3 kernels. Internal linkage:
// code built for another processor tier never links against these copies.
#include <cstdint>
#include <utility>

#include "primitives/resize/kernels/resize_sample_conversion.h"

namespace {

// A work row keeps `outChannels` values a pixel; a pixel's samples start
// `pixelStep` elements apart in the source. Planes keep one value a pixel;
// packed pixels keep three of `pixelStride` or all four.
struct WorkRowLayout {
  int32_t pixelStep = 1;
  int32_t outChannels = 1;
};

inline WorkRowLayout MakeWorkRowLayout(bool plane, int32_t pixelStride, int32_t channels) {
  WorkRowLayout l;
  if (!plane) {
    l.pixelStep = channels == 3 ? pixelStride : 4;
    l.outChannels = channels == 3 ? 3 : 4;
  }
  return l;
}

// The ring of four work rows of the cubic kernels: rows c - S .. c + 2S
// filtered across, for the centre source row offset c and the row step S.
// Moving on filters only the rows that enter the ring: one for a step of
// one row, up to all four for a jump of four rows or more.
template <typename Filter>
class CubicRing {
 public:
  // Fills rows first - S .. first + S; the fourth waits for the first move.
  CubicRing(float* b0, float* b1, float* b2, float* b3, int32_t first, int32_t step, const Filter& filter)
      : r_{b0, b1, b2, b3}, S_(step), last_(step > 0 ? first - 1 : first + 1), filter_(filter) {
    filter_(first - S_, b1);
    filter_(first, b2);
    filter_(first + S_, b3);
  }

  void MoveTo(int32_t row) {
    if (S_ > 0 ? row <= last_ : row >= last_) return;
    float* t = r_[0];
    r_[0] = r_[1];
    r_[1] = r_[2];
    r_[2] = r_[3];
    r_[3] = t;
    filter_(row + 2 * S_, r_[3]);
    if (Reached(row, last_ + 2 * S_)) {
      t = r_[0];
      r_[0] = r_[1];
      r_[1] = r_[2];
      r_[2] = t;
      filter_(row + S_, r_[2]);
      if (Reached(row, last_ + 3 * S_)) {
        std::swap(r_[0], r_[1]);
        filter_(row, r_[1]);
        if (Reached(row, last_ + 4 * S_)) filter_(row - S_, r_[0]);
      }
    }
    last_ = row;
  }

  float* const* Rows() const { return r_; }

 private:
  bool Reached(int32_t row, int32_t bound) const { return S_ > 0 ? row >= bound : row <= bound; }

  float* r_[4];
  int32_t S_;
  int32_t last_;
  const Filter& filter_;
};

// The vertical Lanczos-3 sum of element i over the six window rows, in tap
// order, converted to the sample type.
template <typename T>
T Lanczos3Vertical(float* const* window, int32_t i, const float* w) {
  double sum = 0.0;
  for (int t = 0; t < 6; ++t) sum += static_cast<double>(window[t][i]) * w[t];
  return SampleConvert<T>::FromDouble(sum);
}

}  // namespace
