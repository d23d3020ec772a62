/*
 * Turns images by 90 degrees, with destination columns coming from source rows. The work is cut
 * into vertical strips of the destination, each handed to a transpose block function that moves
 * the pixels and receives the turn's direction unchanged. Planar forms run the single-channel turn
 * once per plane. The macro generates one function per format, and the table holds them in the
 * same type and layout order as the half-turn table, so one index selects matching forms in both.
 */
#include "primitives/rotate/quarter_turn.h"

#include <cstddef>

#include "primitives/rotate/transpose_block.h"

namespace {

// Strips of W destination columns keep a band of W source rows in cache
// while every destination row of the strip takes one pixel from each.
template <int32_t W, ptrdiff_t PixelBytes, TransposeBlockFn Block>
void QuarterTurnStrips(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep,
                       int32_t direction) {
  const auto* s = static_cast<const unsigned char*>(src);
  auto* d = static_cast<unsigned char*>(dst);
  int32_t done = 0;
  // cols counts destination columns, and so source rows: moving done columns to the right in the
  // destination means moving done rows on in the source. With W = 32 and cols = 70, full strips
  // start at 0 and 32.
  for (; done + W <= cols; done += W)
    Block(s + static_cast<ptrdiff_t>(done) * srcStep, d + done * PixelBytes, rows, W, srcStep, dstStep, direction);
  // The narrower remainder goes through the same block function; in the 70-column case it starts
  // at 64 and is 6 wide. With cols of zero or less neither call is made.
  if (done < cols)
    Block(s + static_cast<ptrdiff_t>(done) * srcStep, d + done * PixelBytes, rows, cols - done, srcStep, dstStep,
          direction);
}

// src and dst are arrays of plane addresses. The sizes, steps and direction are common to all
// planes, so every plane must have the same dimensions and pitch.
template <int32_t Planes, RotateQuarterTurnFn PlaneTurn>
void QuarterTurnPlanes(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep,
                       int32_t direction) {
  const auto* srcPlanes = static_cast<const void* const*>(src);
  auto* dstPlanes = static_cast<void* const*>(dst);
  for (int32_t p = 0; p < Planes; ++p) PlaneTurn(srcPlanes[p], dstPlanes[p], rows, cols, srcStep, dstStep, direction);
}

}  // namespace

// As the bodies contain commas between template arguments, each is passed in parentheses to remain
// a single macro argument.
#define ZT_QUARTER_TURN_DEF(name, body)                                                               \
  void name(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep, \
            int32_t direction) {                                                                      \
    body(src, dst, rows, cols, srcStep, dstStep, direction);                                          \
  }
// The arguments are strip width in pixels, destination bytes per pixel, and block function. The
// byte count only places the strips, so it must agree with the pixel size the block function
// writes, or strips would overlap or leave gaps. Single-channel forms use strips of 32 pixels and
// the multi-channel ones 16, as their pixels are larger: 32 F32 samples span 128 bytes of a
// destination row, 16 four-channel F32 pixels 256.
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU8Ch1, (QuarterTurnStrips<32, 1, TransposeBlock8>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU8Ch3, (QuarterTurnStrips<16, 3, TransposeBlock24>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU8Ch3of4, (QuarterTurnStrips<16, 4, TransposeBlock24Of32>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU8Pl3, (QuarterTurnPlanes<3, RotateQuarterTurnU8Ch1>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU8Ch4, (QuarterTurnStrips<16, 4, TransposeBlock8x4>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU8Pl4, (QuarterTurnPlanes<4, RotateQuarterTurnU8Ch1>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnF32Ch1, (QuarterTurnStrips<32, 4, TransposeBlock32>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnF32Ch3, (QuarterTurnStrips<16, 12, TransposeBlock96>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnF32Ch3of4, (QuarterTurnStrips<16, 16, TransposeBlock96Of128>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnF32Pl3, (QuarterTurnPlanes<3, RotateQuarterTurnF32Ch1>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnF32Ch4, (QuarterTurnStrips<16, 16, TransposeBlock128>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnF32Pl4, (QuarterTurnPlanes<4, RotateQuarterTurnF32Ch1>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU16Ch1, (QuarterTurnStrips<32, 2, TransposeBlock16>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU16Ch3, (QuarterTurnStrips<16, 6, TransposeBlock48>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU16Ch3of4, (QuarterTurnStrips<16, 8, TransposeBlock48Of64>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU16Pl3, (QuarterTurnPlanes<3, RotateQuarterTurnU16Ch1>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU16Ch4, (QuarterTurnStrips<16, 8, TransposeBlock64>))
ZT_QUARTER_TURN_DEF(RotateQuarterTurnU16Pl4, (QuarterTurnPlanes<4, RotateQuarterTurnU16Ch1>))
#undef ZT_QUARTER_TURN_DEF

const RotateQuarterTurnFn RotateQuarterTurnTable[RotateTableSize] = {
    RotateQuarterTurnU8Ch1,     RotateQuarterTurnU8Ch3,  RotateQuarterTurnU8Ch3of4,  RotateQuarterTurnU8Pl3,
    RotateQuarterTurnU8Ch4,     RotateQuarterTurnU8Pl4,  RotateQuarterTurnF32Ch1,    RotateQuarterTurnF32Ch3,
    RotateQuarterTurnF32Ch3of4, RotateQuarterTurnF32Pl3, RotateQuarterTurnF32Ch4,    RotateQuarterTurnF32Pl4,
    RotateQuarterTurnU16Ch1,    RotateQuarterTurnU16Ch3, RotateQuarterTurnU16Ch3of4, RotateQuarterTurnU16Pl3,
    RotateQuarterTurnU16Ch4,    RotateQuarterTurnU16Pl4,
};
