/*
 * Draws the in-between pictures of four transitions from two inputs into an output. Each renderer
 * first lets RenderEnds handle progress 0 and 1, then turns the progress into a count of columns,
 * rows or pixels, or into a square size. The inputs must be at least as large as the output, since
 * loops run over the output's size without checking theirs. The wheel needs an order built
 * beforehand by MakeWheelOrder for the same size.
 */
#include "device_stand_ins/dxtrans/transform_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace dxtrans {

namespace {

// Copies row by row because the two pictures may have different pitches.
void CopyPicture(const ArgbPicture& from, const ArgbPicture& to) {
  for (int32_t y = 0; y < to.height; ++y) std::memcpy(to.Row(y), from.Row(y), static_cast<size_t>(to.width) * 4);
}

}  // namespace

// True means the output is already complete and the caller must return without drawing.
bool RenderEnds(float progress, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) {
  if (progress <= 0.0f) {
    CopyPicture(a, out);
    return true;
  }
  if (progress >= 1.0f) {
    CopyPicture(b, out);
    return true;
  }
  return false;
}

// Halves round away from zero: 0.5 of 5 gives 3. The clamp keeps the remainder, length minus
// share, from going negative in the callers.
int32_t ShareOf(float progress, int32_t length) {
  return std::clamp(static_cast<int32_t>(std::lround(static_cast<double>(progress) * length)), 0, length);
}

void RenderBarn(const BarnParams& params, float progress, const ArgbPicture& a, const ArgbPicture& b,
                const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  const int32_t length = params.vertical ? out.width : out.height;
  const int32_t open = ShareOf(progress, length);
  // B on [from, to) when opening out; outside [to, from) of the edges when closing in.
  int32_t from = 0, to = 0;
  if (params.out) {
    // With length 10 and open 3, opening out shows B on 3 to 5. Closing in gives from 1 and to 8,
    // so B shows on 0, 8 and 9. Both ways show exactly open lines, also when the number is odd.
    from = (length - open) / 2;
    to = from + open;
  } else {
    from = open / 2;
    to = length - (open - open / 2);
  }
  auto showsB = [&](int32_t i) { return params.out ? (i >= from && i < to) : (i < from || i >= to); };
  for (int32_t y = 0; y < out.height; ++y) {
    const uint32_t* ra = a.Row(y);
    const uint32_t* rb = b.Row(y);
    uint32_t* ro = out.Row(y);
    if (params.vertical) {
      for (int32_t x = 0; x < out.width; ++x) ro[x] = showsB(x) ? rb[x] : ra[x];
    } else {
      std::memcpy(ro, showsB(y) ? rb : ra, static_cast<size_t>(out.width) * 4);
    }
  }
}

WheelOrder MakeWheelOrder(int32_t spokes, int32_t width, int32_t height) {
  WheelOrder order;
  // At least one spoke, since the sector angle is divided by this number.
  order.spokes = spokes = std::max(spokes, 1);
  order.width = width;
  order.height = height;
  const size_t n = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  const double sector = 2.0 * std::numbers::pi / spokes;
  const double cx = width / 2.0, cy = height / 2.0;
  struct Key {
    double place;
    double distance;
    uint32_t index;
  };
  std::vector<Key> keys(n);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double dx = x + 0.5 - cx, dy = cy - (y + 0.5);
      // The arguments are swapped from the usual y, x so that the angle is 0 straight up and grows
      // clockwise: a pixel directly right of the centre gets a quarter turn. Those on the left
      // come out negative and are moved up by a full turn.
      double angle = std::atan2(dx, dy);
      if (angle < 0) angle += 2.0 * std::numbers::pi;
      const uint32_t i = static_cast<uint32_t>(static_cast<size_t>(y) * width + x);
      keys[i] = Key{std::fmod(angle, sector) / sector, dx * dx + dy * dy, i};
    }
  // The index settles the remaining ties, so the order is total and the same on each run, though
  // std::sort is not stable.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.place != b.place) return a.place < b.place;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
  });
  order.rank.resize(n);
  // Turns the sorted list round: keys maps a rank to its pixel, while drawing needs the rank of a
  // given pixel.
  for (size_t r = 0; r < n; ++r) order.rank[keys[r].index] = static_cast<uint32_t>(r);
  return order;
}

void RenderWheel(const WheelOrder& order, float progress, const ArgbPicture& a, const ArgbPicture& b,
                 const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  // An order for another size would index the wrong pixels or run past the ranks, so nothing is
  // drawn.
  if (order.width != out.width || order.height != out.height) return;
  // With 100 pixels and progress 0.25, the pixels ranked 0 to 24 show B.
  const int64_t shown = std::llround(static_cast<double>(progress) * static_cast<double>(order.rank.size()));
  for (int32_t y = 0; y < out.height; ++y) {
    const uint32_t* ra = a.Row(y);
    const uint32_t* rb = b.Row(y);
    uint32_t* ro = out.Row(y);
    const uint32_t* rank = order.rank.data() + static_cast<size_t>(y) * out.width;
    for (int32_t x = 0; x < out.width; ++x) ro[x] = rank[x] < shown ? rb[x] : ra[x];
  }
}

int32_t PixelateSquare(int32_t maxSquare, float progress) {
  maxSquare = std::max(maxSquare, 1);
  const double p = std::clamp(static_cast<double>(progress), 0.0, 1.0);
  // The side rises to the middle and falls again: with maxSquare 9 it is 5 at 0.25, 9 at 0.5 and 5
  // at 0.75.
  const double rise = p < 0.5 ? 2.0 * p : 2.0 * (1.0 - p);
  return 1 + static_cast<int32_t>(std::lround((maxSquare - 1) * rise));
}

void RenderPixelate(int32_t maxSquare, float progress, const ArgbPicture& a, const ArgbPicture& b,
                    const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  // The switch to B happens where the squares are largest.
  const ArgbPicture& source = progress < 0.5f ? a : b;
  const int32_t side = PixelateSquare(maxSquare, progress);
  for (int32_t y0 = 0; y0 < out.height; y0 += side) {
    const int32_t y1 = std::min(y0 + side, out.height);
    for (int32_t x0 = 0; x0 < out.width; x0 += side) {
      const int32_t x1 = std::min(x0 + side, out.width);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int32_t y = y0; y < y1; ++y) {
        const uint32_t* r = source.Row(y);
        for (int32_t x = x0; x < x1; ++x)
          for (int c = 0; c < 4; ++c) sum[c] += (r[x] >> (8 * c)) & 0xFF;
      }
      // Squares at the right and bottom edges may be cut off, so the mean divides by the pixels
      // really covered.
      const uint64_t n = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
      uint32_t mean = 0;
      // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3. Averaging premultiplied
      // channels separately keeps each colour no greater than alpha.
      for (int c = 0; c < 4; ++c) mean |= static_cast<uint32_t>((sum[c] + n / 2) / n) << (8 * c);
      for (int32_t y = y0; y < y1; ++y) std::fill(out.Row(y) + x0, out.Row(y) + x1, mean);
    }
  }
}

void RenderSlide(float progress, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) {
  if (RenderEnds(progress, a, b, out)) return;
  const int32_t w = out.width;
  const int32_t shown = ShareOf(progress, w);
  for (int32_t y = 0; y < out.height; ++y) {
    // With width 10 and shown 3, columns 3 to 9 keep A in place, and columns 0 to 2 take B's
    // columns 7 to 9.
    std::memmove(out.Row(y) + shown, a.Row(y) + shown, static_cast<size_t>(w - shown) * 4);
    std::memmove(out.Row(y), b.Row(y) + (w - shown), static_cast<size_t>(shown) * 4);
  }
}

}  // namespace dxtrans
