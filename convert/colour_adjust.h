#pragma once
// Lays one colour over a whole picture: a fill at full strength, a blend
// toward it below, nothing at (nearly) zero.
#include <cstdint>

#include "core/media/media_records.h"
#include "platform/base/hresult.h"

// colour: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31 (RGB only).
// a = trunc(128 x strength): below 1 S_FALSE, 128 or more a fill, else each
// byte becomes byte x (128 - a) / 128 + colourByte x a / 128 (two
// truncations). E_INVALIDARG for a null picture or a record that describes
// no picture; S_OK (unchanged) for pixel formats it does not handle.
HRESULT AdjustImageConstant(const K_VID_PROPS* props, uint8_t* picture, uint32_t colour, double strength);
