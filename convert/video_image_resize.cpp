/*
 * Resizes an RGB picture of 8, 24 or 32 bits in up to three stages: a vertical pass that blends
 * weighted source rows, a horizontal pass through the resize primitives, and a sharpening or
 * smoothing filter. Each stage reads the current picture and its geometry and replaces both with
 * its result, so a stage that isn't needed is simply passed over; if none ran, the picture is
 * copied. The lane supplies the weight tables, which are used under their lock, and scratch blocks
 * that one call at a time may hold. Interlaced pictures keep their fields apart in the stages that
 * would otherwise mix them.
 */
#include "convert/video_image_resize.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include <emmintrin.h>

#include "convert/conversion_status.h"
#include "convert/plane_helper.h"
#include "convert/convert_memory.h"
#include "convert/resize_context.h"
#include "core/media/video_format.h"
#include "primitives/filter/image_filter.h"
#include "primitives/image/image_operations.h"
#include "primitives/resize/resize_with_shift.h"
#include "primitives/resize/super_sample.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
double RoundHalfAway(double v) { return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// Truncation as the processor does it: out-of-range and NaN give INT32_MIN.
int32_t TruncToInt(double v) { return _mm_cvttsd_si32(_mm_set_sd(v)); }

// Rows of field f (0: rows 0, 2, ...; 1: rows 1, 3, ...) of a picture of
// `rows` rows: an odd count gives the first field the extra row, which
// would otherwise be left unwritten.
int32_t FieldRows(int32_t rows, int32_t f) { return (rows + 1 - f) / 2; }

// A heap block of the call: the lane's kept one when the call holds the
// lane's blocks, else its own, released on every return path.
class CallBlock {
 public:
  // m_pBlob may point at m_own inside this same object, so a CallBlock must stay where it was
  // built and not be copied.
  explicit CallBlock(CHeapBlob* kept) : m_pBlob(kept ? kept : &m_own) {}
  HRESULT Allocate(uint32_t n) {
    // A request for zero bytes asks for one, and any success code comes back as S_OK.
    const HRESULT hr = ConvertBlobAlloc(*m_pBlob, n == 0 ? 1 : n);
    return FAILED(hr) ? hr : S_OK;
  }
  uint8_t* Data() { return m_pBlob->m_pData; }

 private:
  CHeapBlob m_own;
  CHeapBlob* m_pBlob;
};

// The lane's kept blocks for the length of one call, when no other call
// has them.
class LaneBlocks {
 public:
  // The exchange returns the earlier value, so just one caller at a time sees false and owns the
  // blocks. A second call doesn't wait: Block gives it null and its CallBlocks use memory of their
  // own.
  explicit LaneBlocks(ResizeLane* lane) : m_lane(lane), m_taken(!lane->blocksTaken.exchange(true)) {}
  ~LaneBlocks() {
    // A call that did not get the blocks must leave the flag alone, or it would release them while
    // their owner still uses them.
    if (m_taken) m_lane->blocksTaken.store(false);
  }
  LaneBlocks(const LaneBlocks&) = delete;
  LaneBlocks& operator=(const LaneBlocks&) = delete;
  CHeapBlob* Block(int i) { return m_taken ? &m_lane->blocks[i] : nullptr; }

 private:
  ResizeLane* m_lane;
  bool m_taken;
};

}  // namespace

namespace {

// A row's 8-bit weights sum to 255, so the blend divides by 255, rounded to
// nearest: a flat area keeps its value and every byte of a row follows one
// rule. Sums are taken with unsigned 16-bit saturation; a saturated sum is
// past 255 x 255 and gives 255 as it should.
inline uint8_t DivideBy255(uint32_t sum) {
  // A sum of 65535 gives 257 before the clamp. Below that the rounding is to nearest: 382 gives 1
  // and 383 gives 2.
  const uint32_t q = (sum + 127) / 255;
  return static_cast<uint8_t>(q > 255 ? 255 : q);
}

// The same in 16-bit lanes: for t = min(S + 128, 65535), (t + (t >> 8)) >> 8
// (saturating) equals min(255, (S + 127) / 255) for every S up to 65535.
inline __m128i DivideBy255(__m128i sum) {
  // Traced at the rounding step: a sum of 382 makes t 510 and the result 511 >> 8 = 1; 383 makes t
  // 511 and the result 512 >> 8 = 2, as in the scalar form.
  const __m128i t = _mm_adds_epu16(sum, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_adds_epu16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Adds sixteen bytes of v times w (w in every 16-bit lane) to the two halves.
inline void Accumulate(__m128i& lo, __m128i& hi, __m128i v, __m128i w) {
  const __m128i zero = _mm_setzero_si128();
  // The low half of the product is the whole product, since 255 x 255 = 65025 fits in 16 bits.
  // Only the addition can saturate.
  lo = _mm_adds_epu16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w));
  hi = _mm_adds_epu16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w));
}

inline __m128i Finish(__m128i lo, __m128i hi) { return _mm_packus_epi16(DivideBy255(lo), DivideBy255(hi)); }

}  // namespace

// Each block is loaded before it is stored, so d may be the very same row as a or b. The scalar
// tail rounds and clamps like the blocks, so a byte's value doesn't depend on where it lies in the
// row.
void BlendRows2(uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t n, uint8_t w0, uint8_t w1) {
  const __m128i v0 = _mm_set1_epi16(w0), v1 = _mm_set1_epi16(w1);
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) {
    __m128i lo = _mm_setzero_si128(), hi = lo;
    Accumulate(lo, hi, Load16(a + x), v0);
    Accumulate(lo, hi, Load16(b + x), v1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), Finish(lo, hi));
  }
  for (; x < n; ++x) d[x] = DivideBy255(a[x] * w0 + b[x] * w1);
}

void BlendRows3(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t n, uint8_t w0, uint8_t w1,
                uint8_t w2) {
  const __m128i v0 = _mm_set1_epi16(w0), v1 = _mm_set1_epi16(w1), v2 = _mm_set1_epi16(w2);
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) {
    __m128i lo = _mm_setzero_si128(), hi = lo;
    Accumulate(lo, hi, Load16(a + x), v0);
    Accumulate(lo, hi, Load16(b + x), v1);
    Accumulate(lo, hi, Load16(c + x), v2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), Finish(lo, hi));
  }
  for (; x < n; ++x) d[x] = DivideBy255(a[x] * w0 + b[x] * w1 + c[x] * w2);
}

// Blends n source rows into one. idx holds row numbers counted from srcBase in units of srcStep,
// which may be negative, and w holds one weight for each of them.
void BlendRows(int32_t n, uint8_t* dstRow, const uint8_t* srcBase, const int32_t* idx, int32_t rowBytes,
               const uint8_t* w, int32_t srcStep) {
  auto row = [&](int32_t i) { return srcBase + static_cast<ptrdiff_t>(idx[i]) * srcStep; };
  if (rowBytes < 1) return;
  // With a single tap the row is copied and its weight is not looked at; a count of zero also
  // copies the row at idx[0]. memmove allows source and target to overlap.
  if (n <= 1) {
    std::memmove(dstRow, row(0), static_cast<size_t>(rowBytes));
    return;
  }
  if (n == 2) return BlendRows2(dstRow, row(0), row(1), rowBytes, w[0], w[1]);
  if (n == 3) return BlendRows3(dstRow, row(0), row(1), row(2), rowBytes, w[0], w[1], w[2]);
  const int32_t blocks = rowBytes / 16 * 16;
  // Whole blocks in 16-bit lanes. The rows and weights are taken into
  // locals first: the stores may alias the tables, which would otherwise be
  // read again for every block.
  auto blend = [&](auto taps, auto rowOf, auto weightOf) {
    // taps is either a plain number or an integral_constant; the latter makes the loop count a
    // compile-time constant, which lets the compiler unroll the inner loop.
    for (int32_t x = 0; x < blocks; x += 16) {
      __m128i lo = _mm_setzero_si128(), hi = lo;
      for (int32_t t = 0; t < static_cast<int32_t>(taps); ++t) Accumulate(lo, hi, Load16(rowOf(t) + x), weightOf(t));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + x), Finish(lo, hi));
    }
  };
  constexpr int32_t kHeldTaps = 16;
  if (n <= kHeldTaps) {
    const uint8_t* rows[kHeldTaps];
    __m128i weights[kHeldTaps];
    for (int32_t t = 0; t < n; ++t) {
      rows[t] = row(t);
      weights[t] = _mm_set1_epi16(static_cast<int16_t>(w[t]));
    }
    auto rowOf = [&](int32_t t) { return rows[t]; };
    auto weightOf = [&](int32_t t) { return weights[t]; };
    // The usual counts of a downscale unrolled.
    if (n == 4)
      blend(std::integral_constant<int32_t, 4>{}, rowOf, weightOf);
    else if (n == 5)
      blend(std::integral_constant<int32_t, 5>{}, rowOf, weightOf);
    else if (n == 6)
      blend(std::integral_constant<int32_t, 6>{}, rowOf, weightOf);
    else
      blend(n, rowOf, weightOf);
  } else {
    // Beyond 16 taps the local arrays would be too small, so rows and weights are looked up in the
    // tables for each block.
    blend(n, row, [&](int32_t t) { return _mm_set1_epi16(static_cast<int16_t>(w[t])); });
  }
  // The last rowBytes % 16 bytes, summed exactly in 32 bits; the clamp in DivideBy255 then matches
  // the saturation of the blocks.
  for (int32_t x = blocks; x < rowBytes; ++x) {
    uint32_t s = 0;
    for (int32_t t = 0; t < n; ++t) s += static_cast<uint32_t>(row(t)[x]) * w[t];
    dstRow[x] = DivideBy255(s);
  }
}

namespace {

// Target rows [first, end) of the vertical pass from the cache's tables.
struct VerticalRows {
  // Borrowed by the bands while the caller holds the cache's lock. src and base point at display
  // row 0 after any shift, and the steps are negative for bottom-up pictures.
  const ResizeWeightsCache* cache;
  const uint8_t* src;
  uint8_t* base;
  ptrdiff_t sStep, dStep;
  int32_t rowBytes, kind, swap, first;
};

// from and end count from v->first, not from row 0. The target row chooses the weight table and
// the row in it, so bands can run in any order.
int32_t BlendVerticalRows(void* context, int32_t from, int32_t end, int32_t /*band*/) {
  const auto* v = static_cast<const VerticalRows*>(context);
  for (int32_t r = v->first + from; r < v->first + end; ++r) {
    int32_t table = 0, i = r;
    if (v->kind == 0) {
      // For kind 0 the target rows alternate between two tables, each with one entry for every
      // second row. Row 5 uses entry 2 of table 1, or of table 0 when swap is set.
      table = (r + v->swap) % 2;
      i = r / 2;
    } else if (v->kind == 2) {
      table = 1;
    }
    const WeightTable& t = v->cache->tables[table];
    // A row the table has no entry for is left as it is in the target.
    if (i >= t.rows) continue;
    // Entries lie t.taps apart in the tables, while tapCounts says how many of them this row
    // really uses.
    const size_t at = static_cast<size_t>(i) * static_cast<size_t>(t.taps);
    BlendRows(t.tapCounts[i], v->base + v->dStep * r, v->src, &t.rowIndices[at], v->rowBytes, &t.weights[at],
              static_cast<int32_t>(v->sStep));
  }
  return 0;
}

HRESULT ResizeVerticalRows(PlaneHelper* helper, ResizeWeightsCache* cache, const uint8_t* src, uint8_t* dst,
                           int32_t srcRows, int32_t dstRows, int32_t rowBytes, int32_t srcStep, int32_t dstStep,
                           double softness, uint32_t fieldFlags) {
  if (!cache || !src || !dst) return E_POINTER;
  const int32_t srcN = Abs(srcRows), dstN = Abs(dstRows);
  if (srcN < 1 || dstN < 1) return E_INVALIDARG;
  // The base count is 4 when not shrinking and grows with the ratio otherwise: 1080 to 270 rows
  // gives 1620 / 270 + 1 = 7, and 1080 to 720 gives 3, raised to 5.
  int32_t taps = 4;
  if (srcN > dstN) {
    const int32_t t = static_cast<int32_t>(srcN * 1.5 / dstN + 1.0);
    taps = t > 5 ? t : 5;
  }
  const int32_t kind = static_cast<int32_t>(fieldFlags & kFieldKindMask);
  // The divisors turn picture rows into the rows that take part: kind 3 uses whole pictures, kind
  // 0 maps field to field, and kinds 1 and 2 spread one source field over the whole target.
  const int32_t srcDiv = kind == 3 ? 1 : 2, dstDiv = kind == 0 ? 2 : 1;
  if ((kind == 1 || kind == 2) && srcN != dstN) softness *= 1.5;
  if (srcN == dstN) softness *= 0.75;
  // The order of these tests matters. Zero softness means two taps even when the row counts match,
  // and a negative one means a single tap. Equal counts of participating rows, such as kind 1 from
  // 480 to 240, also need just one.
  if (softness == 0) {
    taps = 2;
  } else if (softness < 0) {
    taps = 1;
  } else if (srcN / srcDiv == dstN / dstDiv) {
    taps = 1;
  } else {
    // Base 7 with softness 0.5 gives 3.5, rounded to 4. A NaN or a product too large for 32 bits
    // becomes INT32_MIN and is raised to 3 by the clamp.
    taps = TruncToInt(RoundHalfAway(taps * softness));
    taps = taps < 3 ? 3 : taps > 12 ? 12 : taps;
  }

  // Held to the end of the function: the bands read the tables, so another call on the same cache
  // must not rebuild them before the blend is done.
  CriticalSectionLock guard(cache->lock);
  BuildVerticalWeights(cache, srcN, dstN, kind, taps, softness);
  ptrdiff_t sStep = srcStep, dStep = dstStep;
  // A negative row count marks a bottom-up picture. The walk then starts at the last buffer row
  // with the step negated, so row 0 below is the top display row: 480 rows of 1920 bytes start at
  // offset 479 x 1920.
  if (srcRows < 0) {
    src += static_cast<ptrdiff_t>(srcN - 1) * sStep;
    sStep = -sStep;
  }
  if (dstRows < 0) {
    dst += static_cast<ptrdiff_t>(dstN - 1) * dStep;
    dStep = -dStep;
  }
  const int32_t swap = (fieldFlags & kFieldSwap) ? 1 : 0;
  int32_t first = 0, last = cache->targetRows - 1;
  uint8_t* base = dst;
  const bool down = (fieldFlags & kFieldShiftDown) && dstN >= 2;
  const bool up = (fieldFlags & kFieldShiftUp) && dstN >= 2;
  // Shifting down sends row r to display row r + 1, so the last row is dropped to stay inside the
  // picture. Shifting up sends it to r - 1 and drops row 0. With both flags the moves cancel and
  // just the two edge rows are left out: of 10 rows, 1 to 8 are blended.
  if (down) {
    base += dStep;
    last -= 1;
  }
  if (up) {
    base -= dStep;
    first = 1;
  }
  // The rows are independent: a helper blends the lower half while the
  // tables stay under this thread's lock. The shifted edge rows are copied
  // once both halves are in.
  VerticalRows rows{cache, src, base, sStep, dStep, rowBytes, kind, swap, first};
  const int32_t count = last - first + 1;
  if (count > 0) {
    // Widened before the multiplication, so a large picture can't overflow the byte count.
    const int64_t bytes = static_cast<int64_t>(count) * rowBytes;
    RunRowBands(helper, BlendVerticalRows, &rows, count, bytes);
  }
  // Display row 0 got nothing from the shifted blend and repeats row 1; likewise the bottom row
  // repeats the one above it when shifting up.
  if (down) std::memmove(dst, dst + dStep, static_cast<size_t>(rowBytes));
  if (up) {
    uint8_t* p = base + dStep * (last + 1);
    std::memmove(p, p - dStep, static_cast<size_t>(rowBytes));
  }
  return S_OK;
}

// The horizontal pass over target rows [first, end): the target rectangle
// clips the one mapping of the whole picture, so each row comes out as in
// one pass. Band 1 has the second half of the work block.
struct HorizontalRows {
  // One description is shared by the bands and is only read. bufferBytes is the scratch size for
  // one band, so buffer must hold as many of those as there are bands.
  ResizeWithShiftFn* shift;
  const uint8_t* src;
  ImageSize srcSize;
  int32_t srcStep;
  uint8_t* dst;
  int32_t dstStep, width;
  double xFactor, yFactor;
  int32_t mode;
  uint8_t* buffer;
  int32_t bufferBytes;
};

// Source rectangle, target pointer and factors stay those of the whole picture; only the target
// rectangle narrows to the band's rows. Moving the pointer instead would restart the mapping at
// each band.
int32_t ResizeHorizontalRows(void* context, int32_t from, int32_t end, int32_t band) {
  const auto* h = static_cast<const HorizontalRows*>(context);
  return h->shift(h->src, h->srcSize, h->srcStep, ImageRect{0, 0, h->srcSize.width, h->srcSize.height}, h->dst,
                  h->dstStep, ImageRect{0, from, h->width, end - from}, h->xFactor, h->yFactor, 0.0, 0.0, h->mode,
                  h->buffer + static_cast<ptrdiff_t>(band) * h->bufferBytes);
}

}  // namespace

// Runs the vertical pass without a helper. Negative srcRows or dstRows mean bottom-up storage, as
// in ResizeVerticalRows.
HRESULT ResizeVertical(ResizeWeightsCache* cache, const uint8_t* src, uint8_t* dst, int32_t srcRows, int32_t dstRows,
                       int32_t rowBytes, int32_t srcStep, int32_t dstStep, double softness, uint32_t fieldFlags) {
  return ResizeVerticalRows(nullptr, cache, src, dst, srcRows, dstRows, rowBytes, srcStep, dstStep, softness,
                            fieldFlags);
}

HRESULT ResizeVideoImageGuarded(ResizeLane* lane, const uint8_t* src, uint8_t* dst, const PlaneGeometry* sg,
                                const PlaneGeometry* dg, bool interlaced, const ResizeSettings* settings,
                                PlaneHelper* helper) {
  return RunGuarded([&] { return ResizeVideoImage(lane, src, dst, sg, dg, interlaced, settings, helper); });
}

HRESULT ResizeVideoImage(ResizeLane* lane, const uint8_t* src, uint8_t* dst, const PlaneGeometry* sg,
                         const PlaneGeometry* dg, bool interlaced, const ResizeSettings* settings,
                         PlaneHelper* helper) {
  if (!lane || !src || !dst || !sg || !dg) return E_POINTER;
  // No stage changes the pixel format, so both sides must name the same RGB one. Heights may be
  // negative but not zero.
  if (sg->fccType != dg->fccType || !IsRgbFourCC(sg->fccType)) return E_INVALIDARG;
  if (sg->nWidth < 1 || dg->nWidth < 1 || sg->nHeight == 0 || dg->nHeight == 0) return E_INVALIDARG;

  // Without settings there is no filter, and softness 0 selects two taps in the vertical pass.
  ResizeSettings set = settings ? *settings : ResizeSettings{0, 0.0, 0, 0};
  const eZTCC fcc = sg->fccType;
  const int32_t bpp = BitsPerPixelOfFourCC(fcc) / 8;
  // The limits keep the divisors below positive: 52 - a is at least 2 and a + 64 at least 14.
  const int32_t a = set.nFilterAmount < -50 ? -50 : set.nFilterAmount > 50 ? 50 : set.nFilterAmount;
  int32_t kernel[9];
  int32_t divisor;
  if (a >= 0) {
    for (int32_t& k : kernel) k = -1;
    // The divisor equals the kernel's sum, so flat areas keep their value. For a = 10 the centre
    // is 50, eight neighbours take off 8, and the divisor is 42.
    kernel[4] = 60 - a;
    divisor = 52 - a;
  } else {
    // Smoothing: the neighbours add up to 12, so a = -20 gives a centre of 32 and a divisor of 44.
    const int32_t c = a + 52;
    const int32_t k[9] = {1, 2, 1, 2, c, 2, 1, 2, 1};
    std::memcpy(kernel, k, sizeof(kernel));
    divisor = a + 64;
  }
  const int32_t* kernelRows = kernel;
  int32_t kernelHeight = 3, anchorRow = 1;
  // Selects kind 3, whole pictures. The flags are then nonzero, so a progressive picture goes
  // through the vertical pass even when its height doesn't change.
  if (!interlaced) set.nFieldFlags |= 3;

  const uint8_t* cur = src;
  PlaneGeometry curGeometry = *sg;
  // Must be declared before the CallBlocks: destruction runs in reverse, so the lane's blocks are
  // given back after the last user of them is gone.
  LaneBlocks kept(lane);
  CallBlock vertical(kept.Block(0)), work(kept.Block(1)), horizontal(kept.Block(2));

  if (sg->nHeight != dg->nHeight || set.nFieldFlags != 0) {
    PlaneGeometry t{fcc, sg->nWidth, dg->nHeight, sg->nRowPixels};
    uint8_t* into;
    // With no later stage to come, the rows go straight to the target at its own row length.
    // Otherwise they go to a scratch picture that still has the source's width.
    if (sg->nWidth == dg->nWidth && a == 0) {
      t.nRowPixels = dg->nRowPixels;
      into = dst;
    } else {
      const HRESULT hr = vertical.Allocate(PlaneImageBytes(&t));
      if (FAILED(hr)) return hr;
      into = vertical.Data();
    }
    // The sign carries the storage order into the vertical pass, which also turns the picture over
    // when the two sides differ. From here on the rows lie in the target's order.
    const int32_t srcRows = IsBottomUpFourCC(fcc, sg->nHeight) ? -Abs(sg->nHeight) : Abs(sg->nHeight);
    const int32_t dstRows = IsBottomUpFourCC(fcc, dg->nHeight) ? -Abs(dg->nHeight) : Abs(dg->nHeight);
    const HRESULT hr = ResizeVerticalRows(helper, &lane->cache, src, into, srcRows, dstRows, sg->nWidth * bpp,
                                          static_cast<int32_t>(PlaneRowBytes(sg)),
                                          static_cast<int32_t>(PlaneRowBytes(&t)), set.dblSoftness, set.nFieldFlags);
    if (FAILED(hr)) return hr;
    if (a != 0) {
      // Once rows have been blended only the kernel's middle row is applied, horizontally. Its
      // divisor is again the sum: 2 + c + 2 = a + 56 when smoothing, and 60 - a - 2 = 58 - a when
      // sharpening.
      kernelRows = kernel + 3;
      kernelHeight = 1;
      anchorRow = 0;
      divisor = a < 0 ? a + 52 + 4 : 58 - a;
    }
    cur = into;
    curGeometry = t;
  }

  if (curGeometry.nWidth != dg->nWidth) {
    // The height already matches the target here, either from the vertical pass or because it
    // never differed, so yFactor is 1 and just the width changes.
    const int32_t W = curGeometry.nWidth, H = Abs(curGeometry.nHeight);
    const int32_t tw = dg->nWidth, th = Abs(dg->nHeight);
    const double xFactor = static_cast<double>(tw) / W;
    const double yFactor = std::fabs(static_cast<double>(dg->nHeight) / curGeometry.nHeight);
    const ImageRect srcRegion{0, 0, W, H};
    const ImageRect dstRegion{0, 0, tw, th};
    int32_t size = 0;
    PrimitiveStatus status;
    if (set.nMode == 8) {
      uint32_t s = 0;
      status = GetSuperSampleBufferSize(W, H, tw, th, static_cast<uint32_t>(bpp), &s);
      size = static_cast<int32_t>(s);
    } else {
      status = GetResizeWithShiftBufferSize(srcRegion, dstRegion, bpp, set.nMode, &size);
    }
    // HRESULT_FROM_WIN32 leaves a negative status as it is, which is already a failure code, and
    // wraps a positive one as a Win32 error.
    if (status != 0) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    // Twice the size the primitive asked for, so that two bands or two fields can work at the same
    // time, each in its own half.
    HRESULT hr = work.Allocate(static_cast<uint32_t>(size) * 2);
    if (FAILED(hr)) return hr;
    uint8_t* into = dst;
    // The filter reads one picture and writes another, so with a filter to come the result must
    // not land in the target yet.
    if (a != 0) {
      hr = horizontal.Allocate(PlaneImageBytes(dg));
      if (FAILED(hr)) return hr;
      into = horizontal.Data();
    }
    ResizeWithShiftFn* shift = fcc == eZTCC_RGB8    ? ResizeWithShift8
                               : fcc == eZTCC_RGB24 ? ResizeWithShift24
                                                    : ResizeWithShift32;
    ResizeSuperSampleFn* super = fcc == eZTCC_RGB8    ? ResizeSuperSample8
                                 : fcc == eZTCC_RGB24 ? ResizeSuperSample24
                                                      : ResizeSuperSample32;
    const int32_t srcStep = static_cast<int32_t>(PlaneRowBytes(&curGeometry));
    const int32_t dstStep = static_cast<int32_t>(PlaneRowBytes(dg));
    // In these modes each field is resized as a picture of its own: it starts at row f and has a
    // doubled step, so no target row draws on the other field.
    const bool fieldSplit = interlaced && set.nMode > 4 && set.nMode != 6;
    if (fieldSplit && lane->bFieldSlicing) {
      ResizeSliceJob job{};
      if (set.nMode == 8)
        job.pfnSuperSample = super;
      else
        job.pfnResizeWithShift = shift;
      for (int32_t f = 0; f < 2; ++f) {
        // With 5 rows, field 0 has 3 and field 1 has 2.
        const int32_t sh = FieldRows(H, f), dh = FieldRows(th, f);
        job.pSource[f] = cur + static_cast<ptrdiff_t>(f) * srcStep;
        job.nSourceStep[f] = srcStep * 2;
        job.sourceSize[f] = ImageSize{W, sh};
        job.sourceRegion[f] = ImageRect{0, 0, W, sh};
        job.pTarget[f] = into + static_cast<ptrdiff_t>(f) * dstStep;
        job.nTargetStep[f] = dstStep * 2;
        job.targetSize[f] = ImageSize{tw, dh};
        job.targetRect[f] = ImageRect{0, 0, tw, dh};
        job.pBuffer[f] = work.Data() + static_cast<ptrdiff_t>(f) * size;
      }
      job.dblXFactor = xFactor;
      job.dblYFactor = yFactor;
      job.nInterpolation = static_cast<uint32_t>(set.nMode);
      hr = lane->pool.CreateSlicePool(SliceWorkerKind::Resize, &job, false, 2, 4);
      if (FAILED(hr)) return hr;
      if (lane->pool.m_pResults && FAILED(lane->pool.m_pResults[1])) return lane->pool.m_pResults[1];
    } else if (fieldSplit) {
      status = 0;
      // The fields run one after the other, so both use the start of the work block. A failure in
      // the first one skips the second.
      for (int32_t f = 0; f < 2 && status == 0; ++f) {
        const uint8_t* s = cur + static_cast<ptrdiff_t>(f) * srcStep;
        uint8_t* d = into + static_cast<ptrdiff_t>(f) * dstStep;
        const int32_t sh = FieldRows(H, f), dh = FieldRows(th, f);
        if (set.nMode == 8)
          status = super(s, srcStep * 2, W, sh, d, dstStep * 2, tw, dh, work.Data());
        else
          status = shift(s, ImageSize{W, sh}, srcStep * 2, ImageRect{0, 0, W, sh}, d, dstStep * 2,
                         ImageRect{0, 0, tw, dh}, xFactor, yFactor, 0.0, 0.0, set.nMode, work.Data());
      }
      if (status != 0) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    } else {
      // Super sampling handles the picture in one call; the other modes are split into bands of
      // rows.
      if (set.nMode == 8) {
        status = super(cur, srcStep, W, H, into, dstStep, tw, th, work.Data());
      } else {
        HorizontalRows rows{shift, cur,     ImageSize{W, H}, srcStep,   into,        dstStep,
                            tw,    xFactor, yFactor,         set.nMode, work.Data(), size};
        status = RunRowBands(helper, ResizeHorizontalRows, &rows, th, static_cast<int64_t>(tw) * th * bpp);
      }
      if (status != 0) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    }
    cur = into;
    curGeometry = *dg;
  }

  if (a != 0) {
    FilterImageFn* filter = fcc == eZTCC_RGB8 ? FilterImage8 : fcc == eZTCC_RGB24 ? FilterImage24 : FilterImage32;
    const int32_t srcStep = static_cast<int32_t>(PlaneRowBytes(&curGeometry));
    const int32_t dstStep = static_cast<int32_t>(PlaneRowBytes(dg));
    const int32_t width = curGeometry.nWidth, H = Abs(curGeometry.nHeight);
    // The filter leaves the border of each window out: those pixels keep
    // the previous stage's values instead of whatever the target held.
    if (cur != dst) CopyImage8(cur, srcStep, dst, dstStep, width * bpp, H);
    PrimitiveStatus status;
    if (kernelHeight == 1) {
      // The two calls together cover the rows: with 480 rows the first filters 0 to 478 and the
      // second 1 to 479. A kernel one row high gives the same result for rows done twice. The
      // first and last pixel of a row keep their copied values.
      status =
          filter(cur + bpp, srcStep, dst + bpp, dstStep, width - 2, H - 1, kernelRows, 3, 1, 1, anchorRow, divisor);
      if (status != 0) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
      filter(cur + srcStep + bpp, srcStep, dst + dstStep + bpp, dstStep, width - 2, H - 1, kernelRows, 3, 1, 1,
             anchorRow, divisor);
    } else {
      // The full 3 x 3 kernel is left only if the vertical pass was passed over, which happens
      // just for interlaced pictures. The doubled steps make the rows above and below come from
      // the same field. With 480 rows each field filters 238, from rows 2 and 3 up to 476 and 477,
      // and the two rows at either edge stay copied.
      const int32_t fieldRows = H / 2 - 2;
      const ptrdiff_t s0 = static_cast<ptrdiff_t>(srcStep) * 2 + bpp, d0 = static_cast<ptrdiff_t>(dstStep) * 2 + bpp;
      status = filter(cur + s0, srcStep * 2, dst + d0, dstStep * 2, width - 2, fieldRows, kernelRows, 3, 3, 1,
                      anchorRow, divisor);
      if (status != 0) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
      filter(cur + s0 + srcStep, srcStep * 2, dst + d0 + dstStep, dstStep * 2, width - 2, fieldRows, kernelRows, 3, 3,
             1, anchorRow, divisor);
    }
    cur = dst;
  }

  // No stage ran: sizes are equal, the field flags are zero and there is no filter. A nonzero
  // nRowPixels sets the row step directly, in pixels; otherwise PlaneRowBytes gives it.
  if (cur == src) {
    const int32_t srcStep = sg->nRowPixels ? sg->nRowPixels * bpp : static_cast<int32_t>(PlaneRowBytes(sg));
    const int32_t dstStep = dg->nRowPixels ? dg->nRowPixels * bpp : static_cast<int32_t>(PlaneRowBytes(dg));
    CopyImage8(src, srcStep, dst, dstStep, sg->nWidth * bpp, Abs(sg->nHeight));
  }
  return S_OK;
}
