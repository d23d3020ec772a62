#pragma once
// Sample layouts and types of the rotation: a RotateLayoutCode is
// layout | type << 3, and the copy and row-kernel tables are indexed by
// layout + 6 * type.
#include <cstdint>

enum RotateLayout : int32_t {
  RotateLayoutC1 = 0,
  RotateLayoutC3 = 1,
  RotateLayoutAC4 = 2,
  RotateLayoutP3 = 3,
  RotateLayoutC4 = 4,
  RotateLayoutP4 = 5,
};

// The rotation's own type numbers; they are not the resize SampleTypeCode.
enum RotateSampleType : int32_t {
  RotateSampleU8 = 0,
  RotateSampleF32 = 1,
  RotateSampleU16 = 2,
};

constexpr int32_t RotateLayoutCount = 6;
constexpr int32_t RotateTableSize = 18;

constexpr int32_t MakeRotateLayoutCode(RotateLayout layout, RotateSampleType type) {
  return static_cast<int32_t>(layout) | (static_cast<int32_t>(type) << 3);
}

constexpr int32_t RotateLayoutOf(int32_t layoutCode) { return layoutCode & 7; }
constexpr int32_t RotateTypeOf(int32_t layoutCode) { return layoutCode >> 3; }
constexpr int32_t RotateTableIndex(int32_t layoutCode) {
  return RotateLayoutOf(layoutCode) + RotateLayoutCount * RotateTypeOf(layoutCode);
}

constexpr bool RotateLayoutIsPlanar(int32_t layout) { return layout == RotateLayoutP3 || layout == RotateLayoutP4; }

// Elements of a pixel as the pixel size counts them (AC4 pixels are four).
constexpr int32_t RotateLayoutChannels(int32_t layout) {
  return layout == RotateLayoutC1 ? 1 : (layout == RotateLayoutC3 || layout == RotateLayoutP3) ? 3 : 4;
}

constexpr int32_t RotateElementBytes(int32_t type) {
  return type == RotateSampleU8 ? 1 : type == RotateSampleF32 ? 4 : 2;
}

// Whether a planar layout's src and dst plane arrays name every plane (three,
// or four for P4); packed layouts always pass.
inline bool RotatePlanesPresent(int32_t layout, const void* src, void* dst) {
  if (!RotateLayoutIsPlanar(layout)) return true;
  const auto* srcPlanes = static_cast<const void* const*>(src);
  const auto* dstPlanes = static_cast<void* const*>(dst);
  for (int32_t p = 0; p < RotateLayoutChannels(layout); ++p)
    if (!srcPlanes[p] || !dstPlanes[p]) return false;
  return true;
}
