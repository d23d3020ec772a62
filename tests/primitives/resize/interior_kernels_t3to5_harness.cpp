/*
 * Drives one kernel slot at a time through three tables and keeps the evidence the tests compare.
 * RunCase turns a Case into index and fraction lists with MakeAxis, scales these into element
 * offsets and weight tables, and calls the slot picked by family, layout and sample type. The
 * source, offsets and weights are built once and shared by the three calls, while the destination
 * and row buffers are made afresh for each, so a difference between outcomes comes from the
 * kernels alone. Nothing is asserted here: stray writes are recorded as flags in the Outcome,
 * beside the destination bytes.
 */
#include "interior_kernels_t3to5_harness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "primitives/resize/kernels/resize_weights.h"

namespace rsz35 {
namespace {

constexpr int32_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xA5;

// A zero-initialised block aligned to 64 bytes with guard bytes after the
// `bytes` it hands out.
struct Block {
  // The 64 spare bytes beyond the guard pay for the alignment: rounding up moves data by at most
  // 63 bytes, so data + size + kGuardBytes still ends inside storage.
  explicit Block(size_t bytes) : size(bytes), storage(bytes + kGuardBytes + 64) {
    uintptr_t p = reinterpret_cast<uintptr_t>(storage.data());
    data = reinterpret_cast<uint8_t*>((p + 63) & ~uintptr_t{63});
    std::memset(data + size, kGuard, kGuardBytes);
  }
  // Looks only past the end of the block, so a write before data goes unnoticed here.
  bool Intact() const {
    for (int32_t i = 0; i < kGuardBytes; ++i)
      if (data[size + i] != kGuard) return false;
    return true;
  }
  size_t size;
  std::vector<uint8_t> storage;
  // Points into storage, so a copied Block would still refer to the memory of the one it was
  // copied from; blocks whose ownership moves around are therefore held by unique_ptr.
  uint8_t* data;
};

// One entry per destination sample in both lists: the base source sample, counted in samples
// rather than elements, and the position between it and the next one.
struct Axis {
  std::vector<int32_t> index;
  std::vector<float> fraction;
};

// Positions of `dstN` samples spread over `srcN` source samples, anchored as
// the family's driver anchors them: every tap inside the source.
Axis MakeAxis(Family f, int32_t srcN, int32_t dstN) {
  Axis a;
  // Sample centres are mapped onto each other. With 9 source and 17 destination samples the scale
  // is about 0.529, so sample 0 lands at p = -0.235 and sample 16 at p = 8.235, both outside the
  // range 0 to 8 and left to the clamping below.
  const double scale = static_cast<double>(srcN) / dstN;
  for (int32_t i = 0; i < dstN; ++i) {
    const double p = (i + 0.5) * scale - 0.5;
    int32_t lo = 0, hi = srcN - 1;
    switch (f) {
      case Family::Nearest: {
        const int32_t n = std::min(static_cast<int32_t>((i + 0.5) * scale), srcN - 1);
        a.index.push_back(n);
        a.fraction.push_back(0.0f);
        // Continues the for loop, not the switch, so nearest skips the floor and clamp steps and
        // stores a zero fraction.
        continue;
      }
      case Family::Linear:
        // The linear kernels also read sample n + 1, so the last base is srcN - 2.
        hi = srcN - 2;
        break;
      case Family::Cubic:
      case Family::CubicByFactor:
        // Four taps, n - 1 to n + 2, stay inside the source for n from 1 to srcN - 3. This needs
        // at least four source samples, or lo would exceed hi.
        lo = 1;
        hi = srcN - 3;
        break;
      case Family::Lanczos3:
        // Six taps, n - 2 to n + 3, which needs at least six source samples.
        lo = 2;
        hi = srcN - 4;
        break;
      // Only the base sample is held inside the region here; its outer taps may fall beyond the
      // edge, and a region of a single sample is still valid.
      case Family::Lanczos3ByFactor:
        break;
    }
    int32_t n = static_cast<int32_t>(std::floor(p));
    double t = p - n;
    if (f == Family::Linear || f == Family::Cubic || f == Family::Lanczos3 || f == Family::Lanczos3ByFactor) {
      if (n < lo) {
        n = lo;
        t = 0.0;
      }
      if (n > hi) {
        // For linear, the fraction 1 at base srcN - 2 puts all weight on the last sample: p =
        // 8.235 of 9 samples becomes n = 7, t = 1. The other families restart at fraction 0 on
        // their last allowed base.
        t = f == Family::Linear ? 1.0 : 0.0;
        n = hi;
      }
    } else {  // by-factor cubic: the window moves inward, the fraction follows
      const int32_t m = std::clamp(n, lo, hi);
      // The fraction is measured from the moved base and so can leave 0 to 1. With 9 samples, p =
      // 0.294 gives m = 1 and t = -0.706, while p = 8.235 gives m = 6 and 2.235, cut to 2. The
      // limits -1 and 2 are the outermost taps of the window.
      t = std::clamp(p - m, -1.0, 2.0);
      n = m;
    }
    a.index.push_back(n);
    a.fraction.push_back(static_cast<float>(t));
  }
  return a;
}

template <typename T>
void FillRandom(T* p, size_t n, std::mt19937& rng) {
  for (size_t i = 0; i < n; ++i) {
    // Integers are drawn as int and narrowed, since the standard distributions are not defined for
    // 8-bit types. The floats reach below 0 and above 255.
    if constexpr (std::is_same_v<T, float>)
      p[i] = std::uniform_real_distribution<float>(-50.0f, 300.0f)(rng);
    else if constexpr (std::is_same_v<T, int16_t>)
      p[i] = static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(rng));
    else if constexpr (std::is_same_v<T, uint16_t>)
      p[i] = static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 65535)(rng));
    else
      p[i] = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
  }
}

void FillSamples(Type t, uint8_t* p, size_t elements, std::mt19937& rng) {
  switch (t) {
    case U8:
      FillRandom(p, elements, rng);
      break;
    case U16:
      FillRandom(reinterpret_cast<uint16_t*>(p), elements, rng);
      break;
    case S16:
      FillRandom(reinterpret_cast<int16_t*>(p), elements, rng);
      break;
    case F32:
      FillRandom(reinterpret_cast<float*>(p), elements, rng);
      break;
  }
}

// Weights of one axis in the family's table format, 64-byte aligned.
std::unique_ptr<Block> MakeWeights(Family f, Type t, const Axis& a, bool columns, uint32_t seed) {
  const int32_t n = static_cast<int32_t>(a.index.size());
  std::unique_ptr<Block> b;
  // Integer linear weights are 14-bit fixed point, where 16384 stands for one. Columns store a
  // pair for the two taps and rows only the second weight, hence 4 or 2 bytes per sample.
  if (f == Family::Linear && t != F32) {
    b = std::make_unique<Block>(static_cast<size_t>(n) * (columns ? 4 : 2));
    uint16_t* w = reinterpret_cast<uint16_t*>(b->data);
    for (int32_t i = 0; i < n; ++i) {
      // A fraction of 0.3 gives 4915.2, truncated to 4915, and the column pair 11469 and 4915.
      // Deriving the first weight by subtraction keeps each pair at exactly 16384, also for the
      // fraction 1.0 of the last sample, which gives 0 and 16384.
      const uint16_t q = static_cast<uint16_t>(std::min(16384.0, std::trunc(a.fraction[i] * 16384.0 + 1e-7)));
      if (columns) {
        w[2 * i] = static_cast<uint16_t>(16384 - q);
        w[2 * i + 1] = q;
      } else {
        w[i] = q;
      }
    }
  } else if (f == Family::Linear || f == Family::CubicByFactor) {
    b = std::make_unique<Block>(static_cast<size_t>(n) * 4);
    std::memcpy(b->data, a.fraction.data(), static_cast<size_t>(n) * 4);
  } else if (f == Family::Cubic) {
    b = std::make_unique<Block>(static_cast<size_t>(n) * 16);
    float* w = reinterpret_cast<float*>(b->data);
    // Four floats per sample. The seed picks the cubic, and because RunCase passes the same seed
    // for both axes, rows and columns get the same one.
    switch (seed % 4) {
      case 0:
        MakeLagrangeCubicWeights(a.fraction.data(), n, w);
        break;
      case 1:
        MakeBSplineCubicWeights(a.fraction.data(), n, w);
        break;
      case 2:
        MakeCatmullRomWeights(a.fraction.data(), n, w);
        break;
      default:
        MakeCubicB05C03Weights(a.fraction.data(), n, w);
        break;
    }
  } else if (f == Family::Lanczos3 || f == Family::Lanczos3ByFactor) {
    b = std::make_unique<Block>(static_cast<size_t>(n) * 24);
    MakeLanczos3Weights(a.fraction.data(), n, reinterpret_cast<float*>(b->data));
  } else {
    // Nearest has no weights; the small block just gives the caller a valid object.
    b = std::make_unique<Block>(4);
  }
  return b;
}

}  // namespace

const ResizeKernelTable& TableOf(int which) {
  // Every value other than 0 and 1 selects the tiers 4-5 table.
  return which == 0 ? ResizeKernelTableT0 : which == 1 ? ResizeKernelTable_T3 : ResizeKernelTable_T4to5;
}

// Serves as the test name suffix, so it may hold only letters, digits and underscores and must
// differ between cases. The seed is not part of it: two cases that differ only in their seed would
// collide. An example is linear_u8_ch3of4_9x8_to_2x3_bottomup.
std::string Case::Name() const {
  // Indexed by the enum values, so the order here must follow Family, and that of types must
  // follow Type.
  static const char* families[] = {"nearest", "linear", "lagrange", "cubic", "lanczos3bf", "lanczos3"};
  static const char* types[] = {"u8", "u16", "f32", "s16"};
  std::string s = std::string(families[static_cast<int>(family)]) + "_" + types[type] + "_";
  s += layout.plane ? "plane" : "ch" + std::to_string(layout.channels) + "of" + std::to_string(layout.pixelStride);
  s += "_" + std::to_string(srcW) + "x" + std::to_string(srcH) + "_to_" + std::to_string(dstW) + "x" +
       std::to_string(dstH);
  if (negativeStep) s += "_bottomup";
  if (family == Family::Lanczos3ByFactor)
    s += "_at" + std::to_string(regionX) + "_" + std::to_string(regionY) + (singleRowAdvance ? "_single" : "");
  return s;
}

// Steps and offsets are counted in elements; only pointer arithmetic on bytes and dstStepBytes
// multiply by the element size. A by-factor case must not use S16, because those slot groups hold
// three sample types and are indexed with the type directly.
Outcome RunCase(const Case& c) {
  std::mt19937 rng(c.seed);
  const int32_t es = ElementSize(c.type);
  const int32_t stride = c.layout.plane ? 1 : c.layout.pixelStride;
  const int32_t outChannels = c.layout.plane ? 1 : c.layout.channels;
  const int32_t pad = 3;  // elements after each source row
  const int32_t srcRowElements = c.srcW * stride + pad;
  Block src(static_cast<size_t>(srcRowElements) * c.srcH * es);
  FillSamples(c.type, src.data, static_cast<size_t>(srcRowElements) * c.srcH, rng);
  const int32_t srcStep = c.negativeStep ? -srcRowElements : srcRowElements;
  // A bottom-up source starts at the last row in memory and walks back. With 8 rows of 35 elements
  // the base is element 245 and the step -35, so row 2 is at offset -70, which is memory row 5.
  uint8_t* srcBase = c.negativeStep ? src.data + static_cast<size_t>(srcRowElements) * (c.srcH - 1) * es : src.data;

  // The region that the kernel sees: the whole source, except for the
  // Lanczos-3 by-factor kernels, which get a region with the image around it.
  const bool byFactorL3 = c.family == Family::Lanczos3ByFactor;
  const int32_t rx = byFactorL3 ? c.regionX : 0;
  const int32_t ry = byFactorL3 ? c.regionY : 0;
  Axis cols = MakeAxis(c.family, c.srcW - rx, c.dstW);
  Axis rows = MakeAxis(c.family, c.srcH - ry, c.dstH);
  if (byFactorL3 && c.singleRowAdvance) {
    // Enlarging: base rows advance by at most one.
    for (int32_t i = 1; i < c.dstH; ++i) rows.index[i] = std::min(rows.index[i], rows.index[i - 1] + 1);
  }
  // When shrinking, the first base can lie further in: 9 rows to 3 put it at row 1. Only the index
  // changes, and the row keeps the weights of its original fraction.
  if (byFactorL3) rows.index[0] = 0;  // the driver's first base row is the region's first row
  std::vector<int32_t> rowOffsets(c.dstH), colOffsets(c.dstW);
  for (int32_t i = 0; i < c.dstH; ++i) rowOffsets[i] = rows.index[i] * srcStep;
  for (int32_t j = 0; j < c.dstW; ++j) colOffsets[j] = cols.index[j] * stride;
  auto colWeights = MakeWeights(c.family, c.type, cols, true, c.seed);
  auto rowWeights = MakeWeights(c.family, c.type, rows, false, c.seed);
  // Signed arithmetic is required because srcStep may be negative. The offsets stay relative to
  // this origin, and the image left of and above it remains readable at negative offsets.
  const uint8_t* kernelSrc =
      srcBase + (static_cast<ptrdiff_t>(ry) * srcStep + static_cast<ptrdiff_t>(rx) * stride) * es;

  // Destination: rows with slack on both sides; filled at random once.
  const int32_t dstRowElements = c.dstW * stride + 5;
  const int32_t dstRows = c.dstH;
  Outcome out;
  out.dstStepBytes = dstRowElements * es;
  // The tail of 2 * kGuardBytes belongs to the compared bytes, so a write past the last row shows
  // up as a difference from before.
  out.before.resize(static_cast<size_t>(dstRowElements) * dstRows * es + 2 * kGuardBytes);
  for (auto& b : out.before) b = static_cast<uint8_t>(rng());
  if (c.type == F32) {  // keep the untouched floats ordinary numbers
    float* f = reinterpret_cast<float*>(out.before.data());
    for (size_t i = 0; i < out.before.size() / 4; ++i) f[i] = static_cast<float>(i % 97);
  }
  // Odd seeds put the first written element off a 16-byte boundary.
  const size_t lead = kGuardBytes + (c.seed % 2 ? 8 : 0);
  const size_t workElements = static_cast<size_t>(c.dstW) * outChannels;
  // Integer linear rows take 2 bytes per element and the other families a float. For 33 pixels of
  // 3 channels that is 198 or 396 bytes, and the guard starts right behind, so even a small
  // overrun is seen.
  const size_t workBytes = workElements * ((c.family == Family::Linear && c.type != F32) ? 2 : 4);

  for (int which = 0; which < 3; ++which) {
    const ResizeKernelTable& t = TableOf(which);
    // The lead is zero-filled and stays outside the compared bytes; it catches writes before the
    // destination.
    std::vector<uint8_t> dst(lead, 0);
    dst.insert(dst.end(), out.before.begin(), out.before.end());
    uint8_t* d = dst.data() + lead;
    std::vector<std::unique_ptr<Block>> buffers;
    for (int k = 0; k < 6; ++k) buffers.push_back(std::make_unique<Block>(workBytes));
    float* f[6];
    for (int k = 0; k < 6; ++k) f[k] = reinterpret_cast<float*>(buffers[k]->data);
    const int32_t dstStep = dstRowElements;
    const int32_t ty = c.type;
    const bool plane = c.layout.plane;
    const bool one = plane || c.layout.channels == 1;
    switch (c.family) {
      case Family::Nearest:
        // The row offsets already contain the source step, so nearest is called without it. The
        // three-channel slot serves both 3-element and 4-element pixels through the stride.
        if (one)
          t.nearestCh1[ty](kernelSrc, d, dstStep, c.dstW, c.dstH, rowOffsets.data(), colOffsets.data());
        else if (c.layout.channels == 4)
          t.nearestCh4[ty](kernelSrc, d, dstStep, c.dstW, c.dstH, rowOffsets.data(), colOffsets.data());
        else
          t.nearestCh3[ty](kernelSrc, d, dstStep, c.dstW, c.dstH, rowOffsets.data(), colOffsets.data(),
                           c.layout.pixelStride);
        break;
      case Family::Linear:
        if (one)
          t.linearPlane[ty](kernelSrc, d, srcStep, dstStep, c.dstW, c.dstH, rowOffsets.data(), colOffsets.data(),
                            rowWeights->data, colWeights->data, f[0], f[1]);
        else
          t.linearPacked[ty](kernelSrc, d, srcStep, dstStep, c.dstW, c.dstH, rowOffsets.data(), colOffsets.data(),
                             rowWeights->data, colWeights->data, f[0], f[1], c.layout.pixelStride, c.layout.channels);
        break;
      case Family::CubicByFactor:
      case Family::Cubic: {
        const float* rw = reinterpret_cast<const float*>(rowWeights->data);
        const float* cw = reinterpret_cast<const float*>(colWeights->data);
        // Both cubic families share one signature, but the weights differ: one fraction per sample
        // by factor, four floats per sample otherwise. The slot and the table from MakeWeights
        // must therefore follow the same family.
        const bool bf = c.family == Family::CubicByFactor;
        if (one)
          (bf ? t.cubicPlaneByFactor[ty] : t.cubicPlane[ty])(kernelSrc, d, srcStep, dstStep, c.dstW, c.dstH,
                                                             rowOffsets.data(), colOffsets.data(), rw, cw, f[0], f[1],
                                                             f[2], f[3]);
        else
          (bf ? t.cubicPackedByFactor[ty] : t.cubicPacked[ty])(kernelSrc, d, srcStep, dstStep, c.dstW, c.dstH,
                                                               rowOffsets.data(), colOffsets.data(), rw, cw, f[0], f[1],
                                                               f[2], f[3], c.layout.pixelStride, c.layout.channels);
        break;
      }
      case Family::Lanczos3: {
        const float* rw = reinterpret_cast<const float*>(rowWeights->data);
        const float* cw = reinterpret_cast<const float*>(colWeights->data);
        if (one)
          t.lanczos3Plane[ty](kernelSrc, d, srcStep, dstStep, c.dstW, c.dstH, rowOffsets.data(), colOffsets.data(), rw,
                              cw, f[0], f[1], f[2], f[3], f[4], f[5]);
        else
          t.lanczos3Packed[ty](kernelSrc, d, srcStep, dstStep, c.dstW, c.dstH, rowOffsets.data(), colOffsets.data(), rw,
                               cw, f[0], f[1], f[2], f[3], f[4], f[5], c.layout.pixelStride, c.layout.channels);
        break;
      }
      case Family::Lanczos3ByFactor: {
        const float* rw = reinterpret_cast<const float*>(rowWeights->data);
        const float* cw = reinterpret_cast<const float*>(colWeights->data);
        const int32_t single = c.singleRowAdvance ? 1 : 0;
        // The extra arguments tell the kernel how many columns and rows exist before the origin
        // and how large the region is, which it needs to find the source edges.
        if (one)
          t.lanczos3PlaneByFactor[ty](kernelSrc, d, srcStep, dstStep, c.dstW, c.dstH, rowOffsets.data(),
                                      colOffsets.data(), rw, cw, f[0], f[1], f[2], f[3], f[4], f[5], rx, ry,
                                      c.srcW - rx, c.srcH - ry, single);
        else
          t.lanczos3PackedByFactor[ty](kernelSrc, d, srcStep, dstStep, c.dstW, c.dstH, rowOffsets.data(),
                                       colOffsets.data(), rw, cw, f[0], f[1], f[2], f[3], f[4], f[5], rx, ry,
                                       c.srcW - rx, c.srcH - ry, single, c.layout.pixelStride, c.layout.channels);
        break;
      }
    }
    // The flag starts true and is only ever cleared, so one damaged buffer out of six is enough.
    for (auto& b : buffers) out.guardsIntact[which] = out.guardsIntact[which] && b->Intact();
    out.dst[which].assign(d, d + out.before.size());
    out.guardsIntact[which] =
        out.guardsIntact[which] &&
        std::all_of(dst.begin(), dst.begin() + static_cast<ptrdiff_t>(lead), [](uint8_t v) { return v == 0; });
  }
  return out;
}

}  // namespace rsz35
