#pragma once
// Exact quarter turns. Destination row r, column c takes the source pixel at
// src + c * srcStep + r * direction * P (P the pixel size): srcStep is the
// signed byte step from the source pixel of one destination pixel to that
// of the next in the row (plus the source row step for 90 degrees, minus it
// for 270), direction -1 or +1 the source column advance per destination
// row. Packed forms work in strips of destination columns (32 for one
// channel, 16 otherwise); planar forms take arrays of plane addresses and
// turn each plane with the one-channel form of their type.
#include <cstdint>

#include "primitives/rotate/rotate_layout.h"

using RotateQuarterTurnFn = void (*)(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep,
                                     int32_t dstStep, int32_t direction);

// Indexed by layout + 6 * type.
extern const RotateQuarterTurnFn RotateQuarterTurnTable[RotateTableSize];

#define ZT_QUARTER_TURN_DECL(name) \
  void name(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep, int32_t direction)
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU8Ch1);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU8Ch3);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU8Ch3of4);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU8Pl3);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU8Ch4);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU8Pl4);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnF32Ch1);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnF32Ch3);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnF32Ch3of4);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnF32Pl3);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnF32Ch4);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnF32Pl4);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU16Ch1);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU16Ch3);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU16Ch3of4);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU16Pl3);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU16Ch4);
ZT_QUARTER_TURN_DECL(RotateQuarterTurnU16Pl4);
#undef ZT_QUARTER_TURN_DECL
