// Overlay of one frame's picture on another's, blended by a constant alpha.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/media/video_format.h"
#include "platform/base/hr_exception.h"
#include "platform/core_module/core_stats.h"
#include "platform/core_module/frame.h"

namespace zt_core_module {
// Bytes per pixel of the packed formats that are blended byte by byte; 0 marks any other format,
// which ZTOverlay answers with E_NOTIMPL.
int32_t BlendBytesPerPixel(eZTCC fcc) {
  switch (fcc) {
    case eZTCC_UYVY:
    case eZTCC_YUY2:
    case eZTCC_YVYU:
    case eZTCC_HDYC:
      return 2;
    case eZTCC_RGB24:
      return 3;
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
      return 4;
    default:
      return 0;
  }
}

HRESULT CoreFrame::ZTOverlay(IZTFrame* overlay, IZTFrame* mask, int32_t x, int32_t y, double alpha, BSTR,
                             const ZT_RECT* target) {
  if (!overlay) return E_POINTER;
  if (mask || target) return E_NOTIMPL;
  // Tested before the clamp, which would let NaN through.
  if (std::isnan(alpha)) return E_INVALIDARG;
  alpha = std::clamp(alpha, 0.0, 1.0);
  return HResultBarrier([&] {
    ZT_FRAME_INFO theirs;
    HRESULT hr = overlay->ZTAllGet(&theirs);
    if (FAILED(hr)) return hr;
    const PictureLayout dst = Layout();
    const PictureLayout src =
        LayoutOfProps(theirs.avProps.vidProps, reinterpret_cast<uint8_t*>(theirs.lpVideo), theirs.cbVideo);
    if (src.fcc != dst.fcc) return E_INVALIDARG;
    const int32_t bpp = BlendBytesPerPixel(dst.fcc);
    if (!bpp) return E_NOTIMPL;
    if (!PictureFits(dst, int64_t{dst.width} * bpp) || !PictureFits(src, int64_t{src.width} * bpp)) return E_INVALIDARG;
    // Packed 4:2:2 keeps to pixel pairs so that chroma stays with its luma.
    int64_t left = x, top = y;
    // Rounds left down to an even column, negative ones too: 5 becomes 4, and -3 has remainder -1,
    // adjusted to 1, so it becomes -4.
    if (bpp == 2) left -= ((left % 2) + 2) % 2;
    // The overlay is clipped to this picture in 64 bits, so x plus a width cannot overflow. With
    // left at -4 and an overlay 10 wide, columns 0 to 5 are drawn, starting from source column 4.
    const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
    int64_t x1 = std::min<int64_t>(left + src.width, dst.width), y1 = std::min<int64_t>(top + src.height, dst.height);
    // x0 is even here, so an odd width loses its last column rather than splitting a pair.
    if (bpp == 2) x1 -= (x1 - x0) % 2;
    if (x1 <= x0 || y1 <= y0) return S_OK;
    const size_t span = static_cast<size_t>((x1 - x0) * bpp);
    CheckAllocation();
    std::vector<uint8_t> row(span);
    for (int64_t yy = y0; yy < y1; ++yy) {
      // The source row is copied first: the overlay may share this picture.
      std::memcpy(row.data(), src.Row(static_cast<int32_t>(yy - top)) + (x0 - left) * bpp, span);
      uint8_t* d = dst.Row(static_cast<int32_t>(yy)) + x0 * bpp;
      if (alpha == 1.0) {
        std::memcpy(d, row.data(), span);
      } else if (alpha > 0.0) {
        // Adding 0.5 rounds to nearest: 100 under 200 at alpha 0.25 gives 125.5, stored as 125. In
        // ARGB32 the alpha byte is mixed like the colours.
        for (size_t i = 0; i < span; ++i) d[i] = static_cast<uint8_t>(d[i] * (1.0 - alpha) + row[i] * alpha + 0.5);
      }
    }
    return S_OK;
  });
}

}  // namespace zt_core_module
