// What every tier's super-sampling entry shares: the checks in order, the
// ratios reduced by their greatest common divisors, the placement of the
// caller's work buffer, the single-precision tap tables and scale, and the
// two buffer-size queries. Compiled inside each tier's namespace ZT_SS_NS.
#include <cstddef>
#include <cstdint>

namespace ZT_SS_NS {
namespace {

int32_t Gcd(int32_t a, int32_t b) {
  while (b != 0) {
    const int32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

int32_t TapCount(int32_t s, int32_t d) {
  const int32_t r = s % d;
  return s / d + (r == 0 ? 0 : r == 1 ? 1 : 2);
}

int64_t Up(int64_t v, int64_t n) { return (v + n - 1) / n * n; }

struct Geometry {
  int32_t srcBlockW, dstBlockW, srcBlockH, dstBlockH, xTaps, yTaps;
  int64_t alignedSrcWidth;
};

Geometry MakeGeometry(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
  const int32_t gx = Gcd(srcWidth, dstWidth);
  const int32_t gy = Gcd(srcHeight, dstHeight);
  Geometry g;
  g.srcBlockW = srcWidth / gx;
  g.dstBlockW = dstWidth / gx;
  g.srcBlockH = srcHeight / gy;
  g.dstBlockH = dstHeight / gy;
  g.xTaps = TapCount(g.srcBlockW, g.dstBlockW);
  g.yTaps = TapCount(g.srcBlockH, g.dstBlockH);
  g.alignedSrcWidth = Up(srcWidth, 16);
  return g;
}

// The parts of the work buffer. The rows of sums are found through 32-bit
// float offsets from `sumRows`, four bytes each as the size query counts them.
struct Work {
  int32_t* xTapIndex;
  float* xTapWeight;
  int32_t* yTapIndex;
  float* yTapWeight;
  int32_t* yTapRow;
  int32_t* sumRowPtr;
  float* sumRows;
  int32_t sumFloats;
};

uintptr_t AlignUp(uintptr_t p, uintptr_t n) { return (p + n - 1) & ~(n - 1); }

// Places the parts and fills the tap rows and row offsets.
Work PlaceWorkBuffer(void* buffer, const Geometry& g, int32_t channels) {
  const int64_t xEntries = static_cast<int64_t>(g.dstBlockW) * g.xTaps;
  const int64_t yEntries = static_cast<int64_t>(g.dstBlockH) * g.yTaps;
  Work w;
  uintptr_t p = AlignUp(reinterpret_cast<uintptr_t>(buffer), 4);
  w.xTapIndex = reinterpret_cast<int32_t*>(p);
  p = AlignUp(p + 4 * xEntries, 16);
  w.xTapWeight = reinterpret_cast<float*>(p);
  p += 4 * xEntries;
  w.yTapIndex = reinterpret_cast<int32_t*>(p);
  p += 4 * yEntries;
  w.yTapWeight = reinterpret_cast<float*>(p);
  p += 4 * yEntries;
  w.yTapRow = reinterpret_cast<int32_t*>(p);
  p = AlignUp(p + 4 * yEntries, 8);
  w.sumRowPtr = reinterpret_cast<int32_t*>(p);
  p = AlignUp(p + 4 * static_cast<int64_t>(g.dstBlockH), 16);
  w.sumRows = reinterpret_cast<float*>(p);
  const int64_t rowFloats = g.alignedSrcWidth * channels;
  w.sumFloats = static_cast<int32_t>(rowFloats * g.dstBlockH);
  for (int32_t t = 0; t < g.dstBlockH * g.yTaps; ++t) w.yTapRow[t] = t / g.yTaps;
  for (int32_t i = 0; i < g.dstBlockH; ++i) w.sumRowPtr[i] = static_cast<int32_t>(i * rowFloats);
  return w;
}

PrimitiveStatus CheckSuperSample(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                 const uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                 const void* workBuffer) {
  if (!src || !dst || !workBuffer) return StatusNullPointer;
  if (srcStep < 1 || dstStep < 1) return StatusBadStep;
  if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1 || dstWidth > srcWidth || dstHeight > srcHeight)
    return StatusBadSize;
  return StatusOk;
}

// A stored weight: w when above 1e-7 (compared in double), else 0.
float Threshold(float w) { return static_cast<double>(w) > 1e-7 ? w : 0.0f; }

// The taps of one axis of a block, every step rounded to single precision:
// s source positions to d destination positions, n entries per position.
void BuildSuperSampleTaps(int32_t s, int32_t d, int32_t n, int32_t* index, float* weight) {
  const float R = static_cast<float>(s) / static_cast<float>(d);
  float carry = 1.0f;
  for (int32_t k = 0; k < d; ++k) {
    int32_t* idx = index + static_cast<ptrdiff_t>(k) * n;
    float* wt = weight + static_cast<ptrdiff_t>(k) * n;
    int32_t e = 0;
    auto put = [&](int32_t i, float w) {
      idx[e] = i;
      wt[e] = w;
      ++e;
    };
    const float position = static_cast<float>(k) * R;
    const int32_t first = static_cast<int32_t>(position);
    put(first, Threshold(carry));
    float rem = R - carry;
    int32_t j = 1;
    bool shortRun = false;
    if (n >= 3) {
      while (j < n - 1) {
        if (rem < 1.0f) {
          shortRun = true;
          break;
        }
        put(first + j, 1.0f);
        rem = rem - 1.0f;
        ++j;
      }
    }
    const int32_t last = first + j;
    if (k < d - 1 || last < s) {
      put(last, Threshold(rem));
      if (shortRun) put(0, 0.0f);
    } else {
      put(0, 0.0f);
    }
    // Every position owns exactly n entries, whatever ended its run.
    while (e < n) put(0, 0.0f);
    carry = 1.0f - rem;
  }
}

[[maybe_unused]] void SingleTap(int32_t* index, float* weight) {
  index[0] = 0;
  weight[0] = 1.0f;
}

float BlockScale(const Geometry& g) {
  const float sx = static_cast<float>(g.dstBlockW) / static_cast<float>(g.srcBlockW);
  const float sy = static_cast<float>(g.dstBlockH) / static_cast<float>(g.srcBlockH);
  return sx * sy;
}

// The size query's computation, in 64 bits: a size past the 32-bit range is
// refused (-6) instead of wrapping to a small buffer.
[[maybe_unused]] PrimitiveStatus SuperSampleBufferSize(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                                       int32_t dstHeight, uint32_t channels, uint32_t* size) {
  if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1) return StatusBadSize;
  if (!size) return StatusNullPointer;
  const Geometry g = MakeGeometry(srcWidth, srcHeight, dstWidth, dstHeight);
  const int64_t xEntries = static_cast<int64_t>(g.dstBlockW) * g.xTaps;
  const int64_t rowWords = g.alignedSrcWidth * channels + 3 * static_cast<int64_t>(g.yTaps);
  if (rowWords > INT32_MAX / g.dstBlockH) return StatusBadSize;
  const int64_t bytes = 4 * (rowWords * g.dstBlockH + g.dstBlockH + xEntries + Up(xEntries, 16)) + 64;
  if (bytes > INT32_MAX) return StatusBadSize;
  *size = static_cast<uint32_t>(bytes);
  return StatusOk;
}

bool IsShiftMode(uint32_t m) { return m == 1 || m == 2 || m == 4 || m == 5 || m == 6 || m == 7 || m == 8 || m == 16; }

PrimitiveStatus ResizeWithShiftBufferSize(ImageRect srcRoi, ImageRect dstRect, int32_t channels, int32_t interpolation,
                                          int32_t* size) {
  if (!size) return StatusNullPointer;
  if (srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width < 1 || srcRoi.height < 1 || dstRect.x < 0 || dstRect.y < 0 ||
      dstRect.width < 1 || dstRect.height < 1)
    return StatusBadSize;
  if (channels != 1 && channels != 3 && channels != 4) return StatusBadChannelCount;
  const uint32_t value = static_cast<uint32_t>(interpolation);
  const uint32_t mode = value & ~(EdgeBlendFlag | EdgeFadeFlag);
  if (!IsShiftMode(mode) || ((value & EdgeBlendFlag) && (value & EdgeFadeFlag))) return StatusBadInterpolation;
  const int64_t W = dstRect.width;
  const int64_t H = dstRect.height;
  const int64_t c = channels;
  const int64_t base = 4 * (Up(W, 16) + Up(H, 16));
  int64_t bytes = 0;
  switch (mode) {
    case 8:
      bytes = 8 * c * Up(srcRoi.width, 16) + 16;
      break;
    case 1:
      bytes = base + 16;
      break;
    case 2:
      bytes = base + 4 * (Up(W, 64) + Up(H, 64)) + 4 * c * (Up(2 * W, 64) + 64) + 16;
      break;
    case 16:
      bytes = base + 4 * (Up(W, 32) + Up(H, 32)) + 4 * c * (Up(6 * W, 32) + 160) + 4 * (Up(6 * W, 32) + 160) +
              4 * (Up(6 * H, 32) + 160) + 16;
      break;
    default:
      bytes = base + 4 * (Up(W, 32) + Up(H, 32)) + 4 * c * (Up(4 * W, 64) + 192) + 4 * (Up(4 * W, 32) + 96) +
              4 * (Up(4 * H, 32) + 96) + 16;
      break;
  }
  if (bytes > INT32_MAX) return StatusBadSize;
  *size = static_cast<int32_t>(bytes);
  return StatusOk;
}

}  // namespace
}  // namespace ZT_SS_NS
