#pragma once
// The small pieces every conversion path shares: scaling quality to
// interpolation mode, the NTSC family, background fills and a colour as a
// packed 4:2:2 macro-pixel.
#include <cstdint>

#include "core/media/media_records.h"

// Quality 10 or more is field-aware: the flag (when given) is set and 10
// taken off. Then below 1 -> 1, 3 -> 2, 9 or more -> 16, 5..7 -> 4 under
// limitCubic, otherwise the value itself.
int32_t MapScalingQuality(int32_t quality, uint8_t* fieldAwareFlag, bool limitCubic);

// The value itself for the three NTSC formats, else 0.
int32_t IsNtscFormat(eKVideoFormat videoFormat);

// Fills byteCount bytes with colour (red in bits 0-7) as consecutive pixels
// of the pixel format: RGB32/ARGB32 B, G, R, top byte; RGB24 B, G, R; YUY2,
// UYVY and HDYC the BT.601 macro-pixel. Other formats: nothing.
void FillBackground(eZTCC fcc, uint8_t* target, uint32_t byteCount, uint32_t colour);

// A picture of YUV pixel pairs converted into an RGB target of odd width
// has no pair for the target's last column.
bool HasUnpairedColumn(eZTCC sourceFcc, const K_VID_PROPS& target);
// Sets the last of width columns to 0 bytes over rows rows in memory from
// picture (row step |step|): 4 a pixel for 32-bit pixels, 3 for RGB24;
// other pixel sizes keep theirs. So that column never shows scratch memory
// or what the target held before.
void ClearLastColumn(eZTCC fcc, uint8_t* picture, int32_t step, int32_t width, int32_t rows);

// BT.601 studio range in double, rounded half away from zero, Y clamped to
// 16..235 and chroma to 16..240. components (optional) receives Y, Cb, Cr.
uint32_t BackgroundColourToYuv(uint32_t colour, uint32_t* components);   // Y, Cb, Y, Cr from the low byte
uint32_t BackgroundColourToUyvy(uint32_t colour, uint32_t* components);  // Cb, Y, Cr, Y
