/*
 * Turns images by 180 degrees by walking the destination forwards and the source backwards, in
 * both rows and pixels. One row template covers the interleaved formats through its pixel stride
 * and copy size; the planar forms run the single-channel function on each plane. The macro stamps
 * out one plain function per format, and the table lists them as U8, F32, then U16, six layouts
 * each. Source and destination must not overlap, since pixels are copied while later ones are
 * still to be read.
 */
#include "primitives/rotate/half_turn.h"

#include <cstddef>
#include <cstring>

namespace {

// Bit-for-bit pixel moves; memcpy keeps unaligned rows defined and gives
// the same bytes as word moves would.
template <ptrdiff_t PixelBytes, size_t CopyBytes>
void HalfTurnRows(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep) {
  // Empty images are left untouched.
  if (rows < 1 || cols < 1) return;
  const auto* s0 = static_cast<const unsigned char*>(src);
  auto* d0 = static_cast<unsigned char*>(dst);
  for (int32_t r = 0; r < rows; ++r) {
    // Rows and steps are multiplied as ptrdiff_t, so offsets in large images do not overflow 32
    // bits.
    const unsigned char* s = s0 - static_cast<ptrdiff_t>(r) * srcStep;
    unsigned char* d = d0 + static_cast<ptrdiff_t>(r) * dstStep;
    // PixelBytes moves both pointers and CopyBytes limits what is written. With 4 and 3, pixel c =
    // 2 copies three bytes from s - 8 to d + 8, and the byte at d + 11 keeps its value.
    for (int32_t c = 0; c < cols; ++c) std::memcpy(d + c * PixelBytes, s - c * PixelBytes, CopyBytes);
  }
}

// src and dst are arrays of plane addresses here, not pixels. The same steps serve all planes, so
// they must share one row pitch per image.
template <int32_t Planes, RotateHalfTurnFn PlaneTurn>
void HalfTurnPlanes(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep) {
  const auto* srcPlanes = static_cast<const void* const*>(src);
  auto* dstPlanes = static_cast<void* const*>(dst);
  for (int32_t p = 0; p < Planes; ++p) PlaneTurn(srcPlanes[p], dstPlanes[p], rows, cols, srcStep, dstStep);
}

}  // namespace

// The body argument is wrapped in parentheses because the commas in its template arguments would
// otherwise split it into several macro arguments.
#define ZT_HALF_TURN_DEF(name, body)                                                                    \
  void name(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep) { \
    body(src, dst, rows, cols, srcStep, dstStep);                                                       \
  }
// Sizes are in bytes per pixel, so one F32 channel and four U8 channels use the same 4-byte move.
// A new form also needs its table slot: layout 1 of type 2 sits at 1 + 6 * 2 = 13.
ZT_HALF_TURN_DEF(RotateHalfTurnU8Ch1, (HalfTurnRows<1, 1>))
ZT_HALF_TURN_DEF(RotateHalfTurnU8Ch3, (HalfTurnRows<3, 3>))
ZT_HALF_TURN_DEF(RotateHalfTurnU8Ch3of4, (HalfTurnRows<4, 3>))
ZT_HALF_TURN_DEF(RotateHalfTurnU8Pl3, (HalfTurnPlanes<3, RotateHalfTurnU8Ch1>))
ZT_HALF_TURN_DEF(RotateRows180, (HalfTurnRows<4, 4>))
ZT_HALF_TURN_DEF(RotateHalfTurnU8Pl4, (HalfTurnPlanes<4, RotateHalfTurnU8Ch1>))
ZT_HALF_TURN_DEF(RotateHalfTurnF32Ch1, (HalfTurnRows<4, 4>))
ZT_HALF_TURN_DEF(RotateHalfTurnF32Ch3, (HalfTurnRows<12, 12>))
ZT_HALF_TURN_DEF(RotateHalfTurnF32Ch3of4, (HalfTurnRows<16, 12>))
ZT_HALF_TURN_DEF(RotateHalfTurnF32Pl3, (HalfTurnPlanes<3, RotateHalfTurnF32Ch1>))
ZT_HALF_TURN_DEF(RotateHalfTurnF32Ch4, (HalfTurnRows<16, 16>))
ZT_HALF_TURN_DEF(RotateHalfTurnF32Pl4, (HalfTurnPlanes<4, RotateHalfTurnF32Ch1>))
ZT_HALF_TURN_DEF(RotateHalfTurnU16Ch1, (HalfTurnRows<2, 2>))
ZT_HALF_TURN_DEF(RotateHalfTurnU16Ch3, (HalfTurnRows<6, 6>))
ZT_HALF_TURN_DEF(RotateHalfTurnU16Ch3of4, (HalfTurnRows<8, 6>))
ZT_HALF_TURN_DEF(RotateHalfTurnU16Pl3, (HalfTurnPlanes<3, RotateHalfTurnU16Ch1>))
ZT_HALF_TURN_DEF(RotateHalfTurnU16Ch4, (HalfTurnRows<8, 8>))
ZT_HALF_TURN_DEF(RotateHalfTurnU16Pl4, (HalfTurnPlanes<4, RotateHalfTurnU16Ch1>))
#undef ZT_HALF_TURN_DEF

const RotateHalfTurnFn RotateHalfTurnTable[RotateTableSize] = {
    RotateHalfTurnU8Ch1,     RotateHalfTurnU8Ch3,  RotateHalfTurnU8Ch3of4,  RotateHalfTurnU8Pl3,
    RotateRows180,           RotateHalfTurnU8Pl4,  RotateHalfTurnF32Ch1,    RotateHalfTurnF32Ch3,
    RotateHalfTurnF32Ch3of4, RotateHalfTurnF32Pl3, RotateHalfTurnF32Ch4,    RotateHalfTurnF32Pl4,
    RotateHalfTurnU16Ch1,    RotateHalfTurnU16Ch3, RotateHalfTurnU16Ch3of4, RotateHalfTurnU16Pl3,
    RotateHalfTurnU16Ch4,    RotateHalfTurnU16Pl4,
};
