/*
 * Maps a component and a sample position to the bytes or bits that hold it, for each handled pixel
 * format. The constructor turns the layout's format code into offsets, steps, shifts and a
 * component count, which stays 0 when the format or the buffer does not suit; Get, Set and
 * ColourValues then work from those fields. Byte finds 8-bit samples, while the 10-bit r210 and
 * v210 are unpacked inside Get and Set. Coordinates are taken as given, so callers stay within
 * SamplesX and SamplesY of a valid picture.
 */
#include "core_module_stand_in/picture_samples.h"

#include <algorithm>
#include <cstring>

namespace zt_core_module {
namespace {

// Where sample k of a v210 group of six pixels sits: word and 10-bit slot.
struct V210Slot {
  uint8_t word, slot;
};
// Slot n is bits 10n to 10n + 9 of a word: {1, 2} puts the third luma sample at bits 20 to 29 of
// word 1.
constexpr V210Slot kV210Y[6] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {3, 0}, {3, 2}};
constexpr V210Slot kV210Cb[3] = {{0, 0}, {1, 1}, {2, 2}};
constexpr V210Slot kV210Cr[3] = {{0, 2}, {2, 0}, {3, 1}};

uint32_t LoadLe(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void StoreLe(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t LoadBe(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
void StoreBe(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8), p[3] = static_cast<uint8_t>(v);
}

}  // namespace

PictureSamples::PictureSamples(const PictureLayout& l) : m_l(l) {
  const int64_t w = l.width;
  int64_t span = 0;
  int32_t components = 3;
  switch (l.fcc) {
    case eZTCC_UYVY:
    case eZTCC_HDYC:
      m_offset[0] = 1, m_offset[1] = 0, m_offset[2] = 2, m_offset[3] = 3;
      break;
    case eZTCC_YUY2:
      m_offset[0] = 0, m_offset[1] = 1, m_offset[2] = 3, m_offset[3] = 2;
      break;
    case eZTCC_YVYU:
      m_offset[0] = 0, m_offset[1] = 3, m_offset[2] = 1, m_offset[3] = 2;
      break;
    default:
      break;
  }
  // Rows end on whole groups: width 5 takes three 4-byte pairs (12 bytes) in packed 4:2:2, and
  // width 7 takes two 16-byte groups (32 bytes) in v210.
  switch (l.fcc) {
    case eZTCC_UYVY:
    case eZTCC_HDYC:
    case eZTCC_YUY2:
    case eZTCC_YVYU:
      // m_offset: luma of the pair's left pixel, Cb, Cr, luma of its right pixel.
      m_shiftX = 1, m_groupBytes = 4, span = (w + 1) / 2 * 4;
      break;
    case eZTCC_RGB24:
      m_rgb = true, m_groupBytes = 3, span = w * 3;
      break;
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
      m_rgb = true, m_groupBytes = 4, span = w * 4, components = 4, m_alpha = 3;
      break;
    case eZTCC_r210:
      m_rgb = true, m_bits = 10, span = w * 4;
      break;
    case eZTCC_v210:
      m_shiftX = 1, m_bits = 10, span = (w + 5) / 6 * 16;
      break;
    case eZTCC_NV12:
    case eZTCC_I420:
    case eZTCC_YV12: {
      // Returning before m_components is set is what leaves Valid() false.
      if (!DescribesPlanar420(l)) return;
      m_shiftX = m_shiftY = 1;
      const Planes420 p = PlanesOf(l.fcc, l.rowBytes, l.height);
      m_planeOffset[0] = p.y, m_planeOffset[1] = p.u, m_planeOffset[2] = p.v;
      m_planeRow[0] = p.yRow, m_planeRow[1] = m_planeRow[2] = p.cRow;
      m_planeStep[0] = 1;
      // NV12 interleaves Cb and Cr, so samples of one component lie two bytes apart.
      m_planeStep[1] = m_planeStep[2] = l.fcc == eZTCC_NV12 ? 2 : 1;
      m_components = 3;
      return;
    }
    default:
      return;
  }
  if (!PictureFits(l, span)) return;
  m_components = components;
}

uint8_t* PictureSamples::Byte(int32_t c, int32_t sx, int32_t sy) const {
  // The luma step is nonzero only for the planar formats, so it tells them from the packed ones.
  if (m_planeStep[0]) return m_l.base + m_planeOffset[c] + sy * m_planeRow[c] + sx * m_planeStep[c];
  uint8_t* row = m_l.Row(sy);
  if (m_rgb) return row + sx * m_groupBytes + c;
  // Two pixels share 4 bytes: sx 5 is the right pixel of pair 2, which in UYVY is byte 2 * 4 + 3 =
  // 11.
  if (c == 0) return row + (sx >> 1) * 4 + m_offset[sx & 1 ? 3 : 0];
  return row + sx * 4 + m_offset[c];
}

uint32_t PictureSamples::Get(int32_t c, int32_t sx, int32_t sy) const {
  if (m_l.fcc == eZTCC_r210) return LoadBe(m_l.Row(sy) + sx * 4) >> (10 * c) & 0x3FF;
  if (m_l.fcc == eZTCC_v210) {
    const V210Slot s = c == 0 ? kV210Y[sx % 6] : c == 1 ? kV210Cb[sx % 3] : kV210Cr[sx % 3];
    // A group holds six luma samples but three of each chroma: luma 8 is entry 2 of group 1,
    // chroma 4 is entry 1 of group 1.
    const uint8_t* group = m_l.Row(sy) + (c == 0 ? sx / 6 : sx / 3) * 16;
    return LoadLe(group + s.word * 4) >> (10 * s.slot) & 0x3FF;
  }
  return *Byte(c, sx, sy);
}

void PictureSamples::Set(int32_t c, int32_t sx, int32_t sy, uint32_t value) const {
  if (m_l.fcc == eZTCC_r210) {
    uint8_t* p = m_l.Row(sy) + sx * 4;
    const uint32_t shift = 10 * static_cast<uint32_t>(c);
    // The other two components share the word, so it is read, masked and written back to keep
    // their bits.
    StoreBe(p, (LoadBe(p) & ~(0x3FFu << shift)) | (value & 0x3FF) << shift);
    return;
  }
  if (m_l.fcc == eZTCC_v210) {
    const V210Slot s = c == 0 ? kV210Y[sx % 6] : c == 1 ? kV210Cb[sx % 3] : kV210Cr[sx % 3];
    uint8_t* word = m_l.Row(sy) + (c == 0 ? sx / 6 : sx / 3) * 16 + s.word * 4;
    const uint32_t shift = 10 * static_cast<uint32_t>(s.slot);
    StoreLe(word, (LoadLe(word) & ~(0x3FFu << shift)) | (value & 0x3FF) << shift);
    return;
  }
  *Byte(c, sx, sy) = static_cast<uint8_t>(value);
}

void PictureSamples::ColourValues(uint32_t colour, uint32_t values[4]) const {
  const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF, a = colour >> 24;
  if (m_rgb) {
    // Blue first, as components 0 to 2 are stored. At ten bits 255 becomes 1020 | 3 = 1023 and 128
    // becomes 512 | 2 = 514.
    values[0] = b, values[1] = g, values[2] = r, values[3] = a;
    // 8 bits to 10 repeat the top bits, so white stays full scale.
    if (m_bits == 10)
      for (int i = 0; i < 3; ++i) values[i] = values[i] << 2 | values[i] >> 6;
    return;
  }
  int32_t y = 0, cb = 0, cr = 0;
  ColourToYuv(colour, &y, &cb, &cr);
  // Luma and chroma codes go to ten bits by a plain factor of 4, so 235 becomes 940.
  const uint32_t scale = m_bits == 10 ? 4 : 1;
  values[0] = static_cast<uint32_t>(y) * scale, values[1] = static_cast<uint32_t>(cb) * scale;
  values[2] = static_cast<uint32_t>(cr) * scale, values[3] = a;
}

}  // namespace zt_core_module
