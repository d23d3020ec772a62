// Cubic row kernels of one vector tier (ZT_ROTATE_TIER): for each row the
// source positions of the span's pixels go into the work block as floats,
// x values first and y values right behind them, and the cubic remap kernel
// of the layout resamples the span. Positions are carried in double
// precision by addition; every tier hands on the same positions.
#include <cstddef>

#include "primitives/rotate/rotate_layout.h"
#include "primitives/tiers/rotate/remap_cubic_tiers.h"
#include "primitives/tiers/rotate/rotate_tiers.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_ROTATE_ROW_CUBIC ZT_ROTATE_T(rotate_row_cubic)
namespace ZT_NS_ROTATE_ROW_CUBIC {
namespace {

template <int32_t ElementBytes, int32_t Layout>
struct CubicRemap;

#define ZT_CUBIC_REMAP_U8(layout, kernel)                                                                     \
  template <>                                                                                                 \
  struct CubicRemap<1, layout> {                                                                              \
    static void Run(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t n, \
                    int32_t xMax, int32_t yMax, int32_t srcMaxX, int32_t srcMaxY) {                           \
      ZT_ROTATE_T(kernel)(src, srcStep, dst, xs, ys, n, -1, -1, xMax, yMax, srcMaxX, srcMaxY);                \
    }                                                                                                         \
  };
ZT_CUBIC_REMAP_U8(RotateLayoutC1, RemapCubicU8Ch1)
ZT_CUBIC_REMAP_U8(RotateLayoutC3, RemapCubicU8Ch3)
ZT_CUBIC_REMAP_U8(RotateLayoutAC4, RemapCubicU8Ch3of4)
ZT_CUBIC_REMAP_U8(RotateLayoutP3, RemapCubicU8Pl3)
ZT_CUBIC_REMAP_U8(RotateLayoutC4, RemapCubicU8Ch4)
ZT_CUBIC_REMAP_U8(RotateLayoutP4, RemapCubicU8Pl4)
#undef ZT_CUBIC_REMAP_U8

// 16-bit and float samples: one packed and one planar kernel a type.
template <int32_t ElementBytes, int32_t Layout>
struct CubicRemap {
  static void Run(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t n,
                  int32_t xMax, int32_t yMax, int32_t srcMaxX, int32_t srcMaxY) {
    // The tier-named calls read as macro statements to the formatter.
    // clang-format off
    constexpr int32_t Channels = RotateLayoutChannels(Layout);
    if constexpr (RotateLayoutIsPlanar(Layout)) {
      if constexpr (ElementBytes == 2)
        ZT_ROTATE_T(RemapCubicU16Planar)(src, srcStep, dst, xs, ys, n, -1, -1, xMax, yMax, srcMaxX, srcMaxY,
                                         Channels);
      else
        ZT_ROTATE_T(RemapCubicF32Planar)(src, srcStep, dst, xs, ys, n, -1, -1, xMax, yMax, srcMaxX, srcMaxY,
                                         Channels);
    } else {
      constexpr int32_t Computed = Layout == RotateLayoutAC4 ? 3 : Channels;
      if constexpr (ElementBytes == 2)
        ZT_ROTATE_T(RemapCubicU16Packed)(src, srcStep, dst, xs, ys, n, -1, -1, xMax, yMax, srcMaxX, srcMaxY,
                                         Channels, Computed);
      else
        ZT_ROTATE_T(RemapCubicF32Packed)(src, srcStep, dst, xs, ys, n, -1, -1, xMax, yMax, srcMaxX, srcMaxY,
                                         Channels, Computed);
    }
    // clang-format on
  }
};

template <int32_t ElementBytes, int32_t Layout>
void CubicRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow, int32_t lastRow,
               const RowSpan* spans, const double* inverse, int32_t srcMaxX, int32_t srcMaxY, void* work) {
  constexpr bool Planar = RotateLayoutIsPlanar(Layout);
  constexpr int32_t Channels = RotateLayoutChannels(Layout);
  constexpr int32_t Planes = Planar ? Channels : 1;
  constexpr ptrdiff_t PixelBytes = Planar ? ElementBytes : ElementBytes * Channels;

  unsigned char* row[Planes];
  for (int32_t p = 0; p < Planes; ++p)
    row[p] = Planar ? static_cast<unsigned char* const*>(dst)[p] : static_cast<unsigned char*>(dst);
  float* xs = static_cast<float*>(work);
  const int32_t xMax = srcMaxX + 1, yMax = srcMaxY + 1;
  const double c0 = inverse[0], c1 = inverse[1], c2 = inverse[2];
  const double c3 = inverse[3], c4 = inverse[4], c5 = inverse[5];
  double bx = c1 * firstRow + c2, by = firstRow * c4 + c5;
  for (int32_t y = firstRow, r = 0; y <= lastRow; ++y, ++r) {
    const int32_t xFirst = spans[r].first;
    const int32_t count = spans[r].last - xFirst + 1;
    double px = c0 * xFirst + bx, py = xFirst * c3 + by;
    float* ys = xs + count;
    for (int32_t k = 0; k < count; ++k) {
      xs[k] = static_cast<float>(px);
      ys[k] = static_cast<float>(py);
      px += c0;
      py += c3;
    }
    unsigned char* start[Planes];
    for (int32_t p = 0; p < Planes; ++p) start[p] = row[p] + xFirst * PixelBytes;
    void* spanDst = Planar ? static_cast<void*>(start) : static_cast<void*>(start[0]);
    CubicRemap<ElementBytes, Layout>::Run(src, srcStep, spanDst, xs, ys, count, xMax, yMax, srcMaxX, srcMaxY);
    bx += c1;
    by += c4;
    for (int32_t p = 0; p < Planes; ++p) row[p] += dstStep;
  }
}

}  // namespace
}  // namespace ZT_NS_ROTATE_ROW_CUBIC

#define ZT_ROTATE_CUBIC_DEF(name, elementBytes, layout)                                                           \
  void ZT_ROTATE_T(name)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow,          \
                         int32_t lastRow, const RowSpan* spans, const double* inverse, int32_t srcMaxX,           \
                         int32_t srcMaxY, void* work) {                                                           \
    ZT_ROTATE_T(rotate_row_cubic)::CubicRows<elementBytes, layout>(src, dst, srcStep, dstStep, firstRow, lastRow, \
                                                                   spans, inverse, srcMaxX, srcMaxY, work);       \
  }
#define ZT_ROTATE_CUBIC_TYPE(Type, elementBytes)                                   \
  ZT_ROTATE_CUBIC_DEF(RotateRowCubic##Type##Ch1, elementBytes, RotateLayoutC1)     \
  ZT_ROTATE_CUBIC_DEF(RotateRowCubic##Type##Ch3, elementBytes, RotateLayoutC3)     \
  ZT_ROTATE_CUBIC_DEF(RotateRowCubic##Type##Ch3of4, elementBytes, RotateLayoutAC4) \
  ZT_ROTATE_CUBIC_DEF(RotateRowCubic##Type##Pl3, elementBytes, RotateLayoutP3)     \
  ZT_ROTATE_CUBIC_DEF(RotateRowCubic##Type##Ch4, elementBytes, RotateLayoutC4)     \
  ZT_ROTATE_CUBIC_DEF(RotateRowCubic##Type##Pl4, elementBytes, RotateLayoutP4)
ZT_ROTATE_CUBIC_TYPE(U8, 1)
ZT_ROTATE_CUBIC_TYPE(F32, 4)
ZT_ROTATE_CUBIC_TYPE(U16, 2)
#undef ZT_ROTATE_CUBIC_TYPE
#undef ZT_ROTATE_CUBIC_DEF
#undef ZT_NS_ROTATE_ROW_CUBIC
