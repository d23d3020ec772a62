#pragma once
// One call of an interior kernel on random inputs built the way the tier-0
// drivers build them: offsets and fractions of a random factor and shift,
// Q14 pairs for the integer linear kernels, cubic and Lanczos-3 weights from
// the weight generators. The same inputs run through any kernel table; the
// destination and the row buffers carry canary bytes that a kernel must
// leave alone (the fourth element of three-of-four pixels included).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/resize/kernels/resize_weights.h"
#include "primitives/resize/resize_types.h"

namespace interior_test {

enum class Family { Nearest, Linear, CubicByFactor, Cubic, Lanczos3, Lanczos3ByFactor };

struct Layout {
  int32_t pixelStride, channels;
  bool plane;
};

inline const Layout kLayouts[] = {{4, 4, false}, {3, 3, false}, {4, 3, false}, {1, 1, true}};

inline const char* FamilyName(Family f) {
  switch (f) {
    case Family::Nearest:
      return "nearest";
    case Family::Linear:
      return "linear";
    case Family::CubicByFactor:
      return "cubic by factor";
    case Family::Cubic:
      return "cubic";
    case Family::Lanczos3:
      return "Lanczos-3";
    default:
      return "Lanczos-3 by factor";
  }
}

struct Case {
  Family family;
  int32_t type;
  Layout layout;
  int32_t dstW, dstH;
  double xFactor, yFactor;
  bool bottomUp;
  uint32_t seed;
  int32_t availLeft = 2, availTop = 2;  // by-factor Lanczos-3: source around the region
  int32_t extraRight = 3, extraBottom = 3;
  int32_t weightMisalign = 0;  // floats: Lanczos-3 column weights 8 bytes past 16
  int32_t cubicMode = 0;
};

// 64-byte aligned bytes with a canary pattern before, inside and after.
class CanaryBytes {
 public:
  explicit CanaryBytes(size_t size, size_t guard = 64) : size_(size), guard_(guard) {
    storage_.resize(size + 2 * guard + 64);
    skip_ = (64 - reinterpret_cast<uintptr_t>(storage_.data()) % 64) % 64;
    base_ = storage_.data() + skip_ + guard;
    for (size_t k = 0; k < storage_.size(); ++k) storage_[k] = Canary(k - skip_);
  }
  uint8_t* Data() { return base_; }
  const uint8_t* Data() const { return base_; }
  size_t Size() const { return size_; }
  // The canary index of byte i of the data (the same in every buffer).
  size_t StorageIndex(ptrdiff_t i) const { return guard_ + static_cast<size_t>(i); }
  static uint8_t Canary(size_t i) { return static_cast<uint8_t>(0x5Au ^ (i * 131u) ^ (i >> 7)); }
  bool GuardsIntact() const {
    for (size_t k = 0; k < storage_.size(); ++k) {
      const size_t logical = k - skip_;
      if (logical >= guard_ && logical < guard_ + size_) continue;
      if (storage_[k] != Canary(logical)) return false;
    }
    return true;
  }

 private:
  size_t size_, guard_, skip_ = 0;
  std::vector<uint8_t> storage_;
  uint8_t* base_;
};

inline int32_t Bytes(int32_t type) { return SampleTypeBytes(type); }

inline bool ByFactor(Family f) { return f == Family::CubicByFactor || f == Family::Lanczos3ByFactor; }

// Positions of one axis: tap-1 (cubic), left (linear), centre (Lanczos-3) or
// copied (nearest) source index and the fraction of every destination index.
struct Axis {
  std::vector<int32_t> index;
  std::vector<float> fraction;
  int32_t sourceCount = 0;  // whole source extent along the axis
  int32_t before = 0;       // by-factor Lanczos-3: source indices before the region origin
  int32_t available = 0;    // by-factor Lanczos-3: indices from the origin to the end
};

inline Axis MakeAxis(const Case& c, int32_t n, double factor, int32_t availBefore, int32_t extra, std::mt19937& rng) {
  Axis a;
  a.index.resize(n);
  a.fraction.resize(n);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double inv = 1.0 / factor;
  if (c.family == Family::Lanczos3ByFactor) {
    for (int32_t i = 0; i < n; ++i) {
      const double pos = i * inv;
      a.index[i] = static_cast<int32_t>(std::floor(pos));
      a.fraction[i] = static_cast<float>(pos - std::floor(pos));
    }
    a.before = availBefore;
    a.available = a.index[n - 1] + 1 + extra;
    a.sourceCount = a.before + a.available;
    return a;
  }
  int32_t before = 0, after = 0;
  switch (c.family) {
    case Family::Nearest:
      break;
    case Family::Linear:
      after = 1;
      break;
    case Family::Lanczos3:
      before = 2;
      after = 3;
      break;
    default:
      before = 1;
      after = 2;
      break;
  }
  const double shift = unit(rng) * 2.0;
  for (int32_t i = 0; i < n; ++i) {
    const double pos = shift + i * inv;
    a.index[i] = static_cast<int32_t>(std::floor(pos)) + before;
    a.fraction[i] = static_cast<float>(pos - std::floor(pos));
  }
  // Lagrange fractions reach [-1, 0) and [1, 2] next to the source edges.
  if (c.family == Family::CubicByFactor)
    for (int32_t i = 0; i < n; ++i) {
      const double u = unit(rng);
      if (u < 0.05)
        a.fraction[i] = 2.0f;
      else if (u < 0.12)
        a.fraction[i] = static_cast<float>(-1.0 + unit(rng));
      else if (u < 0.2)
        a.fraction[i] = static_cast<float>(1.0 + unit(rng));
    }
  a.sourceCount = a.index[n - 1] + after + 1 + std::uniform_int_distribution<int>(0, 2)(rng);
  return a;
}

template <typename T>
T* AlignedFloats(std::vector<T>& v, size_t count, size_t alignFloats, size_t misalign = 0) {
  v.assign(count + alignFloats + misalign + 16, T{});
  const uintptr_t p = reinterpret_cast<uintptr_t>(v.data());
  const size_t skip =
      ((alignFloats * sizeof(T) - p % (alignFloats * sizeof(T))) % (alignFloats * sizeof(T))) / sizeof(T);
  return v.data() + skip + misalign;
}

// Inputs of one case, shared by every table it runs through.
class Inputs {
 public:
  explicit Inputs(const Case& c) : c_(c) {
    std::mt19937 rng(c.seed);
    cols_ = MakeAxis(c, c.dstW, c.xFactor, c.availLeft, c.extraRight, rng);
    rows_ = MakeAxis(c, c.dstH, c.yFactor, c.availTop, c.extraBottom, rng);
    if (c.family == Family::Lanczos3ByFactor) {
      // No column may be both a left and a right end column.
      const int32_t least = c.availLeft == 0 ? 5 : c.availLeft == 1 ? 4 : 1;
      if (cols_.available < least) {
        cols_.sourceCount += least - cols_.available;
        cols_.available = least;
      }
    }
    pixelStep_ = c.layout.plane ? 1 : c.layout.pixelStride;
    outChannels_ = c.layout.plane ? 1 : c.layout.channels;
    srcRowElements_ = cols_.sourceCount * pixelStep_;
    const int32_t srcRows = rows_.sourceCount;
    srcStep_ = c.bottomUp ? -srcRowElements_ : srcRowElements_;
    source_.resize(static_cast<size_t>(srcRowElements_) * srcRows * Bytes(c.type));
    FillRandom(source_.data(), static_cast<size_t>(srcRowElements_) * srcRows, rng);
    // Row 0 of the source (the region's origin row for the by-factor
    // Lanczos-3 kernels) at its place in memory.
    const ptrdiff_t firstRow = c.bottomUp ? srcRows - 1 : 0;
    const ptrdiff_t originRow = c.family == Family::Lanczos3ByFactor ? rows_.before : 0;
    const ptrdiff_t originColumn = c.family == Family::Lanczos3ByFactor ? cols_.before : 0;
    src_ = source_.data() +
           ((firstRow * srcRowElements_ + originRow * srcStep_) + originColumn * pixelStep_) * Bytes(c.type);

    rowOffsets_.resize(c.dstH);
    columnOffsets_.resize(c.dstW);
    for (int32_t y = 0; y < c.dstH; ++y) rowOffsets_[y] = rows_.index[y] * srcStep_;
    for (int32_t x = 0; x < c.dstW; ++x) columnOffsets_[x] = cols_.index[x] * pixelStep_;
    BuildWeights();

    dstStep_ = c.dstW * pixelStep_ + 5;
    dstElements_ = static_cast<size_t>(dstStep_) * c.dstH;
    rowElements_ = static_cast<size_t>(c.dstW + 4) * outChannels_;
  }

  const Case& Spec() const { return c_; }
  int32_t DstStep() const { return dstStep_; }
  size_t DstBytes() const { return dstElements_ * Bytes(c_.type); }
  size_t RowBufferBytes() const { return rowElements_ * 4; }
  // Elements of a row buffer that a horizontal pass writes.
  size_t RowBufferUsed() const { return static_cast<size_t>(c_.dstW) * outChannels_; }
  int32_t WorkBytes() const { return c_.family == Family::Linear && c_.type != SampleTypeF32 ? 2 : 4; }
  // Whether element e of a destination pixel is written.
  bool Written(int32_t e) const { return c_.layout.plane ? e == 0 : e < c_.layout.channels; }
  int32_t PixelStep() const { return pixelStep_; }

  // Runs the case's slot of `table` into dst with the given six row buffers.
  void Run(const ResizeKernelTable& t, uint8_t* dst, float* const* b) const {
    const Case& c = c_;
    const int32_t ty = c.type, W = c.dstW, H = c.dstH, S = srcStep_, D = dstStep_;
    const int32_t ps = c.layout.pixelStride, ch = c.layout.channels;
    const int32_t* ro = rowOffsets_.data();
    const int32_t* co = columnOffsets_.data();
    const bool plane = c.layout.plane;
    switch (c.family) {
      case Family::Nearest:
        if (plane)
          t.nearestCh1[ty](src_, dst, D, W, H, ro, co);
        else if (ch == 4)
          t.nearestCh4[ty](src_, dst, D, W, H, ro, co);
        else
          t.nearestCh3[ty](src_, dst, D, W, H, ro, co, ps);
        break;
      case Family::Linear:
        if (plane)
          t.linearPlane[ty](src_, dst, S, D, W, H, ro, co, linearRow_, linearColumn_, b[0], b[1]);
        else
          t.linearPacked[ty](src_, dst, S, D, W, H, ro, co, linearRow_, linearColumn_, b[0], b[1], ps, ch);
        break;
      case Family::CubicByFactor:
        if (plane)
          t.cubicPlaneByFactor[ty](src_, dst, S, D, W, H, ro, co, rowW_, colW_, b[0], b[1], b[2], b[3]);
        else
          t.cubicPackedByFactor[ty](src_, dst, S, D, W, H, ro, co, rowW_, colW_, b[0], b[1], b[2], b[3], ps, ch);
        break;
      case Family::Cubic:
        if (plane)
          t.cubicPlane[ty](src_, dst, S, D, W, H, ro, co, rowW_, colW_, b[0], b[1], b[2], b[3]);
        else
          t.cubicPacked[ty](src_, dst, S, D, W, H, ro, co, rowW_, colW_, b[0], b[1], b[2], b[3], ps, ch);
        break;
      case Family::Lanczos3:
        if (plane)
          t.lanczos3Plane[ty](src_, dst, S, D, W, H, ro, co, rowW_, colW_, b[0], b[1], b[2], b[3], b[4], b[5]);
        else
          t.lanczos3Packed[ty](src_, dst, S, D, W, H, ro, co, rowW_, colW_, b[0], b[1], b[2], b[3], b[4], b[5], ps, ch);
        break;
      case Family::Lanczos3ByFactor: {
        const int32_t single = c.yFactor >= 1.0 ? 1 : 0;
        if (plane)
          t.lanczos3PlaneByFactor[ty](src_, dst, S, D, W, H, ro, co, rowW_, colW_, b[0], b[1], b[2], b[3], b[4], b[5],
                                      cols_.before, rows_.before, cols_.available, rows_.available, single);
        else
          t.lanczos3PackedByFactor[ty](src_, dst, S, D, W, H, ro, co, rowW_, colW_, b[0], b[1], b[2], b[3], b[4], b[5],
                                       cols_.before, rows_.before, cols_.available, rows_.available, single, ps, ch);
        break;
      }
    }
  }

  // The source sample at (column index, row index) of the whole source.
  double SourceAt(int32_t column, int32_t row, int32_t e) const {
    const ptrdiff_t stored = c_.bottomUp ? rows_.sourceCount - 1 - row : row;
    const ptrdiff_t i = stored * srcRowElements_ + static_cast<ptrdiff_t>(column) * pixelStep_ + e;
    return Decode(source_.data() + i * Bytes(c_.type), c_.type);
  }
  const Axis& Columns() const { return cols_; }
  const Axis& Rows() const { return rows_; }
  std::vector<float>& ColumnWeights() { return colStore_; }
  float* MutableColumnWeights() { return colW_; }
  float* MutableRowWeights() { return rowW_; }

  static double Decode(const uint8_t* p, int32_t type) {
    switch (type) {
      case SampleTypeU8:
        return *p;
      case SampleTypeU16: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      case SampleTypeS16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      default: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
      }
    }
  }

 private:
  void FillRandom(uint8_t* p, size_t n, std::mt19937& rng) {
    for (size_t i = 0; i < n; ++i) {
      switch (c_.type) {
        case SampleTypeU8:
          p[i] = static_cast<uint8_t>(rng());
          break;
        case SampleTypeU16:
        case SampleTypeS16: {
          uint16_t v = static_cast<uint16_t>(rng());
          std::memcpy(p + 2 * i, &v, 2);
          break;
        }
        default: {
          float v = std::uniform_real_distribution<float>(-1.0f, 2.0f)(rng);
          std::memcpy(p + 4 * i, &v, 4);
          break;
        }
      }
    }
  }

  void BuildWeights() {
    const int32_t W = c_.dstW, H = c_.dstH;
    switch (c_.family) {
      case Family::Nearest:
        break;
      case Family::Linear:
        if (c_.type == SampleTypeF32) {
          float* cf = AlignedFloats(colStore_, W, 8);
          float* rf = AlignedFloats(rowStore_, H, 8);
          for (int32_t x = 0; x < W; ++x) cf[x] = cols_.fraction[x];
          for (int32_t y = 0; y < H; ++y) rf[y] = rows_.fraction[y];
          linearColumn_ = cf;
          linearRow_ = rf;
        } else {
          uint16_t* cw = AlignedFloats(colQ14_, 2 * W, 16);
          uint16_t* rw = AlignedFloats(rowQ14_, H, 16);
          auto q14 = [](float f) { return static_cast<int32_t>(static_cast<double>(f) * 16384 + 1e-7); };
          for (int32_t x = 0; x < W; ++x) {
            const int32_t w = q14(cols_.fraction[x]);
            cw[2 * x] = static_cast<uint16_t>(16384 - w);
            cw[2 * x + 1] = static_cast<uint16_t>(w);
          }
          for (int32_t y = 0; y < H; ++y) rw[y] = static_cast<uint16_t>(q14(rows_.fraction[y]));
          linearColumn_ = cw;
          linearRow_ = rw;
        }
        break;
      case Family::CubicByFactor:
        colW_ = AlignedFloats(colStore_, W, 8);
        rowW_ = AlignedFloats(rowStore_, H, 8);
        for (int32_t x = 0; x < W; ++x) colW_[x] = cols_.fraction[x];
        for (int32_t y = 0; y < H; ++y) rowW_[y] = rows_.fraction[y];
        break;
      case Family::Cubic: {
        static void (*const makers[4])(const float*, int32_t, float*) = {
            MakeLagrangeCubicWeights, MakeBSplineCubicWeights, MakeCatmullRomWeights, MakeCubicB05C03Weights};
        colW_ = AlignedFloats(colStore_, 4 * W, 8);
        rowW_ = AlignedFloats(rowStore_, 4 * H, 8, 1);  // row entries need no alignment
        makers[c_.cubicMode](cols_.fraction.data(), W, colW_);
        makers[c_.cubicMode](rows_.fraction.data(), H, rowW_);
        break;
      }
      default:
        colW_ = AlignedFloats(colStore_, 6 * W, 8, c_.weightMisalign);
        rowW_ = AlignedFloats(rowStore_, 6 * H, 8, 1);
        MakeLanczos3Weights(cols_.fraction.data(), W, colW_);
        MakeLanczos3Weights(rows_.fraction.data(), H, rowW_);
        break;
    }
  }

  Case c_;
  Axis cols_, rows_;
  int32_t pixelStep_ = 1, outChannels_ = 1, srcRowElements_ = 0, srcStep_ = 0, dstStep_ = 0;
  size_t dstElements_ = 0, rowElements_ = 0;
  std::vector<uint8_t> source_;
  const uint8_t* src_ = nullptr;
  std::vector<int32_t> rowOffsets_, columnOffsets_;
  std::vector<float> colStore_, rowStore_;
  std::vector<uint16_t> colQ14_, rowQ14_;
  const void* linearColumn_ = nullptr;
  const void* linearRow_ = nullptr;
  float* colW_ = nullptr;
  float* rowW_ = nullptr;
};

// The outputs of one run: the destination and six row buffers, all inside
// canaries. Row-buffer bytes past the written elements must keep theirs.
struct Outputs {
  CanaryBytes dst;
  std::vector<CanaryBytes> rows;
  explicit Outputs(const Inputs& in) : dst(in.DstBytes()) {
    for (int k = 0; k < 6; ++k) rows.emplace_back(in.RowBufferBytes());
  }
  void Run(const Inputs& in, const ResizeKernelTable& t) {
    float* b[6];
    for (int k = 0; k < 6; ++k) b[k] = reinterpret_cast<float*>(rows[k].Data());
    in.Run(t, dst.Data(), b);
  }
  // The row buffers' bytes past the elements a pass writes, read only by the
  // one-past read of the three-of-four vertical passes.
  bool RowGuardsIntact(const Inputs& in) const {
    const size_t used = in.RowBufferUsed() * in.WorkBytes();
    for (const CanaryBytes& r : rows) {
      if (!r.GuardsIntact()) return false;
      for (size_t i = used; i < r.Size(); ++i)
        if (r.Data()[i] != CanaryBytes::Canary(r.StorageIndex(static_cast<ptrdiff_t>(i)))) return false;
    }
    return true;
  }
};

}  // namespace interior_test
