#pragma once
// The pictures of every pixel format the frame conversion handles (packed
// 8-bit 4:2:2, RGB24, RGB32/ARGB32, v210, r210, NV12, I420, YV12) as up to
// four components, each a grid of samples at its own subsampling, so that
// blends and text work sample by sample whatever the format.
#include <cstdint>

#include "core_module_stand_in/frame.h"

namespace zt_core_module {

class PictureSamples {
 public:
  // An unsupported format, or a picture whose rows do not fit its buffer,
  // leaves Valid() false.
  explicit PictureSamples(const PictureLayout& layout);
  bool Valid() const { return m_components > 0; }
  const PictureLayout& Layout() const { return m_l; }

  // 3 (Y Cb Cr or R G B order of the format's own) or 4 with alpha.
  int32_t Components() const { return m_components; }
  // Log2 of the horizontal and vertical subsampling of component c.
  int32_t ShiftX(int32_t c) const { return c == m_luma || m_rgb ? 0 : m_shiftX; }
  int32_t ShiftY(int32_t c) const { return c == m_luma || m_rgb ? 0 : m_shiftY; }
  // Samples of component c across and down.
  int32_t SamplesX(int32_t c) const { return (m_l.width + (1 << ShiftX(c)) - 1) >> ShiftX(c); }
  int32_t SamplesY(int32_t c) const { return (m_l.height + (1 << ShiftY(c)) - 1) >> ShiftY(c); }
  // 8 or 10.
  int32_t Bits() const { return m_bits; }
  // The alpha component (-1: none); ink raises it, blends mix it.
  int32_t Alpha() const { return m_alpha; }
  bool Rgb() const { return m_rgb; }

  // Sample (sx, sy) of component c, in image rows (top first).
  uint32_t Get(int32_t c, int32_t sx, int32_t sy) const;
  void Set(int32_t c, int32_t sx, int32_t sy, uint32_t value) const;

  // The component values of a colour (0xAABBGGRR) in this format, at its depth.
  void ColourValues(uint32_t colour, uint32_t values[4]) const;

 private:
  uint8_t* Byte(int32_t c, int32_t sx, int32_t sy) const;

  PictureLayout m_l;
  int32_t m_components = 0;
  int32_t m_bits = 8;
  int32_t m_luma = 0;
  int32_t m_alpha = -1;
  int32_t m_shiftX = 0, m_shiftY = 0;
  bool m_rgb = false;
  // Byte offsets of the components within a pixel group (packed 8-bit formats).
  int32_t m_offset[4] = {};
  int32_t m_groupBytes = 0;
  // 4:2:0 planes.
  int64_t m_planeOffset[3] = {};
  ptrdiff_t m_planeRow[3] = {};
  int32_t m_planeStep[3] = {};
};

}  // namespace zt_core_module
