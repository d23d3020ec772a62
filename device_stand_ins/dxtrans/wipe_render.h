#pragma once
// The pictures of the band, grid, gradient, angle, stretch and diagonal
// transforms on 32-bit premultiplied ARGB of one size (see
// transform_render.h): progress 0 gives the first input and 1 the second,
// exactly. Lengths that grow with the progress are round(progress x length).
#include <cstdint>
#include <vector>

#include "device_stand_ins/dxtrans/transform_render.h"

namespace dxtrans {

// Which way a reveal moves across the picture.
enum class WipeDirection : int32_t { Up, Down, Left, Right };

// `bands` equal bands across the direction of motion (band k spans
// [floor(k L / bands), floor((k + 1) L / bands)) of the length L it cuts);
// in each, the second input grows from the band's edge in the direction
// of motion (down: from its top).
struct BlindsParams {
  int32_t bands = 10;
  WipeDirection direction = WipeDirection::Down;
};
void RenderBlinds(const BlindsParams& params, float progress, const ArgbPicture& a, const ArgbPicture& b,
                  const ArgbPicture& out);

// The second input in a rectangle growing from the top-left corner.
void RenderInset(float progress, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out);

// A soft edge `gradientSize` of the length wide moves across (style 0 from
// the left, 1 from the top; reverse from the other side). The edge's lead
// is at progress x (length + edge width); a pixel whose centre lies d before
// the lead shows the second input with weight min(d / edge width, 1).
struct GradientWipeParams {
  double gradientSize = 0.25;
  int32_t wipeStyle = 0;
  bool reverse = false;
};
void RenderGradientWipe(const GradientWipeParams& params, float progress, const ArgbPicture& a, const ArgbPicture& b,
                        const ArgbPicture& out);

// Angles of pixel centres: clock sweeps 360 degrees clockwise from 12
// o'clock round the centre; wedge opens both ways from 12 o'clock, 180
// degrees each; radial sweeps 90 degrees round the top-left corner, from
// the top edge to the left edge.
enum class RadialStyle : int32_t { Clock, Wedge, Radial };
void RenderRadialWipe(RadialStyle style, float progress, const ArgbPicture& a, const ArgbPicture& b,
                      const ArgbPicture& out);

// A grid of gridX x gridY cells (cell i spans [floor(i W / gridX),
// floor((i + 1) W / gridX)) across, likewise down), of which the first
// round(progress x cells) of an order show the second input. Spiral: from
// the top-left cell clockwise round the edge, inwards. Zigzag: row by row
// from the top, the first row from the left, then alternately.
struct GridParams {
  int32_t gridX = 16;
  int32_t gridY = 16;
};
void RenderSpiral(const GridParams& params, float progress, const ArgbPicture& a, const ArgbPicture& b,
                  const ArgbPicture& out);
void RenderZigzag(const GridParams& params, float progress, const ArgbPicture& a, const ArgbPicture& b,
                  const ArgbPicture& out);
// The cell order as indices y x gridX + x.
std::vector<int32_t> SpiralOrder(int32_t gridX, int32_t gridY);

// The second input squeezed across into round(progress x W) columns
// (nearest column: source x = floor((x - left + 0.5) W / columns)). Hide:
// at the left, over the first input; push: at the left, the first input
// squeezed into the rest; spin: in the middle (left = (W - columns) / 2)
// over the first input.
enum class StretchStyle : int32_t { Hide, Push, Spin };
void RenderStretch(StretchStyle style, float progress, const ArgbPicture& a, const ArgbPicture& b,
                   const ArgbPicture& out);

// Whole rows (horizontal) or columns (vertical) in a fixed shuffled order:
// the first round(progress x lines) show the second input. The order
// depends only on the number of lines.
void RenderRandomBars(bool vertical, float progress, const ArgbPicture& a, const ArgbPicture& b,
                      const ArgbPicture& out);
std::vector<int32_t> RandomBarOrder(int32_t lines);

// A diagonal edge moving from one corner to the opposite: towards the
// bottom-right (rightdown) a pixel shows the second input when
// u + v < 2 progress, with u = (x + 0.5) / W and v = (y + 0.5) / H; the
// other motions mirror u, v or both.
enum class StripsMotion : int32_t { LeftUp, LeftDown, RightUp, RightDown };
void RenderStrips(StripsMotion motion, float progress, const ArgbPicture& a, const ArgbPicture& b,
                  const ArgbPicture& out);

}  // namespace dxtrans
