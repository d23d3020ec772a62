#pragma once
// Exact half turns. Row r of the destination (at dst + r * dstStep) takes the
// source row that starts at src - r * srcStep, read backwards: destination
// pixel c is source pixel -c. src is the source pixel that becomes the first
// destination pixel; steps are byte counts. The ...Of... forms copy three of
// four elements and leave the fourth destination element as it is; planar
// forms take arrays of plane addresses and turn each plane on its own.
#include <cstdint>

#include "primitives/rotate/rotate_layout.h"

using RotateHalfTurnFn = void (*)(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep,
                                  int32_t dstStep);

// Indexed by layout + 6 * type.
extern const RotateHalfTurnFn RotateHalfTurnTable[RotateTableSize];

#define ZT_HALF_TURN_DECL(name) \
  void name(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep)
ZT_HALF_TURN_DECL(RotateHalfTurnU8Ch1);
ZT_HALF_TURN_DECL(RotateHalfTurnU8Ch3);
ZT_HALF_TURN_DECL(RotateHalfTurnU8Ch3of4);
ZT_HALF_TURN_DECL(RotateHalfTurnU8Pl3);
ZT_HALF_TURN_DECL(RotateRows180);
ZT_HALF_TURN_DECL(RotateHalfTurnU8Pl4);
ZT_HALF_TURN_DECL(RotateHalfTurnF32Ch1);
ZT_HALF_TURN_DECL(RotateHalfTurnF32Ch3);
ZT_HALF_TURN_DECL(RotateHalfTurnF32Ch3of4);
ZT_HALF_TURN_DECL(RotateHalfTurnF32Pl3);
ZT_HALF_TURN_DECL(RotateHalfTurnF32Ch4);
ZT_HALF_TURN_DECL(RotateHalfTurnF32Pl4);
ZT_HALF_TURN_DECL(RotateHalfTurnU16Ch1);
ZT_HALF_TURN_DECL(RotateHalfTurnU16Ch3);
ZT_HALF_TURN_DECL(RotateHalfTurnU16Ch3of4);
ZT_HALF_TURN_DECL(RotateHalfTurnU16Pl3);
ZT_HALF_TURN_DECL(RotateHalfTurnU16Ch4);
ZT_HALF_TURN_DECL(RotateHalfTurnU16Pl4);
#undef ZT_HALF_TURN_DECL
