/*
 * Draws one step of a transition: for a given progress it fills the output picture from two
 * inputs. The Render functions first call RenderEnds, whose true result ends the call, and then
 * reduce their shape to a per-pixel test or a small table. RenderMask applies such tests and
 * RenderCells applies an order of grid cells, while the gradient and the stretch write their rows
 * themselves. PartStart and PartOf share one integer rounding rule, so bands and cells meet
 * without gaps or overlaps. No state is kept between calls, so progress values may come in any
 * order.
 */
#include "device_stand_ins/dxtrans/wipe_render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dxtrans {

namespace {

// Each pixel from the first or the second input, as the mask says.
template <class ShowsB>
void RenderMask(const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out, ShowsB showsB) {
  for (int32_t y = 0; y < out.height; ++y) {
    const uint32_t* ra = a.Row(y);
    const uint32_t* rb = b.Row(y);
    uint32_t* ro = out.Row(y);
    for (int32_t x = 0; x < out.width; ++x) ro[x] = showsB(x, y) ? rb[x] : ra[x];
  }
}

// Start of part k of n equal parts of a length.
int32_t PartStart(int32_t k, int32_t n, int32_t length) {
  return static_cast<int32_t>(static_cast<int64_t>(k) * length / n);
}

// The part of n that position i of a length falls in.
int32_t PartOf(int32_t i, int32_t n, int32_t length) {
  // The quotient is the largest k whose start is at or before i, and the loops hold it to
  // PartStart's rounding. Length 10 in 3 parts starts at 0, 3 and 6, so i = 5 gives (15 + 2) / 10
  // = 1. With more parts than pixels some parts are empty; of the parts sharing a start the last
  // is taken, which is the one that holds the pixel.
  int32_t k = static_cast<int32_t>((static_cast<int64_t>(i) * n + n - 1) / length);
  while (k > 0 && PartStart(k, n, length) > i) --k;
  while (k + 1 < n && PartStart(k + 1, n, length) <= i) ++k;
  return k;
}

uint32_t Mix(uint32_t a, uint32_t b, double w) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const double ca = (a >> (8 * c)) & 0xFF, cb = (b >> (8 * c)) & 0xFF;
    out |= static_cast<uint32_t>(std::floor(ca + (cb - ca) * w + 0.5)) << (8 * c);
  }
  return out;
}

// The order must hold each index below gridX x gridY once: its first entries are used as indices
// without a check, and a repeated one would leave fewer cells showing the second input.
void RenderCells(const std::vector<int32_t>& order, const GridParams& g, float progress, const ArgbPicture& a,
                 const ArgbPicture& b, const ArgbPicture& out) {
  const int32_t cells = g.gridX * g.gridY;
  const int32_t shown = ShareOf(progress, cells);
  std::vector<uint8_t> isB(static_cast<size_t>(cells), 0);
  for (int32_t i = 0; i < shown; ++i) isB[static_cast<size_t>(order[static_cast<size_t>(i)])] = 1;
  // A column falls in the same cell on every row, so the division is done once per x instead of
  // once per pixel.
  std::vector<int32_t> column(static_cast<size_t>(out.width));
  for (int32_t x = 0; x < out.width; ++x) column[static_cast<size_t>(x)] = PartOf(x, g.gridX, out.width);
  for (int32_t y = 0; y < out.height; ++y) {
    const int32_t row = PartOf(y, g.gridY, out.height);
    const uint32_t* ra = a.Row(y);
    const uint32_t* rb = b.Row(y);
    uint32_t* ro = out.Row(y);
    for (int32_t x = 0; x < out.width; ++x)
      ro[x] = isB[static_cast<size_t>(row * g.gridX + column[static_cast<size_t>(x)])] ? rb[x] : ra[x];
  }
}

}  // namespace

void RenderBlinds(const BlindsParams& params, float progress, const ArgbPicture& a, const ArgbPicture& b,
                  const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  const bool across = params.direction == WipeDirection::Up || params.direction == WipeDirection::Down;
  const int32_t length = across ? out.height : out.width;
  // At least one band, because PartStart divides by this count.
  const int32_t n = std::max(params.bands, 1);
  const bool fromStart = params.direction == WipeDirection::Down || params.direction == WipeDirection::Right;
  std::vector<uint8_t> isB(static_cast<size_t>(std::max(length, 0)), 0);
  for (int32_t k = 0; k < n; ++k) {
    // The end of one band is the start of the next, so lengths that do not divide evenly are still
    // covered. With 100 rows, 4 bands and progress 0.4, 10 of every 25 rows are marked: in the
    // first band rows 0 to 9 going down, rows 24 back to 15 going up.
    const int32_t start = PartStart(k, n, length), end = PartStart(k + 1, n, length);
    const int32_t shown = ShareOf(progress, end - start);
    for (int32_t i = 0; i < shown; ++i) isB[static_cast<size_t>(fromStart ? start + i : end - 1 - i)] = 1;
  }
  RenderMask(a, b, out, [&](int32_t x, int32_t y) { return isB[static_cast<size_t>(across ? y : x)] != 0; });
}

// Both sides scale with the progress, so at 0.5 a 200 x 100 picture shows the second input in 100
// x 50 pixels, a quarter of the area.
void RenderInset(float progress, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  const int32_t w = ShareOf(progress, out.width), h = ShareOf(progress, out.height);
  RenderMask(a, b, out, [&](int32_t x, int32_t y) { return x < w && y < h; });
}

void RenderGradientWipe(const GradientWipeParams& params, float progress, const ArgbPicture& a, const ArgbPicture& b,
                        const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  // Any style other than 1 runs across the width.
  const bool down = params.wipeStyle == 1;
  const int32_t length = down ? out.height : out.width;
  const double edge = std::clamp(params.gradientSize, 0.0, 1.0) * length;
  // The extra edge width lets the soft edge leave the picture completely by progress 1. Length 100
  // and size 0.25 give an edge of 25; at progress 0.4 the lead is 50, so pixel 30 gets (50 - 30.5)
  // / 25 = 0.78 and pixel 50 still gets 0.
  const double lead = static_cast<double>(progress) * (length + edge);
  std::vector<double> weight(static_cast<size_t>(std::max(length, 0)));
  for (int32_t i = 0; i < length; ++i) {
    const int32_t t = params.reverse ? length - 1 - i : i;
    const double before = lead - (t + 0.5);
    // A zero edge would divide by zero, so it becomes a hard step at the pixel's centre.
    weight[static_cast<size_t>(i)] = edge > 0.0 ? std::clamp(before / edge, 0.0, 1.0) : (before > 0.0 ? 1.0 : 0.0);
  }
  for (int32_t y = 0; y < out.height; ++y) {
    const uint32_t* ra = a.Row(y);
    const uint32_t* rb = b.Row(y);
    uint32_t* ro = out.Row(y);
    for (int32_t x = 0; x < out.width; ++x) {
      const double w = weight[static_cast<size_t>(down ? y : x)];
      ro[x] = w >= 1.0 ? rb[x] : w <= 0.0 ? ra[x] : Mix(ra[x], rb[x], w);
    }
  }
}

void RenderRadialWipe(RadialStyle style, float progress, const ArgbPicture& a, const ArgbPicture& b,
                      const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  const double pi = std::numbers::pi, p = progress;
  const double cx = out.width / 2.0, cy = out.height / 2.0;
  RenderMask(a, b, out, [&](int32_t x, int32_t y) {
    // With y first, the angle is 0 along the top edge and pi / 2 down the left edge. Both
    // arguments are positive, so it stays within that quarter turn.
    if (style == RadialStyle::Radial) return std::atan2(y + 0.5, x + 0.5) < p * pi / 2.0;
    // Clockwise from 12 o'clock, in (-pi, pi].
    const double angle = std::atan2(x + 0.5 - cx, cy - (y + 0.5));
    // The sign only tells left from right of 12 o'clock; dropping it opens both sides together, so
    // progress 0.5 shows the upper half.
    if (style == RadialStyle::Wedge) return std::fabs(angle) < p * pi;
    // Angles on the left are negative and get a full turn added, so that the sweep goes on past 6
    // o'clock: 9 o'clock is -pi / 2, becomes 3 pi / 2 and is reached at progress 0.75.
    return (angle < 0.0 ? angle + 2.0 * pi : angle) < p * 2.0 * pi;
  });
}

// Walks the rectangle's border one ring at a time and shrinks it by one on each side. A 3 x 3 grid
// gives 0 1 2, 5 8, 7 6, 3 and then 4 as the last ring.
std::vector<int32_t> SpiralOrder(int32_t gridX, int32_t gridY) {
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(gridX) * gridY);
  int32_t left = 0, top = 0, right = gridX - 1, bottom = gridY - 1;
  while (left <= right && top <= bottom) {
    for (int32_t x = left; x <= right; ++x) order.push_back(top * gridX + x);
    for (int32_t y = top + 1; y <= bottom; ++y) order.push_back(y * gridX + right);
    // In a ring of a single row the bottom is the top, already listed; without this test its cells
    // would be added again backwards.
    if (top < bottom)
      for (int32_t x = right - 1; x >= left; --x) order.push_back(bottom * gridX + x);
    // Likewise for a ring of a single column, whose left side is the right side just listed.
    if (left < right)
      for (int32_t y = bottom - 1; y > top; --y) order.push_back(y * gridX + left);
    ++left, ++top, --right, --bottom;
  }
  return order;
}

void RenderSpiral(const GridParams& params, float progress, const ArgbPicture& a, const ArgbPicture& b,
                  const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  const GridParams g{std::max(params.gridX, 1), std::max(params.gridY, 1)};
  RenderCells(SpiralOrder(g.gridX, g.gridY), g, progress, a, b, out);
}

void RenderZigzag(const GridParams& params, float progress, const ArgbPicture& a, const ArgbPicture& b,
                  const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  const GridParams g{std::max(params.gridX, 1), std::max(params.gridY, 1)};
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(g.gridX) * g.gridY);
  // Odd rows run backwards, so each step goes to a neighbouring cell: 3 x 2 cells give 0 1 2 5 4
  // 3.
  for (int32_t y = 0; y < g.gridY; ++y)
    for (int32_t i = 0; i < g.gridX; ++i) order.push_back(y * g.gridX + (y % 2 ? g.gridX - 1 - i : i));
  RenderCells(order, g, progress, a, b, out);
}

void RenderStretch(StretchStyle style, float progress, const ArgbPicture& a, const ArgbPicture& b,
                   const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  const int64_t w = out.width;
  const int64_t columns = ShareOf(progress, out.width);
  const int64_t left = style == StretchStyle::Spin ? (w - columns) / 2 : 0;
  // floor((i + 0.5) w / n) in integers.
  auto source = [w](int64_t i, int64_t n) { return static_cast<int32_t>(std::min((2 * i + 1) * w / (2 * n), w - 1)); };
  for (int32_t y = 0; y < out.height; ++y) {
    const uint32_t* ra = a.Row(y);
    const uint32_t* rb = b.Row(y);
    uint32_t* ro = out.Row(y);
    for (int64_t x = 0; x < w; ++x) {
      // Neither source call divides by zero: with no columns this test never holds, and with
      // columns equal to w the push branch is not reached. Push has left = 0, so its first input
      // begins at x = columns: for w = 100 and 40 columns, x = 40 reads column 0 and x = 99 reads
      // column 99.
      if (x >= left && x < left + columns)
        ro[x] = rb[source(x - left, columns)];
      else if (style == StretchStyle::Push)
        ro[x] = ra[source(x - columns, w - columns)];
      else
        ro[x] = ra[x];
    }
  }
}

std::vector<int32_t> RandomBarOrder(int32_t lines) {
  std::vector<int32_t> order(static_cast<size_t>(std::max(lines, 0)));
  for (int32_t i = 0; i < lines; ++i) order[static_cast<size_t>(i)] = i;
  // Fisher-Yates over a fixed xorshift sequence: the same order every time.
  uint32_t state = 0x9E3779B9u;
  for (int32_t i = lines - 1; i > 0; --i) {
    // The state must never be zero, since these shifts would keep it there; from a nonzero start
    // they never reach zero. Changing the seed or a shift changes which lines appear first.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    std::swap(order[static_cast<size_t>(i)], order[state % static_cast<uint32_t>(i + 1)]);
  }
  return order;
}

void RenderRandomBars(bool vertical, float progress, const ArgbPicture& a, const ArgbPicture& b,
                      const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  const int32_t lines = vertical ? out.width : out.height;
  // The order is rebuilt on each call and comes out the same, so a higher progress only adds lines
  // to those already showing the second input.
  const std::vector<int32_t> order = RandomBarOrder(lines);
  std::vector<uint8_t> isB(static_cast<size_t>(std::max(lines, 0)), 0);
  const int32_t shown = ShareOf(progress, lines);
  for (int32_t i = 0; i < shown; ++i) isB[static_cast<size_t>(order[static_cast<size_t>(i)])] = 1;
  RenderMask(a, b, out, [&](int32_t x, int32_t y) { return isB[static_cast<size_t>(vertical ? x : y)] != 0; });
}

void RenderStrips(StripsMotion motion, float progress, const ArgbPicture& a, const ArgbPicture& b,
                  const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  const bool right = motion == StripsMotion::RightUp || motion == StripsMotion::RightDown;
  const bool down = motion == StripsMotion::LeftDown || motion == StripsMotion::RightDown;
  // u + v runs from just above 0 to just below 2, hence the factor. In a 4 x 4 picture the
  // top-left pixel has 0.125 + 0.125 = 0.25 and for RightDown turns once progress passes 0.125;
  // for LeftUp both are mirrored, giving 1.75, and it turns last.
  const double reach = 2.0 * progress;
  RenderMask(a, b, out, [&](int32_t x, int32_t y) {
    double u = (x + 0.5) / out.width, v = (y + 0.5) / out.height;
    if (!right) u = 1.0 - u;
    if (!down) v = 1.0 - v;
    return u + v < reach;
  });
}

}  // namespace dxtrans
