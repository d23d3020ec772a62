#pragma once
// The pictures of the built-in transforms, on 32-bit premultiplied ARGB of
// one size: progress 0 gives the first input and 1 the second, exactly;
// between, a share of the picture that grows with the progress shows the
// second input (Pixelate: the first input in growing squares, then the
// second in shrinking ones).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dxtrans {

struct ArgbPicture {
  uint8_t* base = nullptr;
  ptrdiff_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t* Row(int32_t y) const { return reinterpret_cast<uint32_t*>(base + y * pitch); }
};

// A door wipe: "vertical" doors open across the width, "horizontal" ones
// across the height; "out" from the middle, "in" from both edges.
struct BarnParams {
  bool vertical = true;
  bool out = true;
};
void RenderBarn(const BarnParams& params, float progress, const ArgbPicture& a, const ArgbPicture& b,
                const ArgbPicture& out);

// The second input swept in clockwise from 12 o'clock by `spokes` equal
// sectors. Pixels are taken in the order of their angle within their
// sector (nearer the centre first on a spoke), so the progress is the share
// of the picture shown: a sector of a rectangle does not grow evenly with
// its angle. The order depends only on the size and the spokes.
struct WheelOrder {
  int32_t spokes = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> rank;  // per pixel, row by row
};
WheelOrder MakeWheelOrder(int32_t spokes, int32_t width, int32_t height);
void RenderWheel(const WheelOrder& order, float progress, const ArgbPicture& a, const ArgbPicture& b,
                 const ArgbPicture& out);

// Squares tiled from the top-left corner, each the box mean of its part of
// the input: up to maxSquare pixels a side at progress 0.5.
void RenderPixelate(int32_t maxSquare, float progress, const ArgbPicture& a, const ArgbPicture& b,
                    const ArgbPicture& out);

// The second input moved in from the left over the first, its right edge first.
void RenderSlide(float progress, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out);

// The picture at an end of the progress (a copy of the first input at 0 or
// below, of the second at 1 or above); false between.
bool RenderEnds(float progress, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out);
// round(progress x length), within [0, length].
int32_t ShareOf(float progress, int32_t length);

// Square side of Pixelate at a progress (1 at 0 and 1).
int32_t PixelateSquare(int32_t maxSquare, float progress);

}  // namespace dxtrans
