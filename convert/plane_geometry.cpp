#include "convert/plane_geometry.h"

#include "core/media/video_format.h"

namespace {
int32_t RowPixels(const PlaneGeometry& g) { return g.nRowPixels ? g.nRowPixels : g.nWidth; }
}  // namespace

uint32_t PlaneRowBytes(const PlaneGeometry* g) {
  if (!g) return 0;
  const int64_t w = RowPixels(*g);
  if (g->fccType == eZTCC_v210) return static_cast<uint32_t>((w + 47) / 48 * 128);
  if (g->fccType == eZTCC_r210) return static_cast<uint32_t>((w + 63) / 64 * 256);
  if (IsPlanarFourCC(g->fccType) || g->fccType == eZTCC_RGB8) return static_cast<uint32_t>(w);
  const int64_t bits = BitsPerPixelOfFourCC(g->fccType);
  return static_cast<uint32_t>((bits * w / 8 + 3) / 4 * 4);
}

uint32_t PlaneImageBytes(const PlaneGeometry* g) {
  if (!g) return 0;
  const int64_t h = g->nHeight < 0 ? -static_cast<int64_t>(g->nHeight) : g->nHeight;
  // 4:2:0 of 12 bits: the luma rows and, at the same row bytes, the chroma
  // rows of both half-width planes (an odd last row has its own).
  if (g->fccType == eZTCC_I420 || g->fccType == eZTCC_YV12)
    return static_cast<uint32_t>(RowPixels(*g) * (h + Chroma420Rows(g->nHeight)));
  if (IsPlanarFourCC(g->fccType) || g->fccType == eZTCC_RGB8) {
    const int64_t bits = g->fccType == eZTCC_RGB8 ? 8 : BitsPerPixelOfFourCC(g->fccType);
    return static_cast<uint32_t>(RowPixels(*g) * h * bits / 8);
  }
  return static_cast<uint32_t>(PlaneRowBytes(g) * h);
}
