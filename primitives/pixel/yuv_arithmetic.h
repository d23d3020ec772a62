#pragma once
// The fixed-point BT.601 arithmetic of the tier-0 conversions. Internal
// linkage: no tier build may share these functions.
#include <cstddef>
#include <cstdint>

namespace {

inline const uint8_t* RowAt(const uint8_t* p, int32_t step, int32_t row) {
  return p + static_cast<ptrdiff_t>(row) * step;
}
inline uint8_t* RowAt(uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Luma of one pixel.
inline uint8_t LumaOf(int32_t b, int32_t g, int32_t r) {
  return static_cast<uint8_t>((6423 * b + 33030 * g + 16843 * r + 0x108000) >> 16);
}

// Chroma from sums of n pixels' channels, shifted by `shift` (16, 17 or 18) with rounding constant c.
inline uint8_t ChromaU(int32_t b, int32_t g, int32_t r, int32_t c, int shift) {
  return static_cast<uint8_t>((28770 * b - 19071 * g - 9699 * r + c) >> shift);
}
inline uint8_t ChromaV(int32_t b, int32_t g, int32_t r, int32_t c, int shift) {
  return static_cast<uint8_t>((-4653 * b - 24117 * g + 28770 * r + c) >> shift);
}

constexpr int32_t kPairRounding = (128 << 17) + 0x4000;
constexpr int32_t kBlockRounding = (128 << 18) + 0x8000;

// Set 1: offsets applied to the chroma, rounded by -16 x 76282 + 32768.
inline void YuvToRgbSet1(int32_t y, int32_t u, int32_t v, uint8_t* bgr) {
  const int32_t du = u - 128, dv = v - 128;
  bgr[0] = ClampByte((76282 * y + 132184 * du - 1187744) >> 16);
  bgr[1] = ClampByte((76282 * y - 25689 * du - 53279 * dv - 1187744) >> 16);
  bgr[2] = ClampByte((76282 * y + 104593 * dv - 1187744) >> 16);
}

// Set 2: on the raw chroma bytes; its constants truncate (white gives 254).
inline void YuvToRgbSet2(int32_t y, int32_t u, int32_t v, uint8_t* bgr) {
  bgr[0] = ClampByte((76284 * y + 132186 * u - 18140365) >> 16);
  bgr[1] = ClampByte((76284 * y - 25690 * u - 53281 * v + 8887730) >> 16);
  bgr[2] = ClampByte((76284 * y + 104595 * v - 14608761) >> 16);
}

// Set 3: as set 1 with the coefficients of set 2.
inline void YuvToRgbSet3(int32_t y, int32_t u, int32_t v, uint8_t* bgr) {
  const int32_t du = u - 128, dv = v - 128;
  bgr[0] = ClampByte((76284 * y + 132186 * du - 1187776) >> 16);
  bgr[1] = ClampByte((76284 * y - 25690 * du - 53281 * dv - 1187776) >> 16);
  bgr[2] = ClampByte((76284 * y + 104595 * dv - 1187776) >> 16);
}

}  // namespace
