// Text drawn into a frame's picture in the built-in 8 x 16 bitmap font,
// scaled, placed by the text flags, over an optional blended box.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/text/colour_text.h"
#include "platform/base/hr_exception.h"
#include "core_module_stand_in/frame.h"
#include "core_module_stand_in/picture_samples.h"

namespace zt_core_module {
namespace {

const uint8_t kFont[95][16] = {
#include "core_module_stand_in/font_8x16.inc"
};

// Blends one colour over pixels of any format with picture samples.
class PixelWriter {
 public:
  PixelWriter(const PictureLayout& l, uint32_t colour) : m_s(l) { m_s.ColourValues(colour, m_values); }
  bool Valid() const { return m_s.Valid(); }

  // Blends the colour over pixel (x, y) with weight a (0..1).
  void Blend(int32_t x, int32_t y, double a) const {
    for (int32_t c = 0; c < m_s.Components(); ++c) {
      const int32_t xs = m_s.ShiftX(c), ys = m_s.ShiftY(c);
      // Subsampled chroma belongs to its site: blended once, with the
      // site's first pixel, or the first pixel of a run or area inside it.
      if (xs && (x & 1) && x != m_firstX) continue;
      if (ys && (y & 1) && y != m_firstY) continue;
      const int32_t sx = x >> xs, sy = y >> ys;
      const uint32_t d = m_s.Get(c, sx, sy);
      if (c == m_s.Alpha()) {
        m_s.Set(c, sx, sy, std::max(d, m_values[c]));
      } else {
        m_s.Set(c, sx, sy, static_cast<uint32_t>(d * (1.0 - a) + m_values[c] * a + 0.5));
      }
    }
  }
  // The first column of a run and the first row of an area, so that one
  // starting inside a chroma site still blends its chroma.
  void RunStart(int32_t x, int32_t y) { m_firstX = x, m_firstY = y; }

 private:
  PictureSamples m_s;
  uint32_t m_values[4] = {};
  int32_t m_firstX = -1, m_firstY = -1;
};

}  // namespace

HRESULT CoreFrame::ZTPrint(BSTR text, double size, const ZT_RECT* rect, eZTTextFlags flags, BSTR extra) {
  if (!text) return E_INVALIDARG;
  if (!(size > 0.0) || size > 64.0) return E_INVALIDARG;
  return HResultBarrier([&] {
    WaitPicture();
    const PictureLayout l = Layout();
    std::u16string value;
    const uint32_t colour =
        PropsTextValue(extra, u"color", &value) ? ParseColour(value.c_str(), 0xFFFFFFFFu) : 0xFFFFFFFFu;
    const bool box = PropsTextValue(extra, u"bg-color", &value);
    const uint32_t boxColour = box ? ParseColour(value.c_str(), 0xFF000000u) : 0;
    if (!HasPictureSamples(l.fcc)) return E_NOTIMPL;
    PixelWriter ink(l, colour), fill(l, boxColour);
    if (!ink.Valid()) return E_INVALIDARG;

    std::vector<std::u16string> lines(1);
    for (const OLECHAR* p = text; *p; ++p) {
      if (*p == u'\n')
        lines.emplace_back();
      else if (*p != u'\r')
        lines.back() += *p;
    }
    size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, line.size());
    const int64_t cw = std::max<int64_t>(1, std::llround(8 * size)), ch = std::max<int64_t>(1, std::llround(16 * size));
    const int64_t blockW = cw * static_cast<int64_t>(longest), blockH = ch * static_cast<int64_t>(lines.size());

    // The area the text is placed in.
    double ax = 0, ay = 0, aw = l.width, ah = l.height;
    if (rect) {
      if (rect->eRectType == eZTRT_Relative) {
        ax = rect->dblPosX * l.width, ay = rect->dblPosY * l.height;
        aw = rect->dblWidth * l.width, ah = rect->dblHeight * l.height;
      } else {
        ax = rect->dblPosX, ay = rect->dblPosY, aw = rect->dblWidth, ah = rect->dblHeight;
      }
      if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(aw) || !std::isfinite(ah)) return E_INVALIDARG;
    }
    const int32_t h = flags & eZTTF_HPos_Mask, v = flags & eZTTF_VPos_Mask;
    const double fx = h == 1 ? 0.5 : h == 2 ? 1.0 : 0.0;
    const double fy = v == 16 ? 0.5 : v == 32 ? 1.0 : 0.0;
    const int64_t x0 = std::llround(ax + (aw - static_cast<double>(blockW)) * fx);
    const int64_t y0 = std::llround(ay + (ah - static_cast<double>(blockH)) * fy);

    if (box && (boxColour >> 24)) {
      const int64_t margin = std::max<int64_t>(1, std::llround(2 * size));
      const int64_t bx0 = std::max<int64_t>(0, x0 - margin), by0 = std::max<int64_t>(0, y0 - margin);
      const int64_t bx1 = std::min<int64_t>(l.width, x0 + blockW + margin);
      const int64_t by1 = std::min<int64_t>(l.height, y0 + blockH + margin);
      const double a = (boxColour >> 24) / 255.0;
      for (int64_t y = by0; y < by1; ++y) {
        fill.RunStart(static_cast<int32_t>(bx0), static_cast<int32_t>(by0));
        for (int64_t x = bx0; x < bx1; ++x) fill.Blend(static_cast<int32_t>(x), static_cast<int32_t>(y), a);
      }
    }
    const double inkAlpha = (colour >> 24) / 255.0;
    for (size_t li = 0; li < lines.size(); ++li) {
      const int64_t top = y0 + static_cast<int64_t>(li) * ch;
      // Lines are placed within the block by the same horizontal rule.
      const int64_t lineW = cw * static_cast<int64_t>(lines[li].size());
      const int64_t left = x0 + std::llround(static_cast<double>(blockW - lineW) * fx);
      for (int64_t y = std::max<int64_t>(top, 0); y < std::min<int64_t>(top + ch, l.height); ++y) {
        const int64_t gy = (y - top) * 16 / ch;
        ink.RunStart(-1, static_cast<int32_t>(std::max<int64_t>(top, 0)));
        for (size_t k = 0; k < lines[li].size(); ++k) {
          const OLECHAR c = lines[li][k];
          const uint8_t* glyph = kFont[(c >= 32 && c < 127 ? c : u'?') - 32];
          const uint8_t bits = glyph[gy];
          if (!bits) continue;
          const int64_t gx0 = left + static_cast<int64_t>(k) * cw;
          for (int64_t x = std::max<int64_t>(gx0, 0); x < std::min<int64_t>(gx0 + cw, l.width); ++x) {
            const int64_t gx = (x - gx0) * 8 / cw;
            if (bits & (0x80 >> gx)) ink.Blend(static_cast<int32_t>(x), static_cast<int32_t>(y), inkAlpha);
          }
        }
      }
    }
    return S_OK;
  });
}

}  // namespace zt_core_module
