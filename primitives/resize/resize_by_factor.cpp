/*
 * Resizes a region of an image by horizontal and vertical factors, with nearest, linear, cubic or
 * Lanczos-3 filtering, on packed or planar samples. RunResizeByFactorWith checks the arguments,
 * settles mode and result size, and has BuildAxis turn each axis into offsets and fractions; from
 * these come the weights, and a kernel of the table passed in runs once per plane. WorkBlocks owns
 * the tables and work rows for the length of the call. The entry functions for 32, 24 and 8-bit
 * pixels go through RunResizeByFactorEntry, which sends area averaging that does not enlarge to
 * its own routine.
 */
#include "primitives/resize/resize_by_factor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/resize/area_average_downscale.h"
#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/resize/resize_by_factor_entry.h"
#include "primitives/resize/kernels/resize_weights.h"

namespace {

// The per-call work memory, freed whatever path the call leaves by.
class WorkBlocks {
 public:
  ~WorkBlocks() {
    for (int i = 0; i < count_; ++i) FreeBuffer(blocks_[i]);
  }
  // A null block is returned as it came and only sets a flag, so a caller can allocate a group and
  // test Failed once, before the first write. Lanczos-3 fills the most slots, 12 of 16: two
  // offset, two fraction and two weight tables and six work rows. Further blocks must fit in the
  // rest.
  template <typename T>
  T* Keep(T* block) {
    if (block)
      blocks_[count_++] = block;
    else
      failed_ = true;
    return block;
  }
  bool Failed() const { return failed_; }

 private:
  void* blocks_[16] = {};
  int count_ = 0;
  bool failed_ = false;
};

// Source positions of one axis, in pixels of the region, summed step by step.
struct AxisPositions {
  double first, step;
};

// Nearest samples pixel centres: factor 2 gives 0.25, 0.75, 1.25, which truncate to 0, 0, 1. The
// other modes put the first and last result pixels on the first and last region pixels: 4 pixels
// at factor 2 step by 3 / 7, so that the eighth lands on 3. A scaled size of 1 or less gets step
// 0, which avoids dividing by zero.
AxisPositions Positions(int32_t mode, double shift, double factor, int32_t regionSize, double scaled) {
  if (mode == InterpolationNearest) return {shift + 0.5 * (1.0 / factor), 1.0 / factor};
  return {shift, scaled > 1 ? (regionSize - 1) / (scaled - 1) : 0.0};
}

// Factors as source steps: the positions are the steps themselves, and the
// size is what fits in the region (at least one), cut to the destination.
AxisPositions StepPositions(int32_t mode, double shift, double step) {
  return {shift + (mode == InterpolationNearest ? 0.5 * step : 0.0), step};
}

// Counts the positions that StepPositions lays inside the region. Ten pixels at step 3 give 3 for
// nearest (1.5, 4.5, 7.5) and 4 for the other modes (0, 3, 6, 9). The cut to `dstSize` is made in
// double, so a tiny step cannot overflow the cast.
int32_t StepResultSize(int32_t mode, int32_t regionSize, double step, int32_t dstSize) {
  const double m = std::trunc((mode == InterpolationNearest ? regionSize : regionSize - 1) / step + 1e-7);
  const double n = mode == InterpolationNearest ? std::max(1.0, m) : m + 1;
  return n >= dstSize ? dstSize : static_cast<int32_t>(n);
}

// Index and fraction of every position of one axis, as the mode wants them;
// `last` is the image's last column (row) in region coordinates and
// `before` the columns (rows) of the image before the region.
template <typename OnEntry>
void BuildAxis(int32_t mode, int32_t count, AxisPositions pos, int32_t last, int32_t before, OnEntry onEntry) {
  double x = pos.first;
  for (int32_t j = 0; j < count; ++j, x += pos.step) {
    // The 1e-7 lets a position that the summing left a hair below a whole number count as that
    // number; the fraction is then very slightly negative.
    int32_t i = TruncateToInt32(x + 1e-7);
    double fraction = x - i;
    switch (mode) {
      case InterpolationNearest:
        // A position on the region's far edge would take the column past
        // it, outside the image when the region ends there; a step longer
        // than the region puts its one position further out still.
        i = x + 1e-7 >= last ? last : i;
        break;
      case InterpolationLinear:
        // The linear kernels read pixels i and i + 1, so a position on the last pixel becomes the
        // pair last - 1 and last, with full weight on the second. If the region starts on the
        // image's last column, i is -1, a column that exists because narrower images were switched
        // to nearest.
        if (i >= last) {
          i = last - 1;
          fraction = 1.0;
        }
        break;
      case InterpolationCubicLagrange: {
        // The four taps stay inside the image: the fraction runs from -1
        // to 2 at its edges.
        const int32_t a = before + i;
        // Edges are judged in image coordinates, so taps may reach past the region into the rest
        // of the image.
        const int32_t imageLast = before + last;
        // On the last pixel the centre moves back by two, so the taps are the image's last four
        // pixels and fraction 2.0 points at the last of them.
        if (a >= imageLast) {
          i -= 2;
          fraction = 2.0;
          break;
        }
        // In an image of 10 pixels with the region at 0, x = 0.4 becomes i = 1 with fraction -0.6
        // over taps 0 .. 3, and x = 8.25 becomes i = 7 with fraction 1.25 over taps 6 .. 9.
        if (a == 0)
          i += 1;
        else if (a == imageLast - 1)
          i -= 1;
        fraction = x - i;
        break;
      }
      // Lanczos-3 indices stay unadjusted; its by-factor kernels take the region's place in the
      // image as arguments.
      default:
        break;
    }
    onEntry(j, i, fraction);
  }
}

}  // namespace

PrimitiveStatus ResizeByFactorResultSize(int32_t regionSize, double factor, int32_t dstSize, int32_t* result) {
  const double scaled = regionSize * factor + 1e-7;
  const double whole = std::trunc(scaled);
  int32_t n = whole >= dstSize ? dstSize : static_cast<int32_t>(whole);
  if (n < 1) {
    if (scaled < 0.5) return StatusScaledSizeTooSmall;
    n = 1;
  }
  *result = n;
  return StatusOk;
}

// Only the region's origin must lie in the image; a region reaching past the far edges is accepted
// here and cut in RunResizeByFactorWith.
PrimitiveStatus CheckResizeByFactorArgs(const void* src, int32_t srcW, int32_t srcH, int32_t roiX, int32_t roiY,
                                        int32_t roiW, int32_t roiH, const void* dst, int32_t dstW, int32_t dstH,
                                        double xFactor, double yFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (srcW <= 0 || srcH <= 0 || roiX < 0 || roiY < 0 || roiW <= 0 || roiH <= 0) return StatusBadSize;
  if (roiX >= srcW || roiY >= srcH) return StatusRoiOutsideSource;
  if (dstW <= 0 || dstH <= 0) return StatusBadSize;
  // Written as a negated comparison so that NaN is rejected too.
  if (!(xFactor > 0) || !(yFactor > 0)) return StatusBadResizeFactor;
  return StatusOk;
}

PrimitiveStatus RunResizeByFactor(const void* src, int32_t srcW, int32_t srcH, int32_t srcStep, int32_t roiX,
                                  int32_t roiY, int32_t roiW, int32_t roiH, void* dst, int32_t dstStep, int32_t dstW,
                                  int32_t dstH, double xFactor, double yFactor, double xShift, double yShift,
                                  int32_t pixelStride, int32_t channels, int32_t sampleType, int32_t planar,
                                  int32_t interpolation) {
  return RunResizeByFactorWith(ResizeKernelTableT0, MakeLanczos3Weights, src, srcW, srcH, srcStep, roiX, roiY, roiW,
                               roiH, dst, dstStep, dstW, dstH, xFactor, yFactor, xShift, yShift, pixelStride, channels,
                               sampleType, planar, interpolation);
}

// With `factorsAreScales` the factors are result size over source size, otherwise they are source
// pixels per result pixel. For planar samples `src` and `dst` point to arrays of plane pointers.
// Steps are in bytes.
PrimitiveStatus RunResizeByFactorWith(const ResizeKernelTable& table, ResizeLanczos3WeightsFn makeLanczos3Weights,
                                      const void* src, int32_t srcW, int32_t srcH, int32_t srcStep, int32_t roiX,
                                      int32_t roiY, int32_t roiW, int32_t roiH, void* dst, int32_t dstStep,
                                      int32_t dstW, int32_t dstH, double xFactor, double yFactor, double xShift,
                                      double yShift, int32_t pixelStride, int32_t channels, int32_t sampleType,
                                      int32_t planar, int32_t interpolation, int32_t factorsAreScales) {
  PrimitiveStatus checked =
      CheckResizeByFactorArgs(src, srcW, srcH, roiX, roiY, roiW, roiH, dst, dstW, dstH, xFactor, yFactor);
  if (checked != StatusOk) return checked;
  int32_t mode = interpolation;
  if (mode != InterpolationNearest && mode != InterpolationLinear && mode != InterpolationCubicLagrange &&
      mode != InterpolationLanczos3)
    return StatusBadInterpolation;
  // Each test sees the mode the one before it left, so the order counts: given enough rows,
  // Lanczos-3 on an image 6 pixels wide becomes cubic, on 3 linear, on 1 nearest. The image's size
  // decides, not the region's.
  if (mode == InterpolationLanczos3 && (srcW < 8 || srcH < 8)) mode = InterpolationCubicLagrange;
  if (mode == InterpolationCubicLagrange && (srcW < 4 || srcH < 4)) mode = InterpolationLinear;
  if (srcW < 2 || srcH < 2) mode = InterpolationNearest;

  const int32_t RW = std::min(roiW, srcW - roiX);
  const int32_t RH = std::min(roiH, srcH - roiY);
  int32_t NW = 0, NH = 0;
  if (factorsAreScales) {
    PrimitiveStatus status = ResizeByFactorResultSize(RW, xFactor, dstW, &NW);
    if (status == StatusOk) status = ResizeByFactorResultSize(RH, yFactor, dstH, &NH);
    if (status != StatusOk) return status;
  } else {
    NW = StepResultSize(mode, RW, xFactor, dstW);
    NH = StepResultSize(mode, RH, yFactor, dstH);
  }
  // Tested after the mode changes, so signed 16-bit Lanczos-3 on a three-row image still runs, as
  // linear.
  const bool byFactorFilter = mode == InterpolationCubicLagrange || mode == InterpolationLanczos3;
  // The cubic and Lanczos-3 groups have no signed 16-bit member.
  if (byFactorFilter && sampleType == SampleTypeS16) return StatusNotApplicable;
  // An unknown sample type is handled as F32, which keeps the table index within 0 .. 3.
  const int32_t member = sampleType >= 0 && sampleType <= 3 ? sampleType : SampleTypeF32;
  const bool isFloat = member == SampleTypeF32;
  const int32_t b = SampleTypeBytes(member);
  const int32_t shift = b == 1 ? 0 : b == 2 ? 1 : 2;
  // Kernels step in elements: a 640-byte step of 16-bit samples becomes 320. The shift keeps
  // negative steps negative but drops a remainder, so steps must be multiples of the sample size.
  const int32_t srcStepE = srcStep >> shift;
  const int32_t dstStepE = dstStep >> shift;
  const bool plane = planar != 0 || channels == 1;
  const int32_t columnUnit = plane ? 1 : pixelStride;

  const AxisPositions cols =
      factorsAreScales ? Positions(mode, xShift, xFactor, RW, RW * xFactor) : StepPositions(mode, xShift, xFactor);
  const AxisPositions rows =
      factorsAreScales ? Positions(mode, yShift, yFactor, RH, RH * yFactor) : StepPositions(mode, yShift, yFactor);
  // Rows are added at most one at a time: a scale of 1 or more, a step below 1.
  const int32_t verticalUpscale = (factorsAreScales ? yFactor >= 1.0 : yFactor < 1.0) ? 1 : 0;
  // Measured to the image's edge and not the region's: with roiX = 4 and srcW = 10 the last column
  // is 5, however narrow the region.
  const int32_t lastColumn = srcW - roiX - 1;
  const int32_t lastRow = srcH - roiY - 1;

  WorkBlocks work;
  int32_t* rowOffset = reinterpret_cast<int32_t*>(work.Keep(AllocFloatVector(NH)));
  int32_t* colOffset = reinterpret_cast<int32_t*>(work.Keep(AllocFloatVector(NW)));
  if (work.Failed()) return StatusNoMemory;
  // Offsets count elements from the region's origin; the product is formed in 64 bits before it is
  // narrowed.
  auto setRow = [&](int32_t j, int32_t i) { rowOffset[j] = static_cast<int32_t>(static_cast<int64_t>(i) * srcStepE); };
  auto setColumn = [&](int32_t j, int32_t i) {
    colOffset[j] = static_cast<int32_t>(static_cast<int64_t>(i) * columnUnit);
  };

  const void* rowWeights = nullptr;
  const void* columnWeights = nullptr;
  switch (mode) {
    case InterpolationNearest:
      BuildAxis(mode, NH, rows, lastRow, roiY, [&](int32_t j, int32_t i, double) { setRow(j, i); });
      BuildAxis(mode, NW, cols, lastColumn, roiX, [&](int32_t j, int32_t i, double) { setColumn(j, i); });
      break;
    case InterpolationLinear:
      // Integer samples blend with Q14 weights; float samples keep the
      // fractions, as the cubic and Lanczos-3 modes below do.
      if (!isFloat) {
        uint16_t* rw = reinterpret_cast<uint16_t*>(work.Keep(AllocShortVector(NH)));
        uint16_t* cw = reinterpret_cast<uint16_t*>(work.Keep(AllocShortVector(2 * NW)));
        if (work.Failed()) return StatusNoMemory;
        auto q14 = [](double f) { return f >= 1.0 ? 16384 : TruncateToInt32(f * 16384 + 1e-7); };
        BuildAxis(mode, NH, rows, lastRow, roiY, [&](int32_t j, int32_t i, double f) {
          setRow(j, i);
          rw[j] = static_cast<uint16_t>(q14(f));
        });
        BuildAxis(mode, NW, cols, lastColumn, roiX, [&](int32_t j, int32_t i, double f) {
          setColumn(j, i);
          const int32_t w = q14(f);
          // Columns store both weights, the left pixel's first, as the integer Horizontal
          // functions read them. Rows store only the lower row's weight, since Vertical derives
          // the other.
          cw[2 * j] = static_cast<uint16_t>(16384 - w);
          cw[2 * j + 1] = static_cast<uint16_t>(w);
        });
        rowWeights = rw;
        columnWeights = cw;
        break;
      }
      [[fallthrough]];
    default: {
      float* rf = work.Keep(AllocFloatVector(NH));
      float* cf = work.Keep(AllocFloatVector(NW));
      if (work.Failed()) return StatusNoMemory;
      BuildAxis(mode, NH, rows, lastRow, roiY, [&](int32_t j, int32_t i, double f) {
        setRow(j, i);
        rf[j] = static_cast<float>(f);
      });
      BuildAxis(mode, NW, cols, lastColumn, roiX, [&](int32_t j, int32_t i, double f) {
        setColumn(j, i);
        cf[j] = static_cast<float>(f);
      });
      rowWeights = rf;
      columnWeights = cf;
      // The cubic kernels get the fractions themselves. For Lanczos-3 six weights a coordinate
      // take their place, made only now that BuildAxis has filled the fractions.
      if (mode == InterpolationLanczos3) {
        float* cl = work.Keep(AllocFloatVector(6 * NW));
        float* rl = work.Keep(AllocFloatVector(6 * NH));
        if (work.Failed()) return StatusNoMemory;
        makeLanczos3Weights(cf, NW, cl);
        makeLanczos3Weights(rf, NH, rl);
        rowWeights = rl;
        columnWeights = cl;
      }
      break;
    }
  }

  // A work row holds one, three or four values a pixel plus four spare pixels: 100 three-channel
  // pixels need 312 elements. The limit is tested before the count is narrowed to 32 bits.
  const int64_t ringElements = plane ? NW + 4 : channels == 3 ? 3 * int64_t{NW} + 12 : 4 * int64_t{NW} + 16;
  if (ringElements > INT32_MAX / 2) return StatusNoMemory;
  const int ringCount = mode == InterpolationLinear ? 2 : mode == InterpolationCubicLagrange ? 4 : 6;
  void* ring[6] = {};
  if (mode != InterpolationNearest) {
    // 16-bit rows match the Work types of the integer linear traits; the other filters work in
    // f32.
    const bool shortRing = mode == InterpolationLinear && !isFloat;
    for (int k = 0; k < ringCount; ++k)
      ring[k] = shortRing ? static_cast<void*>(work.Keep(AllocShortVector(static_cast<int32_t>(ringElements))))
                          : static_cast<void*>(work.Keep(AllocFloatVector(static_cast<int32_t>(ringElements))));
    if (work.Failed()) return StatusNoMemory;
  }

  const int planes = planar ? (channels == 4 ? 4 : 3) : 1;
  for (int p = 0; p < planes; ++p) {
    const uint8_t* base = planar ? static_cast<const uint8_t* const*>(src)[p] : static_cast<const uint8_t*>(src);
    void* out = planar ? static_cast<void* const*>(dst)[p] : dst;
    // This is byte arithmetic, unlike the kernels' element offsets: with roiX = 10, four 16-bit
    // channels add 80 bytes.
    const void* origin =
        base + static_cast<ptrdiff_t>(roiY) * srcStep + static_cast<ptrdiff_t>(roiX) * (planar ? 1 : pixelStride) * b;
    // These float views go to the cubic and Lanczos-3 kernels only; linear gets the untyped
    // pointers, which may hold uint16_t weights.
    const float* rw = static_cast<const float*>(rowWeights);
    const float* cw = static_cast<const float*>(columnWeights);
    float** fr = reinterpret_cast<float**>(ring);
    switch (mode) {
      case InterpolationNearest:
        if (plane)
          table.nearestCh1[member](origin, out, dstStepE, NW, NH, rowOffset, colOffset);
        else if (channels == 4)
          table.nearestCh4[member](origin, out, dstStepE, NW, NH, rowOffset, colOffset);
        else
          table.nearestCh3[member](origin, out, dstStepE, NW, NH, rowOffset, colOffset, pixelStride);
        break;
      case InterpolationLinear:
        if (plane)
          table.linearPlane[member](origin, out, srcStepE, dstStepE, NW, NH, rowOffset, colOffset, rowWeights,
                                    columnWeights, ring[0], ring[1]);
        else
          table.linearPacked[member](origin, out, srcStepE, dstStepE, NW, NH, rowOffset, colOffset, rowWeights,
                                     columnWeights, ring[0], ring[1], pixelStride, channels);
        break;
      case InterpolationCubicLagrange:
        if (plane)
          table.cubicPlaneByFactor[member](origin, out, srcStepE, dstStepE, NW, NH, rowOffset, colOffset, rw, cw, fr[0],
                                           fr[1], fr[2], fr[3]);
        else
          table.cubicPackedByFactor[member](origin, out, srcStepE, dstStepE, NW, NH, rowOffset, colOffset, rw, cw,
                                            fr[0], fr[1], fr[2], fr[3], pixelStride, channels);
        break;
      default:
        if (plane)
          table.lanczos3PlaneByFactor[member](origin, out, srcStepE, dstStepE, NW, NH, rowOffset, colOffset, rw, cw,
                                              fr[0], fr[1], fr[2], fr[3], fr[4], fr[5], roiX, roiY, srcW - roiX,
                                              srcH - roiY, verticalUpscale);
        else
          table.lanczos3PackedByFactor[member](origin, out, srcStepE, dstStepE, NW, NH, rowOffset, colOffset, rw, cw,
                                               fr[0], fr[1], fr[2], fr[3], fr[4], fr[5], roiX, roiY, srcW - roiX,
                                               srcH - roiY, verticalUpscale, pixelStride, channels);
        break;
    }
  }
  return StatusOk;
}

constinit const ResizeByFactorKernelSet ResizeByFactorKernelsT0 = {&ResizeKernelTableT0, MakeLanczos3Weights,
                                                                   &DownscaleAreaAverageKernelsT0};

// `bytesPerPixel` serves as both pixel stride and channel count, as samples here are 8-bit.
PrimitiveStatus RunResizeByFactorEntry(const ResizeByFactorKernelSet& kernels, int32_t bytesPerPixel,
                                       const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                       uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                       int32_t interpolation) {
  const int32_t P = bytesPerPixel;
  // Area averaging applies only when neither axis grows. With factors 0.5 and 2 the mode goes on
  // to RunResizeByFactorWith, which answers StatusBadInterpolation.
  if (interpolation == InterpolationAreaAverage && xFactor <= 1.0 && yFactor <= 1.0)
    return RunResizeByFactorAreaAverageWith(*kernels.area, src, srcSize.width, srcSize.height, srcStep, srcRoi.x,
                                            srcRoi.y, srcRoi.width, srcRoi.height, dst, dstStep, dstSize.width,
                                            dstSize.height, xFactor, yFactor, P, P, SampleTypeU8, 0);
  return RunResizeByFactorWith(*kernels.interior, kernels.lanczos3Weights, src, srcSize.width, srcSize.height, srcStep,
                               srcRoi.x, srcRoi.y, srcRoi.width, srcRoi.height, dst, dstStep, dstSize.width,
                               dstSize.height, xFactor, yFactor, 0.0, 0.0, P, P, SampleTypeU8, 0, interpolation);
}

// All four bytes of a pixel are resized alike, the fourth included.
PrimitiveStatus ResizeByFactor32_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                    uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                    int32_t interpolation) {
  return RunResizeByFactorEntry(ResizeByFactorKernelsT0, 4, src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize,
                                xFactor, yFactor, interpolation);
}

PrimitiveStatus ResizeByFactor24_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                    uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                    int32_t interpolation) {
  return RunResizeByFactorEntry(ResizeByFactorKernelsT0, 3, src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize,
                                xFactor, yFactor, interpolation);
}

// Outside area averaging, a channel count of 1 leads to the plane kernels.
PrimitiveStatus ResizeByFactor8_T0(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                   uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                   int32_t interpolation) {
  return RunResizeByFactorEntry(ResizeByFactorKernelsT0, 1, src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize,
                                xFactor, yFactor, interpolation);
}
