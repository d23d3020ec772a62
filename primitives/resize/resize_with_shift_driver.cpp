/*
 * Runs a resize whose arguments are already checked: it turns the mapped rectangle into per-column
 * and per-row tables of source offsets and weights, then hands them to the kernels for the mode
 * and sample type. RunResizeWithShiftWith fills one Geometry and one Planes record and picks the
 * mode's runner, which carves its tables from the caller's buffer. In the linear, cubic and
 * Lanczos-3 modes border kernels write the strips along the image edges and interior kernels the
 * rest. Area average branches off before any carving. The state kept between calls is a
 * mutex-guarded store of cubic axes.
 */
#include "primitives/resize/resize_with_shift_driver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>
#include <mutex>
#include <memory>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/resize/kernels/resize_border_kernels.h"
#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/resize/kernels/resize_weights.h"
#include "primitives/resize/resize_types.h"
#include "primitives/resize/resize_with_shift_area_average.h"
#include "primitives/resize/resize_with_shift_kernel_set.h"

namespace {

// Carves the caller's buffer into aligned regions, in order.
class BufferCarver {
 public:
  // The carver knows the start of the buffer but not its length. What a runner takes, in count and
  // alignment, must stay within the formula for its mode in GetResizeWithShiftBufferSize_T0.
  explicit BufferCarver(void* buffer) : next_(reinterpret_cast<uintptr_t>(buffer)) {}

  template <typename T>
  T* Take(size_t alignment, int64_t count) {
    // Rounds up to the next multiple of the alignment, which must be a power of two for the mask
    // to work: address 0x1004 with alignment 16 becomes 0x1010.
    next_ = (next_ + alignment - 1) & ~(uintptr_t{alignment} - 1);
    T* p = reinterpret_cast<T*>(next_);
    // A zero or negative count takes no bytes, yet the pointer returned is still aligned and not
    // to be read through.
    next_ += static_cast<uintptr_t>(std::max<int64_t>(count, 0)) * sizeof(T);
    return p;
  }

 private:
  uintptr_t next_;
};

// Kernel member of a sample type: 0 U8, 1 U16, 3 S16, anything else F32.
int MemberIndex(int32_t sampleType) { return sampleType == 0 || sampleType == 1 || sampleType == 3 ? sampleType : 2; }

int32_t SampleSize(int32_t sampleType) {
  switch (MemberIndex(sampleType)) {
    case 0:
      return 1;
    case 1:
    case 3:
      return 2;
    default:
      return 4;
  }
}

// Right shift that turns a step in bytes into a step in samples.
int32_t StepShift(int32_t sampleType) { return SampleSize(sampleType) == 1 ? 0 : SampleSize(sampleType) == 2 ? 1 : 2; }

// Strip counts of one axis: low[k] counts positions s < k, high[k]
// positions s >= size - 1 - k (k = 0 outer, 1 mid, 2 full for Lanczos-3).
struct AxisStrips {
  // The counts are nested, low[0] <= low[1] <= low[2], and likewise for high. Positions rise along
  // the axis, so low[k] is also the index of the first position outside that strip. Doubling a
  // 4-pixel row gives s = -0.25, 0.25, 0.75, 1.25, 1.75, 2.25, 2.75, 3.25: low is 1, 3 and high is
  // 1, 3 for k = 0, 1, which leaves six interior columns for linear and two for cubic.
  int32_t low[3] = {0, 0, 0};
  int32_t high[3] = {0, 0, 0};
};

// Source positions of one axis at pixel centres, in absolute destination
// coordinates: offsets of the tap at floor(s) (index times `unit`), the
// fraction handed to `onFraction`, and the strip counts up to class `classes`.
template <typename OnFraction>
AxisStrips BuildAxis(int32_t first, int32_t count, double inv, double origin, int32_t size, int64_t unit, int classes,
                     int32_t* offsets, OnFraction onFraction) {
  AxisStrips t;
  for (int32_t j = 0; j < count; ++j) {
    // The 0.5 added maps the centre of the destination pixel, and the 0.5 subtracted makes whole
    // values of s fall on source pixel centres. The first pixel of a doubled row gives 0.5 * 0.5 -
    // 0.5 = -0.25.
    double s = (static_cast<double>(first) + j + 0.5) * inv - 0.5 + origin;
    // Floor rather than truncation, so that the fraction stays non-negative: -0.25 gives tap -1
    // and fraction 0.75, where truncation would give tap 0 and -0.25.
    double fl = std::floor(s);
    // The checker keeps floor(s) within -1 .. size - 1; the clamp only
    // guards the offsets against absurd mappings. Strip kernels class
    // their edge taps by position, so it never changes a result.
    double clamped = std::clamp(fl, -1.0, static_cast<double>(size - 1));
    // The product is formed in 64 bits before it is narrowed. An offset can be negative, one unit
    // before the image, for positions in the low strip; the interior kernels are handed the tables
    // from past that strip.
    offsets[j] = static_cast<int32_t>(static_cast<int64_t>(clamped) * unit);
    onFraction(j, s - fl);
    for (int k = 0; k < classes; ++k) {
      // Classed by the unrounded position, not the clamped one. A filter reading taps floor(s) - k
      // to floor(s) + k + 1 stays inside the source exactly when s is in neither strip k.
      if (s < k) ++t.low[k];
      if (s >= size - 1 - k) ++t.high[k];
    }
  }
  return t;
}

// What the mode runners need to know of one call. The steps stay zero until the area-average
// branch has been passed, because that mode works with byte steps.
struct Geometry {
  int32_t srcW, srcH, srcStep, dstStep;  // steps in elements
  int32_t dstX0, dstY0, width, height;
  double invXFactor, invYFactor, xOrigin, yOrigin;
  int32_t pixelStride, channels, member, sampleSize;
  bool plane;  // one-plane kernels (one channel, or planar)
  const ResizeWithShiftKernelSet* kernels;
};

// The image, or its planes, with the destination already at the mapped
// rectangle's first pixel.
struct Planes {
  // Packed images use slot 0 alone; planar ones fill three or four slots.
  const void* src[4];
  void* dst[4];
  int count;
};

// Distance between neighbouring pixels in samples, used for source offsets and destination
// positions alike. A plane has one sample per pixel whatever pixelStride says.
int64_t ColumnUnit(const Geometry& g) { return g.plane ? 1 : g.pixelStride; }

// Destination of the inner rectangle: `top` rows and `left` pixels on.
void* InnerDestination(const Geometry& g, void* dst, int32_t top, int32_t left) {
  // The sum is in samples and is scaled to bytes at the end. With 2 rows, 3 pixels, a step of 100
  // samples, a stride of 4 and 2-byte samples it is (200 + 12) * 2 = 424 bytes.
  return static_cast<uint8_t*>(dst) +
         (static_cast<ptrdiff_t>(top) * g.dstStep + static_cast<ptrdiff_t>(left) * ColumnUnit(g)) * g.sampleSize;
}

void RunNearest(const Geometry& g, const Planes& planes, BufferCarver& carver) {
  int32_t* columnOffsets = carver.Take<int32_t>(16, g.width);
  int32_t* rowOffsets = carver.Take<int32_t>(16, g.height);
  // The source pixel whose area holds the destination centre; a centre on
  // a boundary takes the lower pixel. Clamped to the image, so a centre a
  // hair past the region's last pixel never reads beyond the row.
  for (int32_t j = 0; j < g.width; ++j) {
    // The 1e-10 decides ties. At half size the first centre maps to 0.5 * 2 = 1.0, the boundary
    // between pixels 0 and 1, and the small subtraction makes it truncate to 0.
    int32_t ix = TruncateToInt32((g.dstX0 + j + 0.5) * g.invXFactor - 1e-10 + g.xOrigin);
    columnOffsets[j] = static_cast<int32_t>(std::clamp(ix, 0, g.srcW - 1) * ColumnUnit(g));
  }
  for (int32_t i = 0; i < g.height; ++i) {
    int32_t iy = TruncateToInt32((g.dstY0 + i + 0.5) * g.invYFactor - 1e-10 + g.yOrigin);
    rowOffsets[i] = static_cast<int32_t>(static_cast<int64_t>(std::clamp(iy, 0, g.srcH - 1)) * g.srcStep);
  }
  // The offset tables depend on the geometry alone, so they are built once and serve all planes.
  const ResizeKernelTable& table = *g.kernels->interior;
  for (int p = 0; p < planes.count; ++p) {
    if (g.plane)
      table.nearestCh1[g.member](planes.src[p], planes.dst[p], g.dstStep, g.width, g.height, rowOffsets, columnOffsets);
    else if (g.channels == 3)
      table.nearestCh3[g.member](planes.src[p], planes.dst[p], g.dstStep, g.width, g.height, rowOffsets, columnOffsets,
                                 g.pixelStride);
    else
      table.nearestCh4[g.member](planes.src[p], planes.dst[p], g.dstStep, g.width, g.height, rowOffsets, columnOffsets);
  }
}

// Linear resize: builds both axes, lets the border kernels write the outer strips, then runs the
// interior kernel on what is left. The order matters, because the weight tables are changed
// between the two passes.
void RunLinear(const Geometry& g, const Planes& planes, BufferCarver& carver) {
  const ResizeWithShiftKernelSet& k = *g.kernels;
  const bool isFloat = g.member == 2;
  const int32_t W = g.width;
  const int32_t H = g.height;
  int32_t* columnOffsets = carver.Take<int32_t>(16, W);
  int32_t* rowOffsets = carver.Take<int32_t>(16, H);

  // F32 samples take the fractions as weights; the others Q14 weights
  // w = trunc(f * 16384 + 1e-7) of the unrounded fraction, columns as the
  // pair (16384 - w, w).
  void* columnWeights;
  void* rowWeights;
  AxisStrips cols, rows;
  if (isFloat) {
    float* cf = carver.Take<float>(32, W);
    float* rf = carver.Take<float>(32, H);
    cols = BuildAxis(g.dstX0, W, g.invXFactor, g.xOrigin, g.srcW, ColumnUnit(g), 1, columnOffsets,
                     [cf](int32_t j, double f) { cf[j] = static_cast<float>(f); });
    rows = BuildAxis(g.dstY0, H, g.invYFactor, g.yOrigin, g.srcH, g.srcStep, 1, rowOffsets,
                     [rf](int32_t i, double f) { rf[i] = static_cast<float>(f); });
    columnWeights = cf;
    rowWeights = rf;
  } else {
    // A pair of 16-bit weights takes 4 bytes per column, the same as one float. This lets the size
    // query do without the sample type.
    uint16_t* cw = carver.Take<uint16_t>(32, 2 * static_cast<int64_t>(W));
    uint16_t* rw = carver.Take<uint16_t>(32, H);
    cols = BuildAxis(g.dstX0, W, g.invXFactor, g.xOrigin, g.srcW, ColumnUnit(g), 1, columnOffsets,
                     [cw](int32_t j, double f) {
                       // A fraction of 0.25 gives w = 4096 and the pair (12288, 4096). Taking the
                       // first weight as the complement keeps the sum at exactly 16384, and a
                       // fraction that rounds up to 1 gives (0, 16384), which still fits 16 bits.
                       int32_t w = TruncateToInt32(f * 16384 + 1e-7);
                       cw[2 * j] = static_cast<uint16_t>(16384 - w);
                       cw[2 * j + 1] = static_cast<uint16_t>(w);
                     });
    rows = BuildAxis(g.dstY0, H, g.invYFactor, g.yOrigin, g.srcH, g.srcStep, 1, rowOffsets,
                     [rw](int32_t i, double f) { rw[i] = static_cast<uint16_t>(TruncateToInt32(f * 16384 + 1e-7)); });
    columnWeights = cw;
    rowWeights = rw;
  }
  const int32_t top = rows.low[0], bottom = rows.high[0], left = cols.low[0], right = cols.high[0];
  const int32_t IW = W - left - right;
  const int32_t IH = H - top - bottom;
  // Two rows as wide as the interior, not the full rectangle, so they can be sized only after the
  // strips are counted.
  const int64_t ringElements = static_cast<int64_t>(std::max(IW, 0)) * g.channels;
  void* ringA;
  void* ringB;
  if (isFloat) {
    ringA = carver.Take<float>(32, ringElements);
    ringB = carver.Take<float>(32, ringElements);
  } else {
    ringA = carver.Take<uint16_t>(32, ringElements);
    ringB = carver.Take<uint16_t>(16, ringElements);
  }
  // Every plane's border strips read the whole tables; the interior then
  // reads them from its own first column and row, moved to the start.
  for (int p = 0; p < planes.count; ++p) {
    if (g.plane)
      k.linearPlane[g.member](planes.src[p], planes.dst[p], g.srcStep, g.dstStep, g.srcW, g.srcH, W, H, rowOffsets,
                              columnOffsets, rowWeights, columnWeights, top, bottom, left, right);
    else
      k.linearPacked[g.member](planes.src[p], planes.dst[p], g.srcStep, g.dstStep, g.srcW, g.srcH, W, H, rowOffsets,
                               columnOffsets, rowWeights, columnWeights, top, bottom, left, right, g.pixelStride,
                               g.channels);
  }
  // With no interior the border strips have covered the rectangle and the tables need not be
  // moved.
  if (IW <= 0 || IH <= 0) return;
  if (isFloat) {
    // The source comes first and the destination second. The two ranges can overlap, so a
    // replacement mover must read samples before it overwrites them. Afterwards the interior's
    // weights start at the table's 32-byte aligned address whatever the value of left, but the
    // tables no longer match the full rectangle, which is why the border pass has a plane loop of
    // its own.
    k.moveSamples32(static_cast<const float*>(columnWeights) + left, columnWeights, W - left);
    k.moveSamples32(static_cast<const float*>(rowWeights) + top, rowWeights, H - top);
  } else {
    // Columns hold two weights each, so both the start and the count are doubled; rows hold one.
    k.moveSamples16(static_cast<const uint16_t*>(columnWeights) + 2 * left, columnWeights, 2 * (W - left));
    k.moveSamples16(static_cast<const uint16_t*>(rowWeights) + top, rowWeights, H - top);
  }
  const ResizeKernelTable& table = *k.interior;
  for (int p = 0; p < planes.count; ++p) {
    void* inner = InnerDestination(g, planes.dst[p], top, left);
    if (g.plane)
      table.linearPlane[g.member](planes.src[p], inner, g.srcStep, g.dstStep, IW, IH, rowOffsets + top,
                                  columnOffsets + left, rowWeights, columnWeights, ringA, ringB);
    else
      table.linearPacked[g.member](planes.src[p], inner, g.srcStep, g.dstStep, IW, IH, rowOffsets + top,
                                   columnOffsets + left, rowWeights, columnWeights, ringA, ringB, g.pixelStride,
                                   g.channels);
  }
}

// Offsets, f32 fractions and strip counts of both axes for the cubic and
// Lanczos-3 modes.
struct SeparableAxes {
  // The pointers lead into the caller's buffer and are good for the current call only.
  int32_t* columnOffsets;
  int32_t* rowOffsets;
  float* columnFractions;
  float* rowFractions;
  AxisStrips cols, rows;
};

// Takes the regions in a fixed order, both offset tables and then both fraction tables, and fills
// them. The caller goes on carving after them.
SeparableAxes BuildSeparableAxes(const Geometry& g, BufferCarver& carver, size_t fractionAlignment, int classes) {
  SeparableAxes a;
  a.columnOffsets = carver.Take<int32_t>(16, g.width);
  a.rowOffsets = carver.Take<int32_t>(16, g.height);
  a.columnFractions = carver.Take<float>(fractionAlignment, g.width);
  a.rowFractions = carver.Take<float>(fractionAlignment, g.height);
  float* cf = a.columnFractions;
  float* rf = a.rowFractions;
  a.cols = BuildAxis(g.dstX0, g.width, g.invXFactor, g.xOrigin, g.srcW, ColumnUnit(g), classes, a.columnOffsets,
                     [cf](int32_t j, double f) { cf[j] = static_cast<float>(f); });
  a.rows = BuildAxis(g.dstY0, g.height, g.invYFactor, g.yOrigin, g.srcH, g.srcStep, classes, a.rowOffsets,
                     [rf](int32_t i, double f) { rf[i] = static_cast<float>(f); });
  return a;
}

// One axis of the cubic modes, a pure function of its key: the tap offsets,
// four weights per position and the strip counts. The process keeps the
// axes built last, so a picture resized band by band, plane by plane and
// frame by frame builds them once while its geometry holds; any change of
// an input that decides them (the weight maker included) builds anew. A
// kept axis is copied into the caller's buffer, where the kernels read it
// as if just built.
struct CubicAxisKey {
  // Doubles are compared exactly, so the smallest change of factor or shift is a miss. Nothing
  // marks a key as columns or rows: equal keys give equal tables and may share an entry. Bands of
  // one picture share the column axis, while a band with another first row or height has a row
  // axis of its own.
  ResizeWeightMakerFn make;
  int32_t first, count, size;
  int64_t unit;
  double inv, origin;

  bool operator==(const CubicAxisKey& o) const {
    return make == o.make && first == o.first && count == o.count && size == o.size && unit == o.unit && inv == o.inv &&
           origin == o.origin;
  }
};

struct CubicAxis {
  CubicAxisKey key;
  std::vector<int32_t> offsets;
  std::vector<float> weights;
  AxisStrips strips;
};

class CubicAxisStore {
 public:
  // Hands out shared ownership, so an axis being copied by one thread stays alive when another
  // thread replaces or clears its slot.
  std::shared_ptr<const CubicAxis> Find(const CubicAxisKey& key) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const std::shared_ptr<const CubicAxis>& a : axes_)
      if (a && a->key == key) return a;
    return nullptr;
  }
  // Looks for the key again because two threads can miss the same axis and both build it; the
  // later one is dropped instead of filling a second slot.
  void Keep(std::shared_ptr<const CubicAxis> axis) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const std::shared_ptr<const CubicAxis>& a : axes_)
      if (a && a->key == axis->key) return;
    // Slots are replaced in the order they were filled, and a Find does not renew an axis. After
    // sixteen different axes the seventeenth goes into slot 0.
    axes_[next_] = std::move(axis);
    next_ = (next_ + 1) % kAxes;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    for (std::shared_ptr<const CubicAxis>& a : axes_) a.reset();
    next_ = 0;
  }

 private:
  // Columns and rows of the planes and bands of a few conversions.
  static constexpr int kAxes = 16;
  // Guards both the slots and next_. The axes themselves are const once kept, so they are read
  // without it.
  std::mutex lock_;
  std::shared_ptr<const CubicAxis> axes_[kAxes];
  int next_ = 0;
};

// A local static is built on first use, and the language makes that first use thread-safe.
CubicAxisStore& KeptCubicAxes() {
  static CubicAxisStore store;
  return store;
}

// An axis into the caller's buffer in two steps, as the buffer is carved:
// the offsets and strip counts (copied from a kept axis, else built with
// their fractions), then, once the weights have their place, the weights
// (copied, else made from the fractions and the whole axis kept).
struct CubicAxisWork {
  CubicAxisKey key;
  int32_t* offsets;
  float* fractions;
  std::shared_ptr<const CubicAxis> kept;
  AxisStrips strips;
};

CubicAxisWork StartCubicAxis(const CubicAxisKey& key, int32_t* offsets, float* fractions) {
  // On a hit the fractions region stays unwritten, so nothing may read it unless kept is null.
  CubicAxisWork w{key, offsets, fractions, KeptCubicAxes().Find(key), {}};
  if (w.kept) {
    std::copy_n(w.kept->offsets.data(), w.kept->offsets.size(), offsets);
    w.strips = w.kept->strips;
  } else {
    w.strips = BuildAxis(key.first, key.count, key.inv, key.origin, key.size, key.unit, 2, offsets,
                         [fractions](int32_t j, double f) { fractions[j] = static_cast<float>(f); });
  }
  return w;
}

// Second step for a record from StartCubicAxis; its offsets and fractions must still be intact in
// the buffer. After a miss it also copies the finished axis into the store.
void FinishCubicAxis(const CubicAxisWork& w, float* weights) {
  if (w.kept) {
    std::copy_n(w.kept->weights.data(), w.kept->weights.size(), weights);
    return;
  }
  w.key.make(w.fractions, w.key.count, weights);
  const size_t n = static_cast<size_t>(std::max(w.key.count, 0));
  // The weights already stand in the caller's buffer, so running out of memory here costs the
  // reuse and not the result.
  try {
    auto axis = std::make_shared<CubicAxis>();
    axis->key = w.key;
    axis->offsets.assign(w.offsets, w.offsets + n);
    axis->weights.assign(weights, weights + 4 * n);
    axis->strips = w.strips;
    KeptCubicAxes().Keep(std::move(axis));
  } catch (const std::bad_alloc&) {
    // Not kept: the next call builds it again.
  }
}

void RunCubic(const Geometry& g, const Planes& planes, BufferCarver& carver, int32_t mode) {
  const ResizeWithShiftKernelSet& k = *g.kernels;
  const int32_t W = g.width;
  const int32_t H = g.height;
  // The table is indexed by distance from the first cubic mode, so the four mode numbers must be
  // consecutive and in the order of the makers in the kernel set.
  const ResizeWeightMakerFn make = k.cubicWeights[mode - InterpolationCubicLagrange];
  SeparableAxes a;
  a.columnOffsets = carver.Take<int32_t>(16, W);
  a.rowOffsets = carver.Take<int32_t>(16, H);
  a.columnFractions = carver.Take<float>(64, W);
  a.rowFractions = carver.Take<float>(64, H);
  // The axes are started before the rings are carved because the ring length comes from the strip
  // counts, and finished once the weights, which lie after the rings, have their place.
  const CubicAxisWork columns = StartCubicAxis({make, g.dstX0, W, g.srcW, ColumnUnit(g), g.invXFactor, g.xOrigin},
                                               a.columnOffsets, a.columnFractions);
  const CubicAxisWork rows =
      StartCubicAxis({make, g.dstY0, H, g.srcH, g.srcStep, g.invYFactor, g.yOrigin}, a.rowOffsets, a.rowFractions);
  a.cols = columns.strips;
  a.rows = rows.strips;
  // Index 0 counts positions left of the first pixel centre, index 1 those whose tap before
  // floor(s) would fall outside. The interior leaves out the wider strip, and the border kernel
  // gets both counts.
  const int32_t topOuter = a.rows.low[0], top = a.rows.low[1];
  const int32_t bottomOuter = a.rows.high[0], bottom = a.rows.high[1];
  const int32_t leftOuter = a.cols.low[0], left = a.cols.low[1];
  const int32_t rightOuter = a.cols.high[0], right = a.cols.high[1];
  const int32_t IW = W - left - right;
  const int32_t IH = H - top - bottom;
  const int64_t ringElements = static_cast<int64_t>(std::max(IW, 0)) * g.channels;
  float* ring[4];
  for (float*& r : ring) r = carver.Take<float>(64, ringElements);
  float* columnWeights = carver.Take<float>(32, 4 * static_cast<int64_t>(W));
  float* rowWeights = carver.Take<float>(32, 4 * static_cast<int64_t>(H));
  FinishCubicAxis(columns, columnWeights);
  FinishCubicAxis(rows, rowWeights);

  const ResizeKernelTable& table = *k.interior;
  for (int p = 0; p < planes.count; ++p) {
    const void* src = planes.src[p];
    void* dst = planes.dst[p];
    void* inner = InnerDestination(g, dst, top, left);
    if (g.plane) {
      k.cubicPlane[g.member](src, dst, g.srcStep, g.dstStep, g.srcW, g.srcH, W, H, a.rowOffsets, a.columnOffsets,
                             rowWeights, columnWeights, topOuter, bottomOuter, leftOuter, rightOuter, top, bottom, left,
                             right);
      // Offsets advance by one entry per position and weights by four. Unlike the linear runner
      // nothing is moved, so border and interior can run together for each plane.
      if (IW > 0 && IH > 0)
        table.cubicPlane[g.member](src, inner, g.srcStep, g.dstStep, IW, IH, a.rowOffsets + top, a.columnOffsets + left,
                                   rowWeights + 4 * top, columnWeights + 4 * left, ring[0], ring[1], ring[2], ring[3]);
    } else {
      k.cubicPacked[g.member](src, dst, g.srcStep, g.dstStep, g.srcW, g.srcH, W, H, a.rowOffsets, a.columnOffsets,
                              rowWeights, columnWeights, topOuter, bottomOuter, leftOuter, rightOuter, top, bottom,
                              left, right, g.pixelStride, g.channels);
      if (IW > 0 && IH > 0)
        table.cubicPacked[g.member](src, inner, g.srcStep, g.dstStep, IW, IH, a.rowOffsets + top,
                                    a.columnOffsets + left, rowWeights + 4 * top, columnWeights + 4 * left, ring[0],
                                    ring[1], ring[2], ring[3], g.pixelStride, g.channels);
    }
  }
}

void RunLanczos3(const Geometry& g, const Planes& planes, BufferCarver& carver) {
  const ResizeWithShiftKernelSet& k = *g.kernels;
  const int32_t W = g.width;
  const int32_t H = g.height;
  // Three strip classes, since six taps reach from floor(s) - 2 to floor(s) + 3. The interior is 2
  // <= s < size - 3; a 6-pixel source leaves just 2 <= s < 3.
  SeparableAxes a = BuildSeparableAxes(g, carver, 32, 3);
  const int32_t* t = a.rows.low;
  const int32_t* b = a.rows.high;
  const int32_t* l = a.cols.low;
  const int32_t* r = a.cols.high;
  const int32_t IW = W - l[2] - r[2];
  const int32_t IH = H - t[2] - b[2];
  const int64_t ringElements = static_cast<int64_t>(std::max(IW, 0)) * g.channels;
  float* ring[6];
  for (float*& row : ring) row = carver.Take<float>(32, ringElements);
  float* columnWeights = carver.Take<float>(32, 6 * static_cast<int64_t>(W));
  float* rowWeights = carver.Take<float>(32, 6 * static_cast<int64_t>(H));
  // These weights are made on every call; the store holds cubic axes only.
  k.lanczos3Weights(a.columnFractions, W, columnWeights);
  k.lanczos3Weights(a.rowFractions, H, rowWeights);

  const ResizeKernelTable& table = *k.interior;
  for (int p = 0; p < planes.count; ++p) {
    const void* src = planes.src[p];
    void* dst = planes.dst[p];
    void* inner = InnerDestination(g, dst, t[2], l[2]);
    if (g.plane) {
      // The border kernel is passed the column weights before the row weights, the reverse of the
      // interior call below. Both are float pointers, so the compiler would not notice a swap.
      k.lanczos3Plane[g.member](src, dst, g.srcStep, g.dstStep, g.srcW, g.srcH, W, H, a.rowOffsets, a.columnOffsets,
                                columnWeights, rowWeights, t[0], b[0], l[0], r[0], t[1], b[1], l[1], r[1], t[2], b[2],
                                l[2], r[2]);
      if (IW > 0 && IH > 0)
        table.lanczos3Plane[g.member](src, inner, g.srcStep, g.dstStep, IW, IH, a.rowOffsets + t[2],
                                      a.columnOffsets + l[2], rowWeights + 6 * t[2], columnWeights + 6 * l[2], ring[0],
                                      ring[1], ring[2], ring[3], ring[4], ring[5]);
    } else {
      k.lanczos3Packed[g.member](src, dst, g.srcStep, g.dstStep, g.srcW, g.srcH, W, H, a.rowOffsets, a.columnOffsets,
                                 columnWeights, rowWeights, t[0], b[0], l[0], r[0], t[1], b[1], l[1], r[1], t[2], b[2],
                                 l[2], r[2], g.pixelStride, g.channels);
      if (IW > 0 && IH > 0)
        table.lanczos3Packed[g.member](src, inner, g.srcStep, g.dstStep, IW, IH, a.rowOffsets + t[2],
                                       a.columnOffsets + l[2], rowWeights + 6 * t[2], columnWeights + 6 * l[2], ring[0],
                                       ring[1], ring[2], ring[3], ring[4], ring[5], g.pixelStride, g.channels);
    }
  }
}

}  // namespace

// Drops the kept cubic axes. A running call keeps its own reference, and later calls build what
// they need again.
void ClearResizeWithShiftTables() { KeptCubicAxes().Clear(); }

// Kernel set of tier 0. The groups of four are in the order U8, U16, F32, S16, which is what
// MemberIndex yields, and the groups follow the field order of the struct because they are matched
// by position.
const ResizeWithShiftKernelSet ResizeWithShiftKernelsT0 = {
    &ResizeKernelTableT0,
    {ResizeBorderLinearPackedU8, ResizeBorderLinearPackedU16, ResizeBorderLinearPackedF32, ResizeBorderLinearPackedS16},
    {ResizeBorderLinearPlaneU8, ResizeBorderLinearPlaneU16, ResizeBorderLinearPlaneF32, ResizeBorderLinearPlaneS16},
    {ResizeBorderCubicPackedU8, ResizeBorderCubicPackedU16, ResizeBorderCubicPackedF32, ResizeBorderCubicPackedS16},
    {ResizeBorderCubicPlaneU8, ResizeBorderCubicPlaneU16, ResizeBorderCubicPlaneF32, ResizeBorderCubicPlaneS16},
    {ResizeBorderLanczos3PackedU8, ResizeBorderLanczos3PackedU16, ResizeBorderLanczos3PackedF32,
     ResizeBorderLanczos3PackedS16},
    {ResizeBorderLanczos3PlaneU8, ResizeBorderLanczos3PlaneU16, ResizeBorderLanczos3PlaneF32,
     ResizeBorderLanczos3PlaneS16},
    {MakeLagrangeCubicWeights, MakeBSplineCubicWeights, MakeCatmullRomWeights, MakeCubicB05C03Weights},
    MakeLanczos3Weights,
    MoveSamples32,
    MoveSamples16,
    &AreaAverageSummersT0,
};

PrimitiveStatus RunResizeWithShift(const void* src, int32_t srcW, int32_t srcH, int32_t srcStep, void* dst,
                                   int32_t dstStep, int32_t dstX0, int32_t dstY0, int32_t width, int32_t height,
                                   double invXFactor, double invYFactor, double xOrigin, double yOrigin,
                                   double areaScale, int32_t mode, void* buffer, int32_t pixelStride, int32_t channels,
                                   int32_t sampleType, int32_t planar) {
  return RunResizeWithShiftWith(ResizeWithShiftKernelsT0, src, srcW, srcH, srcStep, dst, dstStep, dstX0, dstY0, width,
                                height, invXFactor, invYFactor, xOrigin, yOrigin, areaScale, mode, buffer, pixelStride,
                                channels, sampleType, planar);
}

// Common driver for any kernel set. The arguments are taken as checked: apart from area average,
// which can refuse a window, it returns StatusOk.
PrimitiveStatus RunResizeWithShiftWith(const ResizeWithShiftKernelSet& kernels, const void* src, int32_t srcW,
                                       int32_t srcH, int32_t srcStep, void* dst, int32_t dstStep, int32_t dstX0,
                                       int32_t dstY0, int32_t width, int32_t height, double invXFactor,
                                       double invYFactor, double xOrigin, double yOrigin, double areaScale,
                                       int32_t mode, void* buffer, int32_t pixelStride, int32_t channels,
                                       int32_t sampleType, int32_t planar) {
  Geometry g{};
  g.kernels = &kernels;
  g.member = MemberIndex(sampleType);
  g.sampleSize = SampleSize(sampleType);
  g.srcW = srcW;
  g.srcH = srcH;
  g.dstX0 = dstX0;
  g.dstY0 = dstY0;
  g.width = width;
  g.height = height;
  g.invXFactor = invXFactor;
  g.invYFactor = invYFactor;
  g.xOrigin = xOrigin;
  g.yOrigin = yOrigin;
  g.pixelStride = pixelStride;
  g.channels = channels;
  g.plane = planar != 0 || channels == 1;

  Planes planes{};
  if (planar) {
    planes.count = channels == 4 ? 4 : 3;
    // dstStep still counts bytes here, so only the column part is scaled by the sample size.
    const ptrdiff_t offset = static_cast<ptrdiff_t>(dstY0) * dstStep + static_cast<ptrdiff_t>(dstX0) * g.sampleSize;
    for (int p = 0; p < planes.count; ++p) {
      planes.src[p] = static_cast<const void* const*>(src)[p];
      planes.dst[p] = static_cast<uint8_t*>(static_cast<void* const*>(dst)[p]) + offset;
    }
  } else {
    planes.count = 1;
    planes.src[0] = src;
    // Only the destination is advanced to the rectangle. The source stays at the image's first
    // pixel, because the offset tables hold absolute source positions.
    planes.dst[0] = static_cast<uint8_t*>(dst) + static_cast<ptrdiff_t>(dstY0) * dstStep +
                    static_cast<ptrdiff_t>(dstX0) * pixelStride * g.sampleSize;
  }

  // Gets the original pointers and byte steps, since it works out its own offsets; passing the
  // advanced planes would count the rectangle's position twice.
  if (mode == InterpolationAreaAverage)
    return RunResizeWithShiftAreaAverage(*kernels.area, src, srcW, srcH, srcStep, dst, dstStep, dstX0, dstY0, width,
                                         height, invXFactor, invYFactor, xOrigin, yOrigin, areaScale, buffer,
                                         pixelStride, channels, sampleType, planar);

  const int32_t shift = StepShift(sampleType);
  // A 400-byte step of 2-byte samples becomes 200. Steps must be multiples of the sample size, as
  // the shift drops a remainder.
  g.srcStep = srcStep >> shift;
  g.dstStep = dstStep >> shift;
  // Carving starts at the front of the buffer on every call, so calls running at the same time
  // need separate buffers.
  BufferCarver carver(buffer);
  switch (mode) {
    case InterpolationNearest:
      RunNearest(g, planes, carver);
      break;
    case InterpolationLinear:
      RunLinear(g, planes, carver);
      break;
    case InterpolationCubicLagrange:
    case InterpolationCubicBSpline:
    case InterpolationCatmullRom:
    case InterpolationCubicB05C03:
      RunCubic(g, planes, carver, mode);
      break;
    case InterpolationLanczos3:
      RunLanczos3(g, planes, carver);
      break;
    default:
      break;  // not a mode of the checker: nothing is computed or written
  }
  return StatusOk;
}
