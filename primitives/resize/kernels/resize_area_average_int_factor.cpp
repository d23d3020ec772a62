// Integer-ratio area-average kernels of resize with shift: blocks of X x Y
// source pixels, rows added into a work row with the row-sum routines,
// edges padded, block sums scaled. Integer samples add in 32 bits per
// column and in 64 bits per block, so no block size wraps.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_area_samples.h"
#include "primitives/resize/kernels/resize_row_sums.h"
#include "primitives/resize/resize_types.h"

namespace {

// Averages blocks of X x Y source pixels for whole ratios, choosing between a box-sum table, a
// tier's 8-bit block routine and a common path. The common path clears a work row, adds a block's
// rows into it through the tier's summers, pads its ends, then adds X neighbouring entries per
// channel and scales the result. Work entries are float for float samples, signed for int16_t and
// unsigned otherwise, matching the summers' pointer types. ResizeAreaAverageIntFactorWith turns a
// run-time sample code into the template type, and the macro-made functions call it with tier 0's
// summers.
template <typename T>
using WorkEntry = std::conditional_t<std::is_same_v<T, float>, float,
                                     std::conditional_t<std::is_same_v<T, int16_t>, int32_t, uint32_t>>;

// Gives the block pass its run-time code for T; a type not named here falls through to the U8
// code.
template <typename T>
constexpr int32_t SampleTypeOf() {
  return std::is_same_v<T, uint16_t>  ? SampleTypeU16
         : std::is_same_v<T, float>   ? SampleTypeF32
         : std::is_same_v<T, int16_t> ? SampleTypeS16
                                      : SampleTypeU8;
}

// Adds `rows` consecutive source rows into sums without clearing them, so a block can be built
// from several calls. The type branches must be constexpr because the summers take different
// pointer types, and a layout other than 1 or 4 uses the Ch3 form with pixelStride.
template <typename T>
void SumRows(const AreaAverageSummers& s, const uint8_t* row, int32_t step, int32_t width, int32_t rows,
             WorkEntry<T>* sums, int32_t layout, int32_t pixelStride) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (layout == 1)
      s.u8Ch1(row, step, width, rows, sums);
    else if (layout == 4)
      s.u8Ch4(row, step, width, rows, sums);
    else
      s.u8Ch3(row, step, width, rows, sums, pixelStride);
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    if (layout == 1)
      s.u16Ch1(row, step, width, rows, sums);
    else if (layout == 4)
      s.u16Ch4(row, step, width, rows, sums);
    else
      s.u16Ch3(row, step, width, rows, sums, pixelStride);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    if (layout == 1)
      s.s16Ch1(row, step, width, rows, sums);
    else if (layout == 4)
      s.s16Ch4(row, step, width, rows, sums);
    else
      s.s16Ch3(row, step, width, rows, sums, pixelStride);
  } else {
    if (layout == 1)
      s.f32Ch1(row, step, width, rows, sums);
    else if (layout == 4)
      s.f32Ch4(row, step, width, rows, sums);
    else
      s.f32Ch3(row, step, width, rows, sums, pixelStride);
  }
}

template <typename T>
void AreaAverageIntFactor(const AreaAverageSummers& summers, const void* src, void* dst, int32_t srcStep,
                          int32_t dstStep, int32_t srcCols, int32_t dstW, int32_t dstH, int32_t topPad,
                          int32_t bottomPad, int32_t leftPad, int32_t rightPad, double invXFactor, double invYFactor,
                          double areaScale, int32_t layout, int32_t pixelStride, void* buffer) {
  const int32_t X = TruncateToInt32(std::floor(invXFactor));
  const int32_t Y = TruncateToInt32(std::floor(invYFactor));
  if constexpr (std::is_same_v<T, float>) {
    // The tests against 16 come before the lookups because the index table ends at entry 16. A
    // negative index marks a factor that has no box routine, such as 3, which goes on to the
    // common path.
    if (layout == 1 && topPad == 0 && bottomPad == 0 && leftPad == 0 && rightPad == 0 && X <= 16 && Y <= 16 &&
        SumBoxFactorIndex[X] >= 0 && SumBoxFactorIndex[Y] >= 0) {
      // Never more groups than the destination is wide.
      const int32_t cols = static_cast<int32_t>(std::min<int64_t>(srcCols, static_cast<int64_t>(dstW) * X));
      // X varies fastest in the table: X 4 and Y 8 give 1 + 4 * 2 = 9, the 4 x 8 routine. The
      // routine writes cols / X pixels, so with srcCols 13, dstW 2 and X 4 the limit of 8 columns
      // keeps it from writing a third.
      summers.boxTable[SumBoxFactorIndex[X] + 4 * SumBoxFactorIndex[Y]](src, dst, srcStep, dstStep, cols, dstH,
                                                                        areaScale, static_cast<float*>(buffer));
      return;
    }
  }
  if constexpr (std::is_same_v<T, uint8_t>) {
    // The routine is tried only when the tier has one and there are no pads; a false return falls
    // through to the common path.
    if (summers.u8Blocks && topPad == 0 && bottomPad == 0 && leftPad == 0 && rightPad == 0 &&
        summers.u8Blocks(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), srcStep, dstStep, srcCols, dstW,
                         dstH, X, Y, layout, pixelStride, areaScale, buffer))
      return;
  }
  const int32_t e = layout == 3 ? pixelStride : layout;
  const int32_t used = layout == 3 ? 3 : layout;
  WorkEntry<T>* sums = static_cast<WorkEntry<T>*>(buffer);
  const int32_t paddedCols = leftPad + srcCols + rightPad;
  const uint8_t* source = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(dst);
  auto row = [&](int64_t r) { return source + r * static_cast<ptrdiff_t>(srcStep); };
  // The product is taken in 64 bits, and at least one row is kept so that the edge copies have a
  // row to repeat.
  const int64_t rowsRead = std::max<int64_t>(1, static_cast<int64_t>(dstH) * Y - topPad - bottomPad);

  for (int32_t j = 0; j < dstH; ++j, out += dstStep) {
    // The summers add to what the row holds, so the previous block's sums have to be cleared
    // first. Pad entries need no clearing because the padding overwrites their used channels.
    for (int64_t i = 0; i < static_cast<int64_t>(srcCols) * e; ++i) sums[i] = 0;
    // The block's virtual rows: copies of the first row above the
    // source, the rows inside in order, repeats of the last row read.
    // The rows read are those between the pads; a block past them (the
    // pads after the source may cover more than the last block) repeats
    // the last one, and a block inside the top pads (as tall as a block
    // or taller) copies the first.
    const int64_t blockTop = static_cast<int64_t>(j) * Y;
    // With Y 4, dstH 3, topPad 6 and bottomPad 1, rowsRead is 5. Block 0 is four copies of row 0;
    // block 1 is two copies, then rows 0 and 1; block 2 is rows 2, 3 and 4, then row 4 once more.
    const int32_t copies = static_cast<int32_t>(std::clamp<int64_t>(topPad - blockTop, 0, Y));
    const int64_t first = std::max<int64_t>(blockTop - topPad, 0);
    const int32_t m = Y - copies;
    const int32_t inOrder = static_cast<int32_t>(std::clamp<int64_t>(rowsRead - first, 0, m));
    // Repeated rows go in one per call, since a summer given more than one row would step on
    // through the source.
    for (int32_t i = 0; i < copies; ++i) SumRows<T>(summers, row(0), srcStep, srcCols, 1, sums, layout, pixelStride);
    if (inOrder > 0) SumRows<T>(summers, row(first), srcStep, srcCols, inOrder, sums, layout, pixelStride);
    // A block that starts past the rows read has inOrder 0 and takes all its rows from the last
    // one read.
    const int64_t lastRead = inOrder > 0 ? first + inOrder - 1 : rowsRead - 1;
    for (int32_t i = inOrder; i < m; ++i)
      SumRows<T>(summers, row(lastRead), srcStep, srcCols, 1, sums, layout, pixelStride);

    // Padding the column sums once per block gives the same result as padding every source row. It
    // has to come after the last SumRows call, which adds into entries counted from the start of
    // the row.
    if (layout == 1)
      PadIndexTableEdges(sums, srcCols, leftPad, rightPad);
    else if (layout == 4)
      PadIndexTableEdgesCh4(sums, srcCols, leftPad, rightPad);
    else
      PadIndexTableEdgesCh3(sums, srcCols, leftPad, rightPad, pixelStride);

    int32_t done = 0;
    if constexpr (!std::is_same_v<T, uint8_t>) {
      // The block pass is optional and may write fewer than `whole` pixels; its return value tells
      // the loop below where to resume.
      if (summers.blockRow && layout != 3 && X >= 2 && X <= 4) {
        // The pixels whose blocks need no repeat of the last entry.
        const int32_t whole = static_cast<int32_t>(std::min<int64_t>(dstW, paddedCols / X));
        done = summers.blockRow(sums, out, whole, X, layout, SampleTypeOf<T>(), areaScale);
      }
    }
    // Blocks that run past the padded row repeat its last entry. With paddedCols 10 and X 4, pixel
    // 2 adds entries 8, 9, 9 and 9.
    for (int32_t k = done; k < dstW; ++k)
      for (int32_t c = 0; c < used; ++c) {
        double v;
        if constexpr (std::is_same_v<T, float>) {
          double sum = 0.0;
          for (int32_t i = 0; i < X; ++i)
            sum += sums[std::min<int64_t>(static_cast<int64_t>(k) * X + i, paddedCols - 1) * e + c];
          // The sum is rounded to float before scaling, while the box routines scale first and
          // round once, so the two paths can differ in the last bit.
          v = static_cast<float>(sum);
        } else {
          // One 32-bit column sum may already be close to its limit, so adding X of them needs the
          // wider type.
          int64_t sum = 0;
          for (int32_t i = 0; i < X; ++i)
            sum += sums[std::min<int64_t>(static_cast<int64_t>(k) * X + i, paddedCols - 1) * e + c];
          v = static_cast<double>(sum);
        }
        AreaStore<T>(out, static_cast<ptrdiff_t>(k) * e + c, v * areaScale);
      }
  }
}

}  // namespace

// The initialiser is positional and must follow the member order of the struct. The three nulls
// are u8Blocks, general and blockRow, so tier 0 takes the box table or the common path.
const AreaAverageSummers AreaAverageSummersT0 = {
    SumRowsU8Ch1,    SumRowsU8Ch4,  SumRowsU8Ch3,  SumRowsU16Ch1, SumRowsU16Ch4, SumRowsU16Ch3,
    SumRowsS16Ch1,   SumRowsS16Ch4, SumRowsS16Ch3, SumRowsF32Ch1, SumRowsF32Ch4, SumRowsF32Ch3,
    SumBoxRowsTable, nullptr,       nullptr,       nullptr,
};

void ResizeAreaAverageIntFactorWith(const AreaAverageSummers& summers, int32_t sampleType, int32_t layout,
                                    const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                                    int32_t dstW, int32_t dstH, int32_t topPad, int32_t bottomPad, int32_t leftPad,
                                    int32_t rightPad, double invXFactor, double invYFactor, double areaScale,
                                    int32_t pixelStride, void* buffer) {
  // The argument's value is unused; only its type selects the instantiation.
  auto run = [&](auto sample) {
    using T = decltype(sample);
    AreaAverageIntFactor<T>(summers, src, dst, srcStep, dstStep, srcCols, dstW, dstH, topPad, bottomPad, leftPad,
                            rightPad, invXFactor, invYFactor, areaScale, layout, layout == 3 ? pixelStride : layout,
                            buffer);
  };
  switch (sampleType) {
    case 0:
      run(uint8_t{});
      break;
    case 1:
      run(uint16_t{});
      break;
    case 2:
      run(float{});
      break;
    case 3:
      run(int16_t{});
      break;
    // An unknown sample code returns without writing to the destination.
    default:
      break;
  }
}

// The code must be the one the switch above maps to the suffix's type, because nothing else ties
// the two together. Ch1 and Ch4 pass their layout as the pixel stride.
#define ZT_AREA_AVERAGE_INT_MEMBERS(suffix, code)                                                                  \
  ZT_DECLARE_AREA_AVERAGE_INT(ResizeAreaAverageIntFactor##suffix##Ch1) {                                           \
    ResizeAreaAverageIntFactorWith(AreaAverageSummersT0, code, 1, src, dst, srcStep, dstStep, srcCols, dstW, dstH, \
                                   topPad, bottomPad, leftPad, rightPad, invXFactor, invYFactor, areaScale, 1,     \
                                   buffer);                                                                        \
  }                                                                                                                \
  ZT_DECLARE_AREA_AVERAGE_INT(ResizeAreaAverageIntFactor##suffix##Ch4) {                                           \
    ResizeAreaAverageIntFactorWith(AreaAverageSummersT0, code, 4, src, dst, srcStep, dstStep, srcCols, dstW, dstH, \
                                   topPad, bottomPad, leftPad, rightPad, invXFactor, invYFactor, areaScale, 4,     \
                                   buffer);                                                                        \
  }                                                                                                                \
  ZT_DECLARE_AREA_AVERAGE_INT_CH3(ResizeAreaAverageIntFactor##suffix##Ch3) {                                       \
    ResizeAreaAverageIntFactorWith(AreaAverageSummersT0, code, 3, src, dst, srcStep, dstStep, srcCols, dstW, dstH, \
                                   topPad, bottomPad, leftPad, rightPad, invXFactor, invYFactor, areaScale,        \
                                   pixelStride, buffer);                                                           \
  }

// Each line defines the Ch1, Ch4 and Ch3 functions of one sample type, which the header declares.
ZT_AREA_AVERAGE_INT_MEMBERS(U8, 0)
ZT_AREA_AVERAGE_INT_MEMBERS(U16, 1)
ZT_AREA_AVERAGE_INT_MEMBERS(F32, 2)
ZT_AREA_AVERAGE_INT_MEMBERS(S16, 3)
