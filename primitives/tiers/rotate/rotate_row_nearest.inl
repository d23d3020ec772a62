// Nearest row kernels of one vector tier (ZT_ROTATE_TIER): each destination
// pixel of a span copies the source pixel whose centre lies nearest its
// mapped position. Positions are carried along a span and from row to row by
// addition, in the same order as the reference kernels, so every tier picks
// the same pixels as they do.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "primitives/rotate/rotate_layout.h"
#include "primitives/tiers/rotate/rotate_tiers.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_ROTATE_ROW_NEAREST ZT_ROTATE_T(rotate_row_nearest)
namespace ZT_NS_ROTATE_ROW_NEAREST {
namespace {

int32_t Truncate(double x) { return _mm_cvttsd_si32(_mm_set_sd(x)); }

// Bytes copied a pixel: the sample elements, without the fourth element of
// three-of-four pixels.
template <int32_t Bytes>
void CopyPixel(unsigned char* d, const unsigned char* s) {
  if constexpr (Bytes == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
  } else if constexpr (Bytes == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
  } else {
    std::memcpy(d, s, Bytes);
  }
}

template <int32_t ElementBytes, int32_t Layout>
void NearestRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow, int32_t lastRow,
                 const RowSpan* spans, const double* inverse) {
  constexpr bool Planar = RotateLayoutIsPlanar(Layout);
  constexpr int32_t Channels = RotateLayoutChannels(Layout);
  constexpr int32_t Planes = Planar ? Channels : 1;
  constexpr ptrdiff_t PixelBytes = Planar ? ElementBytes : ElementBytes * Channels;
  constexpr int32_t CopyBytes = Layout == RotateLayoutAC4 ? 3 * ElementBytes : int32_t(PixelBytes);

  const unsigned char* source[Planes];
  unsigned char* row[Planes];
  for (int32_t p = 0; p < Planes; ++p) {
    source[p] = Planar ? static_cast<const unsigned char* const*>(src)[p] : static_cast<const unsigned char*>(src);
    row[p] = Planar ? static_cast<unsigned char* const*>(dst)[p] : static_cast<unsigned char*>(dst);
  }
  const ptrdiff_t step = srcStep;
  const double a00 = inverse[0], a01 = inverse[1], b0 = inverse[2];
  const double a10 = inverse[3], a11 = inverse[4], b1 = inverse[5];
  double rx = a01 * firstRow + b0, ry = a11 * firstRow + b1;
  for (int32_t y = firstRow, i = 0; y <= lastRow; ++y, ++i) {
    const int32_t xs = spans[i].first, xe = spans[i].last;
    if (xs <= xe) {
      double sx = a00 * xs + rx, sy = a10 * xs + ry;
      for (int32_t x = xs; x <= xe; ++x) {
        const ptrdiff_t offset = Truncate(sy + 0.5) * step + Truncate(sx + 0.5) * PixelBytes;
        for (int32_t p = 0; p < Planes; ++p) CopyPixel<CopyBytes>(row[p] + x * PixelBytes, source[p] + offset);
        sx += a00;
        sy += a10;
      }
    }
    rx += a01;
    ry += a11;
    for (int32_t p = 0; p < Planes; ++p) row[p] += dstStep;
  }
}

}  // namespace
}  // namespace ZT_NS_ROTATE_ROW_NEAREST

#define ZT_ROTATE_NEAREST_DEF(name, elementBytes, layout)                                                             \
  void ZT_ROTATE_T(name)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow,              \
                         int32_t lastRow, const RowSpan* spans, const double* inverse, int32_t, int32_t, void*) {     \
    ZT_ROTATE_T(rotate_row_nearest)::NearestRows<elementBytes, layout>(src, dst, srcStep, dstStep, firstRow, lastRow, \
                                                                       spans, inverse);                               \
  }
#define ZT_ROTATE_NEAREST_TYPE(Type, elementBytes)                                     \
  ZT_ROTATE_NEAREST_DEF(RotateRowNearest##Type##Ch1, elementBytes, RotateLayoutC1)     \
  ZT_ROTATE_NEAREST_DEF(RotateRowNearest##Type##Ch3, elementBytes, RotateLayoutC3)     \
  ZT_ROTATE_NEAREST_DEF(RotateRowNearest##Type##Ch3of4, elementBytes, RotateLayoutAC4) \
  ZT_ROTATE_NEAREST_DEF(RotateRowNearest##Type##Pl3, elementBytes, RotateLayoutP3)     \
  ZT_ROTATE_NEAREST_DEF(RotateRowNearest##Type##Ch4, elementBytes, RotateLayoutC4)     \
  ZT_ROTATE_NEAREST_DEF(RotateRowNearest##Type##Pl4, elementBytes, RotateLayoutP4)
ZT_ROTATE_NEAREST_TYPE(U8, 1)
ZT_ROTATE_NEAREST_TYPE(F32, 4)
ZT_ROTATE_NEAREST_TYPE(U16, 2)
#undef ZT_ROTATE_NEAREST_TYPE
#undef ZT_ROTATE_NEAREST_DEF
#undef ZT_NS_ROTATE_ROW_NEAREST
