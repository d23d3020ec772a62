#pragma once
// Area-average kernels of resize with shift: every destination pixel the
// mean of the source under its footprint of invXFactor x invYFactor pixels.
// `src` is the first source pixel read, `srcCols` pixels a row; the pads
// count footprint rows and columns before and after the source read, which
// repeat its edge. Steps in bytes; `buffer` is the 16-byte aligned work row
// of leftPad + srcCols + rightPad pixels of 32-bit entries.
#include <cstdint>

// General ratio: the first column and row may be covered in part.
#define ZT_DECLARE_AREA_AVERAGE(name)                                                                                  \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t dstW, int32_t dstH, \
            int32_t topPad, int32_t bottomPad, int32_t leftPad, int32_t rightPad, double xFirst, double yFirst,        \
            double invXFactor, double invYFactor, double areaScale, void* buffer)
#define ZT_DECLARE_AREA_AVERAGE_CH3(name)                                                                              \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t dstW, int32_t dstH, \
            int32_t topPad, int32_t bottomPad, int32_t leftPad, int32_t rightPad, double xFirst, double yFirst,        \
            double invXFactor, double invYFactor, double areaScale, int32_t pixelStride, void* buffer)
// Whole ratios with the footprints on pixel boundaries.
#define ZT_DECLARE_AREA_AVERAGE_INT(name)                                                                              \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t dstW, int32_t dstH, \
            int32_t topPad, int32_t bottomPad, int32_t leftPad, int32_t rightPad, double invXFactor,                   \
            double invYFactor, double areaScale, void* buffer)
#define ZT_DECLARE_AREA_AVERAGE_INT_CH3(name)                                                                          \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t dstW, int32_t dstH, \
            int32_t topPad, int32_t bottomPad, int32_t leftPad, int32_t rightPad, double invXFactor,                   \
            double invYFactor, double areaScale, int32_t pixelStride, void* buffer)

using AreaAverageFn = ZT_DECLARE_AREA_AVERAGE((*));
using AreaAverageCh3Fn = ZT_DECLARE_AREA_AVERAGE_CH3((*));
using AreaAverageIntFn = ZT_DECLARE_AREA_AVERAGE_INT((*));
using AreaAverageIntCh3Fn = ZT_DECLARE_AREA_AVERAGE_INT_CH3((*));

#define ZT_DECLARE_AREA_AVERAGE_TYPE(type)                            \
  ZT_DECLARE_AREA_AVERAGE(ResizeAreaAverage##type##Ch1);              \
  ZT_DECLARE_AREA_AVERAGE(ResizeAreaAverage##type##Ch4);              \
  ZT_DECLARE_AREA_AVERAGE_CH3(ResizeAreaAverage##type##Ch3);          \
  ZT_DECLARE_AREA_AVERAGE_INT(ResizeAreaAverageIntFactor##type##Ch1); \
  ZT_DECLARE_AREA_AVERAGE_INT(ResizeAreaAverageIntFactor##type##Ch4); \
  ZT_DECLARE_AREA_AVERAGE_INT_CH3(ResizeAreaAverageIntFactor##type##Ch3)

ZT_DECLARE_AREA_AVERAGE_TYPE(U8);
ZT_DECLARE_AREA_AVERAGE_TYPE(U16);
ZT_DECLARE_AREA_AVERAGE_TYPE(F32);
ZT_DECLARE_AREA_AVERAGE_TYPE(S16);

// The work row's edge extension: n entries move `front` places on, the
// first entry fills the front and the last one `back` more places. Entries
// of one, four, or three of every `stride` 32-bit words, copied as words.
void PadIndexTableEdges(void* table, int32_t n, int32_t front, int32_t back);
void PadIndexTableEdgesCh4(void* table, int32_t n, int32_t front, int32_t back);
void PadIndexTableEdgesCh3(void* table, int32_t n, int32_t front, int32_t back, int32_t stride);

// Box sums of the float one-channel integer-ratio kernel for blocks of
// 2, 4, 8 or 16 columns by 2, 4, 8 or 16 rows without edge repetition.
using SumBoxRowsFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                              int32_t rows, double scale, float* buffer);
extern const int32_t SumBoxFactorIndex[17];
extern const SumBoxRowsFn SumBoxRowsTable[16];

// A tier's whole form of the 8-bit integer-ratio kernel for blocks of X x Y
// read inside the source (no pads), giving its bytes; false when it leaves
// the case to the kernel.
using AreaBlocksU8Fn = bool (*)(const uint8_t* src, uint8_t* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                                int32_t dstW, int32_t dstH, int32_t X, int32_t Y, int32_t layout, int32_t pixelStride,
                                double areaScale, void* buffer);

// A tier's form of the general-ratio kernels (arguments as theirs, with the
// layout, pixel stride and SampleTypeCode), giving their bytes; false when
// it leaves the case to them.
using AreaGeneralFn = bool (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                               int32_t dstW, int32_t dstH, int32_t topPad, int32_t bottomPad, int32_t leftPad,
                               int32_t rightPad, double xFirst, double yFirst, double invXFactor, double invYFactor,
                               double areaScale, int32_t layout, int32_t pixelStride, int32_t sampleType, void* buffer);

// A tier's form of the integer-ratio kernel's block pass for 16-bit and
// float samples (SampleTypeCode 1 to 3), layouts 1 and 4: the first results
// of one destination row from its padded sum row, for `count` pixels whose
// blocks of X columns all lie in it, giving the kernel's samples; returns
// how many pixels it wrote, the kernel doing the rest.
using AreaBlockRowFn = int32_t (*)(const void* sums, uint8_t* out, int32_t count, int32_t X, int32_t layout,
                                   int32_t sampleType, double areaScale);

// What a processor tier gives the integer-ratio kernels: its twelve row
// summers (see resize_row_sums.h; each adds into the sum row), its table of
// box summers, its 8-bit block kernel and its block pass for the wider
// samples; and its general-ratio kernel (those three null in tier 0). The kernels
// themselves are the same in every tier.
struct AreaAverageSummers {
  void (*u8Ch1)(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums);
  void (*u8Ch4)(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums);
  void (*u8Ch3)(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums, int32_t pixelStride);
  void (*u16Ch1)(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums);
  void (*u16Ch4)(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums);
  void (*u16Ch3)(const void* src, int32_t srcStep, int32_t width, int32_t rows, uint32_t* sums, int32_t pixelStride);
  void (*s16Ch1)(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums);
  void (*s16Ch4)(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums);
  void (*s16Ch3)(const void* src, int32_t srcStep, int32_t width, int32_t rows, int32_t* sums, int32_t pixelStride);
  void (*f32Ch1)(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums);
  void (*f32Ch4)(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums);
  void (*f32Ch3)(const void* src, int32_t srcStep, int32_t width, int32_t rows, float* sums, int32_t pixelStride);
  const SumBoxRowsFn* boxTable;  // 16 entries, indexed as SumBoxRowsTable
  AreaBlocksU8Fn u8Blocks;
  AreaGeneralFn general;
  AreaBlockRowFn blockRow;
};

extern const AreaAverageSummers AreaAverageSummersT0;

// The integer-ratio kernel of a sample type (SampleTypeCode) and layout
// (1, 4, or 3 with `pixelStride`) over a tier's summers; the named
// ResizeAreaAverageIntFactor* members are this with tier 0's.
void ResizeAreaAverageIntFactorWith(const AreaAverageSummers& summers, int32_t sampleType, int32_t layout,
                                    const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                                    int32_t dstW, int32_t dstH, int32_t topPad, int32_t bottomPad, int32_t leftPad,
                                    int32_t rightPad, double invXFactor, double invYFactor, double areaScale,
                                    int32_t pixelStride, void* buffer);
