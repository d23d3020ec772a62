// Quarter turns in display coordinates: every result pixel is read from
// one source pixel (for 4:2:2 chroma the mean of the two source pixels of
// a result pair), so no row or column of the result is left unwritten. An
// interlaced picture maps each result field onto the source field of the
// same parity, nearest row within that field.
#include "convert/frame_rotation.h"

#include "convert/conversion_status.h"
#include "convert/frame_geometry.h"
#include "core/media/video_format.h"
#include "platform/com/object_base.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

struct Rows {
  const uint8_t* base;
  ptrdiff_t step;
  const uint8_t* Row(int32_t r) const { return base + step * r; }
};

// Display row 0 first, whatever the storage order.
Rows DisplayRows(const uint8_t* picture, const K_VID_PROPS& p) {
  const ptrdiff_t step = Abs(p.nRowBytes);
  if (IsBottomUpProps(p)) return {picture + step * (Abs(p.nHeight) - 1), -step};
  return {picture, step};
}

}  // namespace

HRESULT RotateFramePixels(const uint8_t* srcVideo, uint8_t* dstVideo, const K_VID_PROPS* srcProps,
                          const K_VID_PROPS* dstProps, bool left, bool interlaced) {
  if (!srcVideo || !dstVideo || !srcProps || !dstProps) return E_INVALIDARG;
  K_VID_PROPS s = *srcProps, d = *dstProps;
  CompleteVideoProps(&s, false);
  CompleteVideoProps(&d, false);
  const eZTCC fcc = s.fccType;
  if (d.fccType != fcc) return E_INVALIDARG;
  const bool rgb = fcc == eZTCC_RGB24 || fcc == eZTCC_RGB32 || fcc == eZTCC_ARGB32;
  const bool packed422 = fcc == eZTCC_UYVY || fcc == eZTCC_HDYC || fcc == eZTCC_YUY2 || fcc == eZTCC_YVYU;
  if (!rgb && !packed422) return E_NOTIMPL;
  const int32_t W = s.nWidth, H = Abs(s.nHeight), Wd = d.nWidth, Hd = Abs(d.nHeight);
  if (Wd != H || Hd != W) return E_INVALIDARG;
  const Rows src = DisplayRows(srcVideo, s);
  const Rows dst = DisplayRows(dstVideo, d);

  // The source pixel shown at result position (x, y).
  auto sourceAt = [&](int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    int32_t row = left ? x : H - 1 - x;
    if (interlaced) {
      // The result row's parity picks the field; nearest row within it.
      const int32_t parity = y & 1;
      row = (row & ~1) | parity;
      if (row >= H) row -= 2;
      if (row < 0) row = parity < H ? parity : 0;
    }
    *sx = left ? W - 1 - y : y;
    *sy = row;
  };

  if (rgb) {
    const int32_t bpp = fcc == eZTCC_RGB24 ? 3 : 4;
    for (int32_t y = 0; y < Hd; ++y) {
      uint8_t* out = const_cast<uint8_t*>(dst.Row(y));
      for (int32_t x = 0; x < Wd; ++x) {
        int32_t sx = 0, sy = 0;
        sourceAt(x, y, &sx, &sy);
        const uint8_t* in = src.Row(sy) + static_cast<ptrdiff_t>(sx) * bpp;
        for (int32_t b = 0; b < bpp; ++b) out[x * bpp + b] = in[b];
      }
    }
    return S_OK;
  }
  // Byte positions of Y0, C0, Y1, C1 in a pixel pair.
  const bool lumaFirst = fcc == eZTCC_YUY2 || fcc == eZTCC_YVYU;
  const int32_t y0 = lumaFirst ? 0 : 1, y1 = lumaFirst ? 2 : 3, c0 = lumaFirst ? 1 : 0, c1 = lumaFirst ? 3 : 2;
  auto luma = [&](int32_t sx, int32_t sy) { return src.Row(sy)[(sx / 2) * 4 + (sx & 1 ? y1 : y0)]; };
  auto chroma = [&](int32_t sx, int32_t sy, int32_t c) { return src.Row(sy)[(sx / 2) * 4 + c]; };
  for (int32_t y = 0; y < Hd; ++y) {
    uint8_t* out = const_cast<uint8_t*>(dst.Row(y));
    for (int32_t x = 0; x + 1 < Wd; x += 2) {
      int32_t ax = 0, ay = 0, bx = 0, by = 0;
      sourceAt(x, y, &ax, &ay);
      sourceAt(x + 1, y, &bx, &by);
      uint8_t* pair = out + (x / 2) * 4;
      pair[y0] = luma(ax, ay);
      pair[y1] = luma(bx, by);
      pair[c0] = static_cast<uint8_t>((chroma(ax, ay, c0) + chroma(bx, by, c0) + 1) / 2);
      pair[c1] = static_cast<uint8_t>((chroma(ax, ay, c1) + chroma(bx, by, c1) + 1) / 2);
    }
  }
  return S_OK;
}

HRESULT RotateFrame90(IKFrameService* service, IKFrameInternal* frame, bool left, IKFrameInternal** out) {
  if (!service || !frame || !out) return E_INVALIDARG;
  *out = nullptr;
  return RunGuarded([&]() -> HRESULT {
    K_AV_PROPS props{};
    frame->AVPropsGet(&props);
    if (!IsVideoPropsValid(&props.vidProps)) return MakeHr(0x80040248u);
    int64_t address = 0;
    int32_t bytes = 0;
    frame->VideoGetBytes(&bytes, &address);
    if (!address) return E_UNEXPECTED;
    K_VID_PROPS s = props.vidProps;
    CompleteVideoProps(&s, false);
    if (props.vidProps.nRowBytes) s.nRowBytes = props.vidProps.nRowBytes;
    HRESULT hr = CheckFramePicture(&s, bytes);
    if (FAILED(hr)) return hr;
    const eZTCC fcc = s.fccType;
    if (!(fcc == eZTCC_RGB24 || fcc == eZTCC_RGB32 || fcc == eZTCC_ARGB32 || fcc == eZTCC_UYVY ||
          fcc == eZTCC_HDYC || fcc == eZTCC_YUY2 || fcc == eZTCC_YVYU))
      return E_NOTIMPL;
    // 4:2:2 pictures need an even result width.
    if (!IsRgbFourCC(fcc) && (Abs(s.nHeight) & 1)) return E_NOTIMPL;

    K_TIME time{};
    frame->TimeGet(&time);
    K_VID_PROPS t = props.vidProps;
    t.nWidth = Abs(s.nHeight);
    t.nHeight = s.nWidth;
    t.nAspectX = props.vidProps.nAspectY;
    t.nAspectY = props.vidProps.nAspectX;
    t.nRowBytes = RowBytesOfFourCC(fcc, t.nWidth);
    // A custom size: the standard format no longer describes it.
    t.eVideoFormat = eKVF_Custom;
    const int64_t size = VideoImageBytes(&t);
    if (size < 1 || size > INT32_MAX) return E_INVALIDARG;
    ComPtr<IKFrameInternal> turned;
    hr = service->FrameCreate(static_cast<int32_t>(size), 0, 0, turned.Put());
    if (FAILED(hr)) return hr;
    if (!turned) return E_UNEXPECTED;
    K_AV_PROPS next = props;
    next.vidProps = t;
    int32_t audioBytes = 0;
    int64_t audio = 0;
    frame->AudioRefGet(&audioBytes, &audio);
    turned->AVPropsSet(&next);
    turned->AudioRefSet(audioBytes, audio);
    turned->TimeSet(&time);
    int64_t target = 0;
    turned->VideoGetBytes(nullptr, &target);
    if (!target) return E_UNEXPECTED;
    hr = RotateFramePixels(reinterpret_cast<const uint8_t*>(address), reinterpret_cast<uint8_t*>(target), &s, &t,
                           left, VideoFieldOrder(&s) != 0);
    if (FAILED(hr)) return hr;
    *out = turned.Detach();
    return S_OK;
  });
}
