// Quarter turns in display coordinates: every result pixel is read from
// one source pixel (for 4:2:2 chroma the mean of the two source pixels of
// a result pair), so no row or column of the result is left unwritten. An
// interlaced picture maps each result field onto the source field of the
// same parity, nearest row within that field. Planar pictures turn plane
// by plane; v210 turns at its full 10 bits, through its samples.
#include "convert/frame_rotation.h"

#include <cstring>
#include <vector>

#include "convert/conversion_status.h"
#include "convert/frame_geometry.h"
#include "convert/picture_planes.h"
#include "convert/v210_routines.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "platform/com/object_base.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

bool IsPacked422(eZTCC fcc) { return fcc == eZTCC_UYVY || fcc == eZTCC_HDYC || fcc == eZTCC_YUY2 || fcc == eZTCC_YVYU; }

bool IsTurnedRgb(eZTCC fcc) { return fcc == eZTCC_RGB24 || fcc == eZTCC_RGB32 || fcc == eZTCC_ARGB32; }

bool IsTurnedPlanar(eZTCC fcc) { return fcc == eZTCC_I420 || fcc == eZTCC_YV12 || fcc == eZTCC_NV12; }

// The source position shown at result position (x, y) of a W x H source.
struct TurnMap {
  int32_t W, H;
  bool left, interlaced;
  void SourceOf(int32_t x, int32_t y, int32_t* sx, int32_t* sy) const {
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
  }
};

// One plane: the result is s.height elements wide and s.width rows high.
void TurnPlane(const PicturePlane& s, const PicturePlane& d, bool left, bool interlaced) {
  const TurnMap map{s.width, s.height, left, interlaced};
  const size_t e = static_cast<size_t>(s.elementBytes);
  for (int32_t y = 0; y < d.height; ++y) {
    uint8_t* out = d.data + d.step * y;
    for (int32_t x = 0; x < d.width; ++x) {
      int32_t sx = 0, sy = 0;
      map.SourceOf(x, y, &sx, &sy);
      std::memcpy(out + x * e, s.data + s.step * sy + static_cast<ptrdiff_t>(sx) * s.elementBytes, e);
    }
  }
}

// Sample positions in a pair of pixels: Y0, C0, Y1, C1.
struct PairLayout {
  int32_t y0, c0, y1, c1;
};

PairLayout PairLayoutOf(eZTCC fcc) {
  if (fcc == eZTCC_YUY2 || fcc == eZTCC_YVYU) return {0, 1, 2, 3};
  return {1, 0, 3, 2};
}

// Packed 4:2:2 of 8- or 16-bit samples; steps in samples. A result of odd
// width ends in a pair whose second pixel repeats its first.
template <class T>
void Turn422(const T* src, ptrdiff_t srcStep, int32_t W, int32_t H, T* dst, ptrdiff_t dstStep, int32_t Wd, int32_t Hd,
             PairLayout l, bool left, bool interlaced) {
  const TurnMap map{W, H, left, interlaced};
  auto luma = [&](int32_t sx, int32_t sy) { return src[srcStep * sy + (sx / 2) * 4 + (sx & 1 ? l.y1 : l.y0)]; };
  auto chroma = [&](int32_t sx, int32_t sy, int32_t c) { return src[srcStep * sy + (sx / 2) * 4 + c]; };
  for (int32_t y = 0; y < Hd; ++y) {
    T* out = dst + dstStep * y;
    for (int32_t x = 0; x < Wd; x += 2) {
      int32_t ax = 0, ay = 0, bx = 0, by = 0;
      map.SourceOf(x, y, &ax, &ay);
      if (x + 1 < Wd)
        map.SourceOf(x + 1, y, &bx, &by);
      else
        bx = ax, by = ay;
      T* pair = out + (x / 2) * 4;
      pair[l.y0] = luma(ax, ay);
      pair[l.y1] = luma(bx, by);
      pair[l.c0] = static_cast<T>((chroma(ax, ay, l.c0) + chroma(bx, by, l.c0) + 1) / 2);
      pair[l.c1] = static_cast<T>((chroma(ax, ay, l.c1) + chroma(bx, by, l.c1) + 1) / 2);
    }
  }
}

HRESULT TurnV210(const uint8_t* srcVideo, uint8_t* dstVideo, const K_VID_PROPS& s, const K_VID_PROPS& d, bool left,
                 bool interlaced) {
  const int32_t W = s.nWidth, H = Abs(s.nHeight), Wd = d.nWidth, Hd = Abs(d.nHeight);
  const ptrdiff_t srcRow = 4 * ((W + 1) / 2), dstRow = 4 * ((Wd + 1) / 2);
  const ptrdiff_t srcBytes = Abs(s.nRowBytes), dstBytes = Abs(d.nRowBytes);
  if (srcBytes < V210RowBytes(W) || dstBytes < V210RowBytes(Wd)) return E_INVALIDARG;
  std::vector<uint16_t> in(static_cast<size_t>(srcRow) * H), out(static_cast<size_t>(dstRow) * Hd);
  for (int32_t r = 0; r < H; ++r) UnpackV210Samples(srcVideo + srcBytes * r, in.data() + srcRow * r, W);
  Turn422(in.data(), srcRow, W, H, out.data(), dstRow, Wd, Hd, PairLayoutOf(eZTCC_UYVY), left, interlaced);
  for (int32_t r = 0; r < Hd; ++r) PackV210Samples(out.data() + dstRow * r, dstVideo + dstBytes * r, Wd);
  return S_OK;
}

}  // namespace

HRESULT RotateFramePixels(const uint8_t* srcVideo, uint8_t* dstVideo, const K_VID_PROPS* srcProps,
                          const K_VID_PROPS* dstProps, bool left, bool interlaced) {
  if (!srcVideo || !dstVideo || !srcProps || !dstProps) return E_INVALIDARG;
  K_VID_PROPS s = *srcProps, d = *dstProps;
  CompleteVideoProps(&s, false);
  CompleteVideoProps(&d, false);
  if (srcProps->nRowBytes) s.nRowBytes = srcProps->nRowBytes;
  if (dstProps->nRowBytes) d.nRowBytes = dstProps->nRowBytes;
  // A 4:2:x source of odd height turns into an odd width, which completion
  // would round down: the result's last column is written all the same.
  d.nWidth = dstProps->nWidth;
  const eZTCC fcc = s.fccType;
  if (d.fccType != fcc) return E_INVALIDARG;
  const int32_t W = s.nWidth, H = Abs(s.nHeight), Wd = d.nWidth, Hd = Abs(d.nHeight);
  if (Wd != H || Hd != W) return E_INVALIDARG;

  if (IsTurnedRgb(fcc) || IsTurnedPlanar(fcc)) {
    PicturePlanes from{}, to{};
    uint8_t* in = const_cast<uint8_t*>(srcVideo);
    const bool ok = IsTurnedRgb(fcc) ? PackedRgbPlaneOf(in, s, &from) && PackedRgbPlaneOf(dstVideo, d, &to)
                                     : PlanarPlanesOf(in, s, &from) && PlanarPlanesOf(dstVideo, d, &to);
    if (!ok || from.count != to.count) return E_INVALIDARG;
    for (int32_t i = 0; i < from.count; ++i)
      if (to.planes[i].width != from.planes[i].height || to.planes[i].height != from.planes[i].width)
        return E_INVALIDARG;
    for (int32_t i = 0; i < from.count; ++i) TurnPlane(from.planes[i], to.planes[i], left, interlaced);
    return S_OK;
  }
  if (fcc == eZTCC_v210) return TurnV210(srcVideo, dstVideo, s, d, left, interlaced);
  if (!IsPacked422(fcc)) return E_NOTIMPL;
  const ptrdiff_t srcStep = Abs(s.nRowBytes), dstStep = Abs(d.nRowBytes);
  if (srcStep < 4 * ((W + 1) / 2) || dstStep < 4 * ((Wd + 1) / 2)) return E_INVALIDARG;
  Turn422(srcVideo, srcStep, W, H, dstVideo, dstStep, Wd, Hd, PairLayoutOf(fcc), left, interlaced);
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
    if (!IsTurnedRgb(fcc) && !IsPacked422(fcc) && !IsTurnedPlanar(fcc) && fcc != eZTCC_v210) return E_NOTIMPL;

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
    hr = CreateClearedFrame(service, static_cast<int32_t>(size), nullptr, turned.Put());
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
    hr = RotateFramePixels(reinterpret_cast<const uint8_t*>(address), reinterpret_cast<uint8_t*>(target), &s, &t, left,
                           VideoFieldOrder(&s) != 0);
    if (FAILED(hr)) return hr;
    *out = turned.Detach();
    return S_OK;
  });
}
