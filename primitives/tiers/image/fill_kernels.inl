// The image fills of one tier build (ZT_IMAGE_TIER 1 to 4): the value laid
// out as a pattern buffer, each row (or a contiguous picture as one run)
// written by the tier's row helper, streaming past the caches when the picture
// is above the pre-threshold and at least the largest cache. FillChannel32
// stays scalar in every tier; tier 4 builds only that one.
#include <climits>
#include <cstring>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/tiers/image/image_tier_names.h"
#include "primitives/tiers/image/image_tiers.h"
#include "primitives/tiers/image/row_block_helpers.h"

#if ZT_IMAGE_TIER == 1
#define ZT_IMAGE_FILL_CHANNEL FillChannel32_T1to2
#elif ZT_IMAGE_TIER == 3
#define ZT_IMAGE_FILL_CHANNEL FillChannel32_T3
#elif ZT_IMAGE_TIER == 4
#define ZT_IMAGE_FILL_CHANNEL FillChannel32_T4to5
#endif

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_IMAGE_FILL ZT_IMAGE_T(image_fill)
namespace ZT_NS_IMAGE_FILL {
namespace {

uint8_t* RowAt(uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }

#if ZT_IMAGE_TIER <= 3
// Tier 1 asks for the cache size from 512 KiB on, tiers 2 to 5 from 1 MiB.
constexpr int64_t kPreThreshold = ZT_IMAGE_TIER == 1 ? 524288 : 1048576;

using RowHelper = void(const uint8_t* pattern, uint8_t* dst, int32_t n, int32_t streaming);

// A run of any length in pieces the helper can count; the piece is a multiple
// of 48 so that every pattern keeps its phase.
void FillRun(RowHelper* helper, const uint8_t* pattern, uint8_t* d, int64_t n, int32_t streaming) {
  constexpr int64_t kPiece = int64_t{3} << 28;
  for (; n > kPiece; n -= kPiece, d += kPiece) helper(pattern, d, static_cast<int32_t>(kPiece), streaming);
  helper(pattern, d, static_cast<int32_t>(n), streaming);
}

void FillImage(RowHelper* helper, const uint8_t* pattern, int32_t bpp, uint8_t* dst, int32_t step, int32_t width,
               int32_t height) {
  const int64_t rowBytes = int64_t{width} * bpp;
  const int64_t total = rowBytes * height;
  int32_t streaming = 0;
  if (total > kPreThreshold) {
    uint32_t size = 0;
    if (GetLargestCacheSize(&size) == StatusOk && total >= int64_t{size}) streaming = 1;
  }
  // One merged run is counted in 32 bits; a larger picture goes row by row, with the same bytes.
  if (step == rowBytes && total <= INT32_MAX) {
    FillRun(helper, pattern, dst, total, streaming);
    return;
  }
  for (int32_t row = 0; row < height; ++row) FillRun(helper, pattern, RowAt(dst, step, row), rowBytes, streaming);
}

// The 4-byte value eight times, for FillRowPattern4.
void Pattern32(const uint8_t* value, uint8_t* pattern) {
  for (int i = 0; i < 32; i += 4) std::memcpy(pattern + i, value, 4);
}
#endif

#ifdef ZT_IMAGE_FILL_CHANNEL
void FillChannel(uint8_t value, uint8_t* dst, int32_t step, int32_t width, int32_t height) {
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* d = RowAt(dst, step, row);
    // Single byte stores, no other byte touched; unrolled, they issue one a cycle.
#pragma GCC unroll 8
    for (int32_t i = 0; i < width; ++i, d += 4) *d = value;
  }
}
#endif

}  // namespace
}  // namespace ZT_NS_IMAGE_FILL

#if ZT_IMAGE_TIER <= 3
ZT_IMAGE_FILL_BYTE_VARIANT(ZT_IMAGE_T(FillImage8)) {
  using namespace ZT_IMAGE_T(image_fill);
  if (!dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  alignas(16) uint8_t pattern[16];
  std::memset(pattern, value, sizeof pattern);
  FillImage(ZT_IMAGE_T(FillRowBytes), pattern, 1, dst, step, width, height);
  return StatusOk;
}

ZT_IMAGE_FILL_BYTES_VARIANT(ZT_IMAGE_T(FillImage24)) {
  using namespace ZT_IMAGE_T(image_fill);
  if (!dst || !value) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  alignas(16) uint8_t pattern[64] = {};
  for (int i = 0; i < 63; i += 3) std::memcpy(pattern + i, value, 3);
  FillImage(ZT_IMAGE_T(FillRowPattern3), pattern, 3, dst, step, width, height);
  return StatusOk;
}

ZT_IMAGE_FILL32_VARIANT(ZT_IMAGE_T(FillImage32)) {
  using namespace ZT_IMAGE_T(image_fill);
  if (!dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  alignas(16) uint8_t pattern[32];
  Pattern32(bytes, pattern);
  FillImage(ZT_IMAGE_T(FillRowPattern4), pattern, 4, dst, step, width, height);
  return StatusOk;
}

ZT_IMAGE_FILL_BYTES_VARIANT(ZT_IMAGE_T(FillImage32Bytes)) {
  using namespace ZT_IMAGE_T(image_fill);
  if (!dst || !value) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  alignas(16) uint8_t pattern[32];
  Pattern32(value, pattern);
  FillImage(ZT_IMAGE_T(FillRowPattern4), pattern, 4, dst, step, width, height);
  return StatusOk;
}
#endif

#ifdef ZT_IMAGE_FILL_CHANNEL
ZT_IMAGE_FILL_BYTE_VARIANT(ZT_IMAGE_FILL_CHANNEL) {
  if (!dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  ZT_IMAGE_T(image_fill)::FillChannel(value, dst, step, width, height);
  return StatusOk;
}
#endif
#undef ZT_NS_IMAGE_FILL
