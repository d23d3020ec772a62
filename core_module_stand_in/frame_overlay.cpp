// Overlay of one frame's picture on another's, blended by a constant alpha,
// sample by sample in the target's pixel format; an overlay of another
// format is converted into the target's first.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/media/video_format.h"
#include "platform/base/hr_exception.h"
#include "core_module_stand_in/core_module.h"
#include "core_module_stand_in/core_stats.h"
#include "core_module_stand_in/frame.h"
#include "core_module_stand_in/picture_samples.h"

namespace zt_core_module {
namespace {

bool SameSampleLayout(eZTCC a, eZTCC b) {
  auto rgb32 = [](eZTCC f) { return f == eZTCC_RGB32 || f == eZTCC_ARGB32; };
  return a == b || (rgb32(a) && rgb32(b));
}

// Blends src over dst with its top-left pixel at (left, top).
void Blend(const PictureSamples& dst, const PictureSamples& src, int64_t left, int64_t top, double alpha) {
  const int32_t components = std::min(dst.Components(), src.Components());
  for (int32_t c = 0; c < components; ++c) {
    const int32_t xs = dst.ShiftX(c), ys = dst.ShiftY(c);
    // left and top keep to the subsampling, so sample grids line up.
    const int64_t sl = left >> xs, st = top >> ys;
    const int64_t x0 = std::max<int64_t>(sl, 0), y0 = std::max<int64_t>(st, 0);
    const int64_t x1 = std::min<int64_t>(sl + src.SamplesX(c), dst.SamplesX(c));
    const int64_t y1 = std::min<int64_t>(st + src.SamplesY(c), dst.SamplesY(c));
    for (int64_t y = y0; y < y1; ++y)
      for (int64_t x = x0; x < x1; ++x) {
        const int32_t dx = static_cast<int32_t>(x), dy = static_cast<int32_t>(y);
        const uint32_t s = src.Get(c, static_cast<int32_t>(x - sl), static_cast<int32_t>(y - st));
        if (alpha == 1.0) {
          dst.Set(c, dx, dy, s);
        } else {
          const double d = dst.Get(c, dx, dy);
          dst.Set(c, dx, dy, static_cast<uint32_t>(d * (1.0 - alpha) + s * alpha + 0.5));
        }
      }
  }
}

// The record and the picture of a frame to read: for a frame of this module
// one snapshot that holds the picture, else what the frame reports.
HRESULT ReadableSnapshot(IZTFrame* frame, CoreFrame::Snapshot* out) {
  if (CoreFrame* mine = CoreFrame::From(frame)) {
    *out = mine->PictureSnapshot();
    return S_OK;
  }
  ZT_FRAME_INFO info;
  const HRESULT hr = frame->ZTAllGet(&info);
  if (FAILED(hr)) return hr;
  out->props = info.avProps;
  out->layout = LayoutOfProps(info.avProps.vidProps, reinterpret_cast<uint8_t*>(info.lpVideo), info.cbVideo);
  out->videoId = info.llVideoID;
  return S_OK;
}

}  // namespace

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

bool HasPictureSamples(eZTCC fcc) {
  switch (fcc) {
    case eZTCC_r210:
    case eZTCC_v210:
    case eZTCC_NV12:
    case eZTCC_I420:
    case eZTCC_YV12:
      return true;
    default:
      return BlendBytesPerPixel(fcc) != 0;
  }
}

HRESULT CoreFrame::ZTOverlay(IZTFrame* overlay, IZTFrame* mask, int32_t x, int32_t y, double alpha, BSTR,
                             const ZT_RECT* target) {
  if (!overlay) return E_POINTER;
  if (mask || target) return E_NOTIMPL;
  if (std::isnan(alpha)) return E_INVALIDARG;
  alpha = std::clamp(alpha, 0.0, 1.0);
  return HResultBarrier([&] {
    // Pending writes of either picture land first.
    WaitPicture();
    overlay->ZTWaitAsync();
    const PictureLayout dstLayout = Layout();
    if (!HasPictureSamples(dstLayout.fcc)) return E_NOTIMPL;
    const PictureSamples dst(dstLayout);
    if (!dst.Valid()) return E_INVALIDARG;

    CoreFrame::Snapshot theirs{};
    HRESULT hr = ReadableSnapshot(overlay, &theirs);
    if (FAILED(hr)) return hr;
    ComPtr<IZTFrame> converted;
    if (!SameSampleLayout(theirs.props.vidProps.fccType, dstLayout.fcc)) {
      // Into the target's format at the overlay's own size; a format the
      // conversion cannot make is the caller's failure.
      K_AV_PROPS into{};
      into.vidProps = theirs.props.vidProps;
      into.vidProps.fccType = dstLayout.fcc;
      // The format's own row; the planar formats have no rule for a record
      // without one, and their frames keep rows of the width.
      into.vidProps.nRowBytes =
          IsSupportedFourCC(dstLayout.fcc) ? 0 : RowBytesOfFourCC(dstLayout.fcc, into.vidProps.nWidth);
      // Top-down RGB; other formats have no stored orientation. A height
      // beyond any picture's describes none.
      const int64_t rows = std::abs(int64_t{into.vidProps.nHeight});
      if (rows > kPictureMaxSide) return E_INVALIDARG;
      into.vidProps.nHeight = static_cast<int32_t>(IsRgbFourCC(dstLayout.fcc) ? -rows : rows);
      hr = overlay->ZTConvert(&into, converted.Put(), 0, nullptr, nullptr);
      if (FAILED(hr)) return hr;
      if (!converted) return E_UNEXPECTED;
      hr = ReadableSnapshot(converted.Get(), &theirs);
      if (FAILED(hr)) return hr;
    }
    PictureLayout srcLayout = theirs.layout;
    // A source that shares this picture is read from a copy, so that no
    // sample is read after it was blended.
    std::vector<uint8_t> copy;
    const uint8_t* dEnd = dstLayout.base + dstLayout.size;
    const uint8_t* sEnd = srcLayout.base ? srcLayout.base + srcLayout.size : nullptr;
    if (srcLayout.base && srcLayout.base < dEnd && dstLayout.base < sEnd) {
      CheckAllocation();
      copy.assign(static_cast<const uint8_t*>(srcLayout.base), sEnd);
      srcLayout.base = copy.data();
    }
    const PictureSamples src(srcLayout);
    if (!src.Valid()) return E_INVALIDARG;
    // Subsampled chroma keeps to whole sites: the position moves up and left to one.
    int64_t left = x, top = y;
    if (dst.ShiftX(1)) left -= ((left % 2) + 2) % 2;
    if (dst.ShiftY(1)) top -= ((top % 2) + 2) % 2;
    if (alpha > 0.0) Blend(dst, src, left, top, alpha);
    return S_OK;
  });
}

}  // namespace zt_core_module
