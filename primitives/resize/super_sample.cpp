/*
 * Shrinks 8-bit images by area averaging: an output pixel is the mean of the source area it
 * covers, with partly covered source pixels weighted by their overlap. The size ratio on each axis
 * is reduced to lowest terms, so one small table of taps (source index and weight) serves
 * repeating blocks across the image. For a band of source rows, the code first adds weighted rows
 * into float row sums, then combines columns within those sums, scales and rounds. The caller
 * obtains the work buffer size first and passes a buffer of that size, computed for the same
 * dimensions and channel count, to the resize.
 */
#include "primitives/resize/super_sample.h"

#include <cstddef>
#include <cstdint>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/image/image_operations.h"

namespace {

// Euclid's algorithm; for 1920 and 1280 the remainders run 640, then 0, giving 640.
int32_t Gcd(int32_t a, int32_t b) {
  while (b != 0) {
    int32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

int64_t Align16(int64_t n) { return (n + 15) / 16 * 16; }

// One repeating block: Sx source columns become Dx output columns, and Sy source rows become Dy
// output rows, with Tx and Ty taps per output position. Going from 1920 to 1280 wide gives Sx 3,
// Dx 2 and Tx 2.
struct BlockGeometry {
  int32_t Sx, Dx, Sy, Dy, Tx, Ty;
};

BlockGeometry MakeGeometry(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
  const int32_t gx = Gcd(srcWidth, dstWidth);
  const int32_t gy = Gcd(srcHeight, dstHeight);
  BlockGeometry g;
  g.Sx = srcWidth / gx;
  g.Dx = dstWidth / gx;
  g.Sy = srcHeight / gy;
  g.Dy = dstHeight / gy;
  g.Tx = SuperSampleTapCount(g.Sx, g.Dx);
  g.Ty = SuperSampleTapCount(g.Sy, g.Dy);
  return g;
}

// The mask works only when `n` is a power of two.
uintptr_t AlignUp(uintptr_t p, uintptr_t n) { return (p + n - 1) & ~(n - 1); }

// The work buffer in the order its size accounts for it. The row-sum rows are
// found through 32-bit float offsets from `rowSums`, four bytes each as the
// size counts them, so a 64-bit build stays inside the reported size.
struct WorkLayout {
  int32_t* colIndex;
  float* colWeight;
  int32_t* rowIndex;
  float* rowWeight;
  // Maps a row tap to the output row within the band that it feeds.
  int32_t* rowOfTap;
  int32_t* rowSumRows;
  float* rowSums;
};

// The order and sizes of the parts must agree with the sum in GetSuperSampleBufferSize_T0; a
// change to one needs the same change in the other.
WorkLayout CarveWorkBuffer(void* buffer, const BlockGeometry& g) {
  const int64_t colTaps = static_cast<int64_t>(g.Dx) * g.Tx;
  const int64_t rowTaps = static_cast<int64_t>(g.Dy) * g.Ty;
  WorkLayout w;
  // The first part starts on a 4-byte boundary too; the gaps stay within
  // the 64 bytes the size allows for them.
  uintptr_t p = AlignUp(reinterpret_cast<uintptr_t>(buffer), 4);
  w.colIndex = reinterpret_cast<int32_t*>(p);
  p = AlignUp(p + 4 * colTaps, 16);
  w.colWeight = reinterpret_cast<float*>(p);
  p += 4 * colTaps;
  w.rowIndex = reinterpret_cast<int32_t*>(p);
  p += 4 * rowTaps;
  w.rowWeight = reinterpret_cast<float*>(p);
  p += 4 * rowTaps;
  w.rowOfTap = reinterpret_cast<int32_t*>(p);
  p = AlignUp(p + 4 * rowTaps, 8);
  w.rowSumRows = reinterpret_cast<int32_t*>(p);
  p = AlignUp(p + 4 * static_cast<int64_t>(g.Dy), 16);
  w.rowSums = reinterpret_cast<float*>(p);
  return w;
}

template <int Channels>
void SuperSampleBlock(const uint8_t* src, int32_t srcStep, int32_t srcWidth, uint8_t* dst, int32_t dstStep,
                      int32_t dstWidth, int32_t dstHeight, int32_t blockDstRows, int32_t blockSrcRows, int32_t rowTaps,
                      int32_t blockDstCols, int32_t blockSrcCols, int32_t colTaps, float scale, const int32_t* rowIndex,
                      const int32_t* colIndex, const float* rowWeight, const float* colWeight, const int32_t* rowOfTap,
                      float* rowSums, const int32_t* rowSumRows, int64_t rowSumFloats) {
  const int64_t rowSamples = static_cast<int64_t>(srcWidth) * Channels;
  const int64_t outSamples = static_cast<int64_t>(dstWidth) * Channels;
  const int32_t bandTaps = blockDstRows * rowTaps;
  int32_t rowsDone = 0;
  // The reduced ratio divides both heights exactly, so each band consumes blockSrcRows source rows
  // and yields blockDstRows output rows.
  for (int64_t band = 0; rowsDone < dstHeight; ++band) {
    const uint8_t* bandSrc = src + band * blockSrcRows * static_cast<ptrdiff_t>(srcStep);
    // The column pass below overwrites the sums in place, so they must be cleared before the next
    // band accumulates.
    for (int64_t i = 0; i < rowSumFloats; ++i) rowSums[i] = 0.0f;

    for (int32_t t = 0; t < bandTaps; ++t) {
      const float w = rowWeight[t];
      // Padding taps have weight zero and are skipped without reading their row.
      if (w == 0.0f) continue;
      float* sums = rowSums + rowSumRows[rowOfTap[t]];
      const uint8_t* row = bandSrc + static_cast<ptrdiff_t>(rowIndex[t]) * srcStep;
      if (w == 1.0f) {
        for (int64_t n = 0; n < rowSamples; ++n) sums[n] = static_cast<float>(static_cast<double>(row[n]) + sums[n]);
      } else {
        for (int64_t n = 0; n < rowSamples; ++n)
          sums[n] = static_cast<float>(static_cast<double>(row[n]) * w + sums[n]);
      }
    }

    for (int32_t j = 0; j < blockDstRows && rowsDone < dstHeight; ++j, ++rowsDone) {
      float* sums = rowSums + rowSumRows[j];
      // Works in place, left to right. Because the image never grows, the first real tap of an
      // output column lies at or to the right of that column, so a write never destroys a sample
      // still needed. Padding taps may read an overwritten sample, but their weight is zero.
      for (int64_t c = 0; c * blockSrcCols < srcWidth; ++c) {
        const int64_t srcBase = c * blockSrcCols;
        for (int32_t d = 0; d < blockDstCols; ++d) {
          const int32_t* taps = colIndex + static_cast<ptrdiff_t>(d) * colTaps;
          const float* weights = colWeight + static_cast<ptrdiff_t>(d) * colTaps;
          for (int ch = 0; ch < Channels; ++ch) {
            double acc = 0.0;
            for (int32_t k = 0; k < colTaps; ++k)
              acc += static_cast<double>(sums[(srcBase + taps[k]) * Channels + ch]) * weights[k];
            sums[(c * blockDstCols + d) * Channels + ch] = static_cast<float>(acc);
          }
        }
      }
      uint8_t* out = dst + static_cast<ptrdiff_t>(rowsDone) * dstStep;
      for (int64_t n = 0; n < outSamples; ++n) {
        // The weights of a position add up to the source-to-output ratio, and `scale` undoes that
        // on both axes; adding 0.5 rounds to nearest. With rows unscaled, 10, 20, 30 shrunk to two
        // columns sum to 20 and 40, and times 2/3 become 13 and 27.
        int32_t v = TruncateToInt32(static_cast<double>(sums[n]) * scale + 0.5);
        out[n] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
}

// Enlarging on either axis is refused, which the in-place column pass relies on. The work buffer
// is required even when equal sizes end in a plain copy, since its tables are written before that
// test.
template <int Channels>
PrimitiveStatus ResizeSuperSample(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                  uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight, void* workBuffer,
                                  CopyImageFn* copy) {
  if (!src || !dst || !workBuffer) return StatusNullPointer;
  if (srcStep < 1 || dstStep < 1) return StatusBadStep;
  if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1 || srcWidth < dstWidth || srcHeight < dstHeight)
    return StatusBadSize;

  const BlockGeometry g = MakeGeometry(srcWidth, srcHeight, dstWidth, dstHeight);
  WorkLayout w = CarveWorkBuffer(workBuffer, g);
  // Rows of sums are spaced by the width rounded up to 16 pixels, the same spacing the buffer size
  // counts.
  const int64_t rowFloats = Align16(srcWidth) * Channels;
  for (int32_t k = 0; k < g.Dy * g.Ty; ++k) w.rowOfTap[k] = k / g.Ty;
  // The offsets count floats, not bytes; a buffer size that was accepted keeps them within 32
  // bits.
  for (int32_t j = 0; j < g.Dy; ++j) w.rowSumRows[j] = static_cast<int32_t>(j * rowFloats);

  if (srcWidth == dstWidth && srcHeight == dstHeight) return copy(src, srcStep, dst, dstStep, srcWidth, srcHeight);

  // An unscaled axis reduces to 1:1 and has room for a single tap, while MakeSuperSampleTaps
  // writes at least two entries per position and would overrun it.
  if (g.Sx == g.Dx) {
    w.colIndex[0] = 0;
    w.colWeight[0] = 1.0f;
  } else {
    MakeSuperSampleTaps(g.Sx, g.Dx, g.Tx, w.colIndex, w.colWeight);
  }
  if (g.Sy == g.Dy) {
    w.rowIndex[0] = 0;
    w.rowWeight[0] = 1.0f;
  } else {
    MakeSuperSampleTaps(g.Sy, g.Dy, g.Ty, w.rowIndex, w.rowWeight);
  }
  const double xRatio = static_cast<double>(g.Dx) / g.Sx;
  const double yRatio = static_cast<double>(g.Dy) / g.Sy;
  const float scale = static_cast<float>(xRatio * yRatio);

  SuperSampleBlock<Channels>(src, srcStep, srcWidth, dst, dstStep, dstWidth, dstHeight, g.Dy, g.Sy, g.Ty, g.Dx, g.Sx,
                             g.Tx, scale, w.rowIndex, w.colIndex, w.rowWeight, w.colWeight, w.rowOfTap, w.rowSums,
                             w.rowSumRows, rowFloats * g.Dy);
  return StatusOk;
}

}  // namespace

// Upper bound on the source samples one output position can touch: the whole ratio, plus one when
// the remainder is 1, or plus two when a position can have a partial sample at both ends. For 5 to
// 3 this gives 3, as the middle position covers parts of samples 1 and 3 and all of 2.
int32_t SuperSampleTapCount(int32_t S, int32_t D) {
  const int32_t m = S % D;
  return S / D + (m == 0 ? 0 : m == 1 ? 1 : 2);
}

// Walks the source axis in steps of S/D. For 5 to 3 the weights are about 1, 0.667 on samples 0
// and 1; then 0.333, 1, 0.333 on 1 to 3; then 0.667, 1 on 3 and 4. Unused entries become index 0
// with weight 0, so reading them stays in bounds.
void MakeSuperSampleTaps(int32_t S, int32_t D, int32_t T, int32_t* index, float* weight) {
  const double r = static_cast<double>(S) / D;
  // The share of the current source sample that the previous position left over; the first
  // position starts with a whole sample.
  double carry = 1.0;
  int32_t n = 0;
  auto emit = [&](int32_t i, double w) {
    index[n] = i;
    weight[n] = static_cast<float>(w);
    ++n;
  };
  for (int32_t i = 0; i < D; ++i) {
    const int32_t first = n;
    const int32_t s = TruncateToInt32(i * r);
    // A remainder of 1e-7 or less is rounding residue and is stored as exactly zero.
    emit(s, carry > 1e-7 ? carry : 0.0);
    double rem = r - carry;
    int32_t k = 1;
    bool shortRun = false;
    if (T >= 3) {
      // Emits the fully covered samples, keeping the last slot for the partial one at the end.
      while (k < T - 1) {
        if (rem < 1.0) {
          shortRun = true;
          break;
        }
        emit(s + k, 1.0);
        rem -= 1.0;
        ++k;
      }
    }
    // The last position may end exactly on the source edge, where s + k equals S; a padding entry
    // then replaces an index past the block.
    if (i < D - 1 || s + k < S) {
      emit(s + k, rem > 1e-7 ? rem : 0.0);
      if (shortRun) emit(0, 0.0);
    } else {
      emit(0, 0.0);
    }
    carry = 1.0 - rem;
    // Every position owns exactly T entries.
    while (n - first < T) emit(0, 0.0);
    n = first + T;
  }
}

PrimitiveStatus GetSuperSampleBufferSize_T0(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                                            uint32_t channels, uint32_t* size) {
  if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1) return StatusBadSize;
  if (!size) return StatusNullPointer;
  const BlockGeometry g = MakeGeometry(srcWidth, srcHeight, dstWidth, dstHeight);
  const int64_t colTaps = static_cast<int64_t>(g.Dx) * g.Tx;
  // Sizes whose buffer would pass 2 GiB are refused rather than wrapped to
  // a small count.
  const int64_t rowWords = Align16(srcWidth) * channels + 3 * static_cast<int64_t>(g.Ty);
  // Dividing first keeps the product on the next line from overflowing.
  if (rowWords > INT32_MAX / g.Dy) return StatusBadSize;
  // The terms are the row sums with three row-tap tables, the row offsets, the column indices and
  // the column weights, plus 64 bytes for alignment gaps. For 3x3 to 2x2 with 4 channels: 4 * (70
  // * 2 + 2 + 4 + 16) + 64 = 712.
  const int64_t bytes = 4 * (rowWords * g.Dy + g.Dy + colTaps + Align16(colTaps)) + 64;
  if (bytes > INT32_MAX) return StatusBadSize;
  *size = static_cast<uint32_t>(bytes);
  return StatusOk;
}

// All four bytes of a pixel are averaged independently; the fourth does not weight the others.
PrimitiveStatus ResizeSuperSample32_T0(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                       uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                       void* workBuffer) {
  return ResizeSuperSample<4>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer,
                              CopyImage32_T0);
}

PrimitiveStatus ResizeSuperSample24_T0(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                       uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                       void* workBuffer) {
  return ResizeSuperSample<3>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer,
                              CopyImage24_T0);
}

PrimitiveStatus ResizeSuperSample8_T0(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                      uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                      void* workBuffer) {
  return ResizeSuperSample<1>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer,
                              CopyImage8_T0);
}
