// Channel reorder of one tier build: tiers 1 and 2 (ZT_IMAGE_TIER 1) move the
// bytes of each pixel singly; tiers 3 to 5 (ZT_IMAGE_TIER 3) reorder four
// pixels per byte shuffle, aligned blocks of 16 pixels when the image and the
// step allow it.
#include <cstddef>
#include <cstring>

#include "primitives/tiers/image/image_tier_names.h"
#include "primitives/tiers/image/image_tiers.h"

#if ZT_IMAGE_TIER >= 3
#include <tmmintrin.h>
#define ZT_REORDER_T(name) ZT_TIER_RUN_NAME(name, 3, 5)
#else
#define ZT_REORDER_T(name) ZT_TIER_RUN_NAME(name, 1, 2)
#endif

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_IMAGE_REORDER ZT_IMAGE_T(image_reorder)
namespace ZT_NS_IMAGE_REORDER {
namespace {

PrimitiveStatus CheckReorder(const uint8_t* image, int32_t step, int32_t width, int32_t height, const int32_t* order) {
  if (!image || !order) return StatusNullPointer;
  if (step < 1) return StatusBadStep;
  if (width < 1 || height < 1) return StatusBadSize;
  for (int i = 0; i < 4; ++i) {
    if (order[i] < 0 || order[i] > 3) return StatusBadChannelIndex;
  }
  return StatusOk;
}

#if ZT_IMAGE_TIER >= 3
// One pixel in the low four bytes of a register, shuffled with the same mask.
inline void ReorderPixel(uint8_t* p, __m128i mask) {
  int32_t v;
  std::memcpy(&v, p, 4);
  v = _mm_cvtsi128_si32(_mm_shuffle_epi8(_mm_cvtsi32_si128(v), mask));
  std::memcpy(p, &v, 4);
}

inline void ReorderBlock(uint8_t* p, __m128i mask) {
  __m128i* q = reinterpret_cast<__m128i*>(p);
  _mm_store_si128(q, _mm_shuffle_epi8(_mm_load_si128(q), mask));
}

void ReorderChannelsKernel(uint8_t* image, int32_t step, int32_t width, int32_t height, const int32_t* order) {
  alignas(16) uint8_t m[16];
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 4; ++j) m[4 * k + j] = static_cast<uint8_t>(order[j] + 4 * k);
  }
  const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(m));
  const bool blocks = (reinterpret_cast<uintptr_t>(image) & 3) == 0 && (step & 3) == 0 && width >= 8;
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* p = image + static_cast<ptrdiff_t>(row) * step;
    int32_t n = width;
    if (blocks) {
      for (; n > 0 && (reinterpret_cast<uintptr_t>(p) & 15) != 0; --n, p += 4) ReorderPixel(p, mask);
      for (; n >= 16; n -= 16, p += 64) {
        ReorderBlock(p, mask);
        ReorderBlock(p + 16, mask);
        ReorderBlock(p + 32, mask);
        ReorderBlock(p + 48, mask);
      }
      if (n >= 8) {
        ReorderBlock(p, mask);
        ReorderBlock(p + 16, mask);
        n -= 8;
        p += 32;
      }
      if (n >= 4) {
        ReorderBlock(p, mask);
        n -= 4;
        p += 16;
      }
    }
    for (; n > 0; --n, p += 4) ReorderPixel(p, mask);
  }
}
#else
void ReorderChannelsScalar(uint8_t* image, int32_t step, int32_t width, int32_t height, const int32_t* order) {
  const int32_t o[4] = {order[0], order[1], order[2], order[3]};
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* p = image + static_cast<ptrdiff_t>(row) * step;
    for (int32_t i = 0; i < width; ++i, p += 4) {
      const uint8_t old[4] = {p[0], p[1], p[2], p[3]};
      for (int k = 0; k < 4; ++k) p[k] = old[o[k]];
    }
  }
}
#endif

}  // namespace
}  // namespace ZT_NS_IMAGE_REORDER

ZT_IMAGE_REORDER_VARIANT(ZT_REORDER_T(ReorderChannels32InPlace)) {
  using namespace ZT_IMAGE_T(image_reorder);
  if (const PrimitiveStatus st = CheckReorder(image, step, width, height, order); st != StatusOk) return st;
#if ZT_IMAGE_TIER >= 3
  ReorderChannelsKernel(image, step, width, height, order);
#else
  ReorderChannelsScalar(image, step, width, height, order);
#endif
  return StatusOk;
}
#undef ZT_NS_IMAGE_REORDER
