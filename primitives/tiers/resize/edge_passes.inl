// Edge passes of resize with shift for one tier (ZT_RWS_TIER): coverages in
// double precision, the coverage used, the corner product and the blend sum
// each rounded to single precision, then trunc(value + 0.5000001).
#include <cmath>
#include <cstddef>

#include "primitives/tiers/resize/resize_with_shift_tiers.h"

namespace {

uint8_t EdgeStore(float value) {
  const double t = std::trunc(static_cast<double>(value) + 0.5000001);
  if (t > 255) return 255;
  if (t < 0) return 0;
  return static_cast<uint8_t>(t);
}

template <int Bytes, bool Blend>
void EdgePixel(uint8_t* frame, const uint8_t* inner, float c) {
  for (int b = 0; b < Bytes; ++b) {
    float value;
    if constexpr (Blend) {
      const float bg = frame[b];
      value = static_cast<float>(inner[b] - frame[b]) * c + bg;
    } else {
      value = static_cast<float>(inner[b]) * c;
    }
    frame[b] = EdgeStore(value);
  }
}

double EdgeFrac(double v) { return v - std::trunc(v); }

template <int Bytes, bool Blend>
void EdgePass(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0, double edgeX1,
              double edgeY0, double edgeY1) {
  const double fl = EdgeFrac(edgeX0);
  const double ft = EdgeFrac(edgeY0);
  const double fr = EdgeFrac(edgeX1);
  const double fb = EdgeFrac(edgeY1);
  const double left = fl > 1e-10 ? 1 - fl : 0;
  const double top = ft > 1e-10 ? 1 - ft : 0;
  const double right = 1e-10 + fr < 1 ? fr : 0;
  const double bottom = 1e-10 + fb < 1 ? fb : 0;

  auto at = [&](int32_t x, int32_t y) {
    return innerOrigin + static_cast<ptrdiff_t>(y) * dstStep + static_cast<ptrdiff_t>(x) * Bytes;
  };
  auto corner = [&](int32_t x, int32_t y, int32_t ix, int32_t iy, double a, double b) {
    EdgePixel<Bytes, Blend>(at(x, y), at(ix, iy), static_cast<float>(a * b));
  };
  const int32_t lastX = width - 1;
  const int32_t lastY = height - 1;
  if (top != 0) {
    const float c = static_cast<float>(top);
    for (int32_t x = 0; x < width; ++x) EdgePixel<Bytes, Blend>(at(x, -1), at(x, 0), c);
    if (left != 0) corner(-1, -1, 0, 0, top, left);
    if (right != 0) corner(width, -1, lastX, 0, top, right);
  }
  if (bottom != 0) {
    const float c = static_cast<float>(bottom);
    for (int32_t x = 0; x < width; ++x) EdgePixel<Bytes, Blend>(at(x, height), at(x, lastY), c);
    if (left != 0) corner(-1, height, 0, lastY, bottom, left);
    if (right != 0) corner(width, height, lastX, lastY, bottom, right);
  }
  if (left != 0) {
    const float c = static_cast<float>(left);
    for (int32_t y = 0; y < height; ++y) EdgePixel<Bytes, Blend>(at(-1, y), at(0, y), c);
  }
  if (right != 0) {
    const float c = static_cast<float>(right);
    for (int32_t y = 0; y < height; ++y) EdgePixel<Bytes, Blend>(at(width, y), at(lastX, y), c);
  }
}

}  // namespace

#define ZT_RWS_EDGE_MEMBER(name, bytes, blend)                                                              \
  void ZT_RWS_T(name)(uint8_t * innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0, \
                      double edgeX1, double edgeY0, double edgeY1) {                                        \
    EdgePass<bytes, blend>(innerOrigin, dstStep, width, height, edgeX0, edgeX1, edgeY0, edgeY1);            \
  }

ZT_RWS_EDGE_MEMBER(BlendResizeEdges32, 4, true)
ZT_RWS_EDGE_MEMBER(FadeResizeEdges32, 4, false)
ZT_RWS_EDGE_MEMBER(BlendResizeEdges24, 3, true)
ZT_RWS_EDGE_MEMBER(FadeResizeEdges24, 3, false)
ZT_RWS_EDGE_MEMBER(BlendResizeEdges8, 1, true)
ZT_RWS_EDGE_MEMBER(FadeResizeEdges8, 1, false)
