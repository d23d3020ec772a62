/*
 * Finishes the partly covered border of a resized rectangle by writing the pixels just outside
 * each side whose edge falls inside a pixel. The exported functions choose pixel size and blend or
 * fade as template arguments; EdgePass turns the fractional edges into coverages, and WritePixel
 * applies them pixel by pixel. Inner pixels are only read, so the resize must have filled them
 * first, and the frame pixels written must lie within the destination.
 */
#include "primitives/resize/resize_edge_passes.h"

#include <cmath>
#include <cstddef>

namespace {

double Frac(double v) { return v - std::trunc(v); }

uint8_t StoreByte(double value) {
  double t = std::trunc(value);
  if (t > 255) return 255;
  if (t < 0) return 0;
  return static_cast<uint8_t>(t);
}

// Every byte of a pixel is mixed alike, the fourth of a 4-byte pixel too.
template <int Bytes, bool Blend>
void WritePixel(uint8_t* frame, const uint8_t* inner, double coverage) {
  for (int b = 0; b < Bytes; ++b) {
    double in = inner[b];
    double value;
    if constexpr (Blend) {
      double bg = frame[b];
      // With in 200, bg 100 and coverage 0.25 this is 125.5000001, stored as 125. The old frame
      // value is an input, so visiting a pixel twice would mix it twice.
      value = ((in - bg) * coverage + bg) + 0.5000001;
    } else {
      // The old frame value is not read here: 200 at coverage 0.25 becomes 50 whatever was there.
      value = in * coverage + 0.5000001;
    }
    frame[b] = StoreByte(value);
  }
}

template <int Bytes, bool Blend>
void EdgePass(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0, double edgeX1,
              double edgeY0, double edgeY1) {
  // Coverage of each frame side; a side within 1e-10 of a whole pixel has
  // none (the check counted that pixel into the inner rectangle).
  const double fl = Frac(edgeX0);
  const double ft = Frac(edgeY0);
  const double fr = Frac(edgeX1);
  const double fb = Frac(edgeY1);
  // The left and top edges cover their pixel from the edge onwards, hence 1 minus the fraction;
  // the right and bottom edges cover it up to the edge, hence the fraction itself. Edges 10.25 and
  // 20.25 give cl 0.75 and cr 0.25. Zero also marks a side to skip.
  const double cl = fl > 1e-10 ? 1 - fl : 0;
  const double ct = ft > 1e-10 ? 1 - ft : 0;
  const double cr = fr + 1e-10 < 1 ? fr : 0;
  const double cb = fb + 1e-10 < 1 ? fb : 0;

  auto at = [&](int32_t x, int32_t y) {
    // Widening before the multiplication keeps large offsets from overflowing 32 bits. Coordinates
    // of -1, width and height address the frame.
    return innerOrigin + static_cast<ptrdiff_t>(y) * dstStep + static_cast<ptrdiff_t>(x) * Bytes;
  };
  auto row = [&](int32_t frameY, int32_t innerY, double c) {
    for (int32_t x = 0; x < width; ++x) WritePixel<Bytes, Blend>(at(x, frameY), at(x, innerY), c);
  };
  auto column = [&](int32_t frameX, int32_t innerX, double c) {
    for (int32_t y = 0; y < height; ++y) WritePixel<Bytes, Blend>(at(frameX, y), at(innerX, y), c);
  };

  // Width and height must be at least 1: with 0 the last index is -1, which names a frame pixel
  // instead of an inner one.
  const int32_t lastX = width - 1;
  const int32_t lastY = height - 1;
  if (ct != 0) {
    row(-1, 0, ct);
    // A corner is cut in both directions, so its coverage is the product: 0.5 by 0.75 gives 0.375.
    // It is written only when both of its sides have coverage.
    if (cl != 0) WritePixel<Bytes, Blend>(at(-1, -1), at(0, 0), ct * cl);
    if (cr != 0) WritePixel<Bytes, Blend>(at(width, -1), at(lastX, 0), ct * cr);
  }
  if (cb != 0) {
    row(height, lastY, cb);
    if (cl != 0) WritePixel<Bytes, Blend>(at(-1, height), at(0, lastY), cb * cl);
    if (cr != 0) WritePixel<Bytes, Blend>(at(width, height), at(lastX, lastY), cb * cr);
  }
  // Columns span the inner rows only; the corners belong to the blocks above, so no frame pixel is
  // blended twice.
  if (cl != 0) column(-1, 0, cl);
  if (cr != 0) column(width, lastX, cr);
}

}  // namespace

void BlendResizeEdges32(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                        double edgeX1, double edgeY0, double edgeY1) {
  EdgePass<4, true>(innerOrigin, dstStep, width, height, edgeX0, edgeX1, edgeY0, edgeY1);
}

void FadeResizeEdges32(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                       double edgeX1, double edgeY0, double edgeY1) {
  EdgePass<4, false>(innerOrigin, dstStep, width, height, edgeX0, edgeX1, edgeY0, edgeY1);
}

void BlendResizeEdges24(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                        double edgeX1, double edgeY0, double edgeY1) {
  EdgePass<3, true>(innerOrigin, dstStep, width, height, edgeX0, edgeX1, edgeY0, edgeY1);
}

void FadeResizeEdges24(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                       double edgeX1, double edgeY0, double edgeY1) {
  EdgePass<3, false>(innerOrigin, dstStep, width, height, edgeX0, edgeX1, edgeY0, edgeY1);
}

void BlendResizeEdges8(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                       double edgeX1, double edgeY0, double edgeY1) {
  EdgePass<1, true>(innerOrigin, dstStep, width, height, edgeX0, edgeX1, edgeY0, edgeY1);
}

void FadeResizeEdges8(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                      double edgeX1, double edgeY0, double edgeY1) {
  EdgePass<1, false>(innerOrigin, dstStep, width, height, edgeX0, edgeX1, edgeY0, edgeY1);
}
