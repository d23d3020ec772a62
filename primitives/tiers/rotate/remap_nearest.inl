// Nearest remap kernels of one vector tier (ZT_ROTATE_TIER); every tier runs
// the same code.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "primitives/tiers/rotate/remap_nearest_tiers.h"
#include "primitives/tiers/rotate/rotate_tiers.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_REMAP_NEAREST ZT_ROTATE_T(remap_nearest)
namespace ZT_NS_REMAP_NEAREST {
namespace {

// Nearest integer, ties to even (the default rounding mode).
int32_t RoundEven(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

// Bytes a pixel (a plane's sample for planar layouts), bytes copied of it,
// and planes.
template <int32_t PixelBytes, int32_t CopyBytes, int32_t Planes, bool Bounded>
void RemapNearest(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t count,
                  int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
  const ptrdiff_t step = srcStep;
  const float x0 = static_cast<float>(xMin), y0 = static_cast<float>(yMin);
  const float x1 = static_cast<float>(xMax), y1 = static_cast<float>(yMax);
  for (int32_t i = 0; i < count; ++i) {
    const float x = xs[i], y = ys[i];
    // Tested before rounding; a NaN fails every comparison.
    if (Bounded && !(x0 <= x && y0 <= y && x <= x1 && y <= y1)) continue;
    const ptrdiff_t offset = RoundEven(y) * step + ptrdiff_t(RoundEven(x)) * PixelBytes;
    if constexpr (Planes > 1) {
      for (int32_t p = 0; p < Planes; ++p)
        std::memcpy(static_cast<unsigned char* const*>(dst)[p] + ptrdiff_t(i) * PixelBytes,
                    static_cast<const unsigned char* const*>(src)[p] + offset, CopyBytes);
    } else {
      std::memcpy(static_cast<unsigned char*>(dst) + ptrdiff_t(i) * PixelBytes,
                  static_cast<const unsigned char*>(src) + offset, CopyBytes);
    }
  }
}

}  // namespace
}  // namespace ZT_NS_REMAP_NEAREST

#define ZT_REMAP_NEAREST_DEF(Type, Layout, pixelBytes, copyBytes, planes)                                            \
  void ZT_ROTATE_T(RemapNearest##Type##Layout)(ZT_REMAP_NEAREST_ARGS) {                                              \
    ZT_ROTATE_T(remap_nearest)::RemapNearest<pixelBytes, copyBytes, planes, false>(src, srcStep, dst, xs, ys, count, \
                                                                                   0, 0, 0, 0);                      \
  }                                                                                                                  \
  void ZT_ROTATE_T(RemapNearestBounded##Type##Layout)(ZT_REMAP_NEAREST_BOUNDED_ARGS) {                               \
    ZT_ROTATE_T(remap_nearest)::RemapNearest<pixelBytes, copyBytes, planes, true>(src, srcStep, dst, xs, ys, count,  \
                                                                                  xMin, yMin, xMax, yMax);           \
  }
#define ZT_REMAP_NEAREST_TYPE(Type, E)                \
  ZT_REMAP_NEAREST_DEF(Type, Ch1, E, E, 1)            \
  ZT_REMAP_NEAREST_DEF(Type, Ch3, 3 * E, 3 * E, 1)    \
  ZT_REMAP_NEAREST_DEF(Type, Ch4, 4 * E, 4 * E, 1)    \
  ZT_REMAP_NEAREST_DEF(Type, Ch3of4, 4 * E, 3 * E, 1) \
  ZT_REMAP_NEAREST_DEF(Type, Pl3, E, E, 3)            \
  ZT_REMAP_NEAREST_DEF(Type, Pl4, E, E, 4)
ZT_REMAP_NEAREST_TYPE(U8, 1)
ZT_REMAP_NEAREST_TYPE(F32, 4)
ZT_REMAP_NEAREST_TYPE(U16, 2)
#undef ZT_REMAP_NEAREST_TYPE
#undef ZT_REMAP_NEAREST_DEF
#undef ZT_NS_REMAP_NEAREST
