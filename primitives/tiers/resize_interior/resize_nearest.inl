// Nearest-neighbour interior kernels of one tier (ZT_RSZ_TIER): pure gathers
// of whole pixels, moved as integers (one move of the pixel's bytes where the
// width allows) so float bits (NaN payloads, signed zeros) survive and signed
// 16-bit samples need no kernel of their own. Tier 1 copies one pixel a step
// and advances the destination row pointer; tier 2 copies pairs of pixels
// and forms each row's address from its index. The outputs are the same.
#include <cstddef>
#include <cstring>

#include "primitives/tiers/resize_interior/resize_interior_tiers.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_RESIZE_NEAREST ZT_RSZ_T(resize_nearest)
namespace ZT_NS_RESIZE_NEAREST {
namespace {

template <typename E, int Elements>
inline void CopyPixel(E* out, const E* in) {
  std::memcpy(out, in, Elements * sizeof(E));
}

template <typename E, int Elements>
void NearestRows(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height, const int32_t* rowOffsets,
                 const int32_t* columnOffsets, int32_t pixelStride) {
  const E* s = static_cast<const E*>(src);
  E* d = static_cast<E*>(dst);
  const ptrdiff_t stride = pixelStride;
  for (int32_t y = 0; y < height; ++y) {
    const E* row = s + rowOffsets[y];
#if ZT_RSZ_TIER == 1
    E* out = d;
    for (int32_t x = 0; x < width; ++x) CopyPixel<E, Elements>(out + x * stride, row + columnOffsets[x]);
    d += dstStep;
#else
    E* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    int32_t x = 0;
    for (; x + 1 < width; x += 2) {
      CopyPixel<E, Elements>(out + x * stride, row + columnOffsets[x]);
      CopyPixel<E, Elements>(out + (x + 1) * stride, row + columnOffsets[x + 1]);
    }
    if (x < width) CopyPixel<E, Elements>(out + x * stride, row + columnOffsets[x]);
#endif
  }
}

}  // namespace
}  // namespace ZT_NS_RESIZE_NEAREST

#define ZT_RSZ_NEAREST_MEMBERS(Type, E)                                                                          \
  ZT_DECLARE_NEAREST_CH3(ZT_RSZ_T(ResizeNearestRows##Type##Ch3)) {                                               \
    ZT_RSZ_T(resize_nearest)::NearestRows<E, 3>(src, dst, dstStep, width, height, rowOffsets, columnOffsets,     \
                                                pixelStride);                                                    \
  }                                                                                                              \
  ZT_DECLARE_NEAREST(ZT_RSZ_T(ResizeNearestRows##Type##Ch1)) {                                                   \
    ZT_RSZ_T(resize_nearest)::NearestRows<E, 1>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, 1); \
  }                                                                                                              \
  ZT_DECLARE_NEAREST(ZT_RSZ_T(ResizeNearestRows##Type##Ch4)) {                                                   \
    ZT_RSZ_T(resize_nearest)::NearestRows<E, 4>(src, dst, dstStep, width, height, rowOffsets, columnOffsets, 4); \
  }

ZT_RSZ_NEAREST_MEMBERS(U8, uint8_t)
ZT_RSZ_NEAREST_MEMBERS(U16, uint16_t)
ZT_RSZ_NEAREST_MEMBERS(F32, uint32_t)
#undef ZT_RSZ_NEAREST_MEMBERS
#undef ZT_NS_RESIZE_NEAREST
