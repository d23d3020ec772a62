#pragma once
// Clamp-to-edge tap lists of the cubic and Lanczos-3 border strips, shared by
// their tier-0 kernels (internal linkage, one copy per file).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "primitives/resize/kernels/resize_sample_conversion.h"

namespace {

struct BorderTap {
  ptrdiff_t offset;  // elements from the source origin (rows) or row start (columns)
  double weight;
};

// How a strip sums the weights of taps that clamp onto one edge sample.
enum class TapMerge {
  Separate,     // every tap keeps its own weight and reads the sample again
  MergeDouble,  // one tap, weights added in double precision
  MergeSingle,  // one tap, weights added in single precision
};

// Taps of a coordinate whose tap at offset 0 is `index`: N taps at
// index - lead .. index - lead + N - 1, clamped to 0 .. size - 1.
template <int N>
int MakeBorderTaps(int32_t index, int32_t lead, int32_t size, const float* weights, ptrdiff_t unit, TapMerge merge,
                   BorderTap* taps) {
  int count = 0;
  int32_t previous = -1;
  float single = 0.0f;
  for (int t = 0; t < N; ++t) {
    int32_t i = std::clamp(index + t - lead, 0, size - 1);
    if (merge != TapMerge::Separate && count > 0 && i == previous) {
      if (merge == TapMerge::MergeSingle) {
        single += weights[t];
        taps[count - 1].weight = single;
      } else {
        taps[count - 1].weight += weights[t];
      }
      continue;
    }
    taps[count].offset = static_cast<ptrdiff_t>(i) * unit;
    taps[count].weight = weights[t];
    single = weights[t];
    previous = i;
    ++count;
  }
  return count;
}

// Taps of a row or column that lies wholly inside the source.
template <int N>
int MakeInnerTaps(ptrdiff_t base, int32_t lead, const float* weights, ptrdiff_t unit, BorderTap* taps) {
  for (int t = 0; t < N; ++t) {
    taps[t].offset = base + static_cast<ptrdiff_t>(t - lead) * unit;
    taps[t].weight = weights[t];
  }
  return N;
}

// One destination pixel: for every vertical tap the horizontal sum first,
// then the weighted sum of those. `SingleRows` rounds each horizontal sum to
// single precision, as the Lanczos-3 strips do.
template <typename T, bool SingleRows>
void BorderPixel(const T* src, const BorderTap* rows, int rowCount, const BorderTap* cols, int colCount,
                 int32_t channels, T* out) {
  for (int32_t c = 0; c < channels; ++c) {
    double v = 0.0;
    for (int r = 0; r < rowCount; ++r) {
      const T* row = src + rows[r].offset + c;
      double h = 0.0;
      for (int q = 0; q < colCount; ++q) h += cols[q].weight * static_cast<double>(row[cols[q].offset]);
      if constexpr (SingleRows) h = static_cast<float>(h);
      v += rows[r].weight * h;
    }
    out[c] = SampleConvert<T>::FromDouble(v);
  }
}

// Geometry of one border call: the strips and where each class of rows and
// columns begins. Rows and columns are classed by position (the counts), so
// the result does not depend on the sign of the source step.
template <typename T, int N, bool SingleRows>
struct BorderStrips {
  const T* src;
  T* dst;
  int32_t srcStep, dstStep, srcW, srcH, width, height;
  const int32_t* rowOffsets;
  const int32_t* columnOffsets;
  const float* rowWeights;
  const float* columnWeights;
  int32_t pixelStep;  // elements between neighbouring pixels
  int32_t computed;   // channels computed per pixel
  TapMerge columnMerge;

  static constexpr int32_t kLead = N == 4 ? 1 : 2;

  // `topBounds`, `bottomBounds`, `leftBounds`, `rightBounds`: the nested
  // counts from the outermost class inward (last one = whole strip).
  void Run(const int32_t* topBounds, const int32_t* bottomBounds, const int32_t* leftBounds, const int32_t* rightBounds,
           int classes) const {
    const int32_t top = topBounds[classes - 1];
    const int32_t bottom = bottomBounds[classes - 1];
    const int32_t left = leftBounds[classes - 1];
    const int32_t right = rightBounds[classes - 1];
    BorderTap rowTaps[N];
    BorderTap colTaps[N];

    auto topRowIndex = [&](int32_t y) {
      int k = 0;
      while (y >= topBounds[k]) ++k;
      return static_cast<int32_t>(k - 1);
    };
    auto bottomRowIndex = [&](int32_t y) {
      int32_t fromEnd = height - 1 - y;
      int k = 0;
      while (fromEnd >= bottomBounds[k]) ++k;
      return srcH - 1 - k;
    };
    auto acrossRow = [&](int32_t y, int rowCount) {
      T* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
      for (int32_t x = 0; x < width; ++x) {
        int32_t o = columnOffsets[x];
        int32_t ix = o < 0 ? -1 : std::min(o / pixelStep, srcW - 1);
        int colCount =
            MakeBorderTaps<N>(ix, kLead, srcW, columnWeights + N * x, pixelStep, TapMerge::Separate, colTaps);
        BorderPixel<T, SingleRows>(src, rowTaps, rowCount, colTaps, colCount, computed,
                                   out + static_cast<ptrdiff_t>(x) * pixelStep);
      }
    };

    for (int32_t y = 0; y < top; ++y) {
      int rowCount =
          MakeBorderTaps<N>(topRowIndex(y), kLead, srcH, rowWeights + N * y, srcStep, TapMerge::MergeDouble, rowTaps);
      acrossRow(y, rowCount);
    }
    for (int32_t y = top; y < height - bottom; ++y) {
      if (left == 0 && right == 0) break;
      int rowCount = MakeInnerTaps<N>(rowOffsets[y], kLead, rowWeights + N * y, srcStep, rowTaps);
      T* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
      for (int32_t x = 0; x < left; ++x) {
        int k = 0;
        while (x >= leftBounds[k]) ++k;
        int colCount = MakeBorderTaps<N>(k - 1, kLead, srcW, columnWeights + N * x, pixelStep, columnMerge, colTaps);
        BorderPixel<T, SingleRows>(src, rowTaps, rowCount, colTaps, colCount, computed,
                                   out + static_cast<ptrdiff_t>(x) * pixelStep);
      }
      for (int32_t x = width - right; x < width; ++x) {
        int32_t fromEnd = width - 1 - x;
        int k = 0;
        while (fromEnd >= rightBounds[k]) ++k;
        int colCount =
            MakeBorderTaps<N>(srcW - 1 - k, kLead, srcW, columnWeights + N * x, pixelStep, columnMerge, colTaps);
        BorderPixel<T, SingleRows>(src, rowTaps, rowCount, colTaps, colCount, computed,
                                   out + static_cast<ptrdiff_t>(x) * pixelStep);
      }
    }
    for (int32_t y = height - bottom; y < height; ++y) {
      int rowCount =
          MakeBorderTaps<N>(bottomRowIndex(y), kLead, srcH, rowWeights + N * y, srcStep, TapMerge::Separate, rowTaps);
      acrossRow(y, rowCount);
    }
  }
};

}  // namespace
