// The general conversion path: placement, then the same-size matrix
// shortcut, else plane images resized by factor and written into the
// target format, field by field for interlaced pictures.
#include <cstring>

#include "convert/colour_adjust.h"
#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "convert/conversion_workspace.h"
#include "convert/convert_memory.h"
#include "convert/field_video_props.h"
#include "convert/picture_placement.h"
#include "convert/planar_image.h"
#include "convert/scaling_quality.h"
#include "core/media/video_format.h"
#include "primitives/dispatch/processor_tier.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

bool IsFactorFormat(eZTCC f) {
  switch (f) {
    case eZTCC_YUY2:
    case eZTCC_UYVY:
    case eZTCC_HDYC:
    case eZTCC_YVYU:
    case eZTCC_RGB24:
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
    case eZTCC_NV12:
    case eZTCC_I420:
    case eZTCC_YV12:
      return true;
    default:
      return false;
  }
}

bool IsPackedRgb(eZTCC f) { return f == eZTCC_RGB24 || f == eZTCC_RGB32 || f == eZTCC_ARGB32; }

HRESULT Reserve(CHeapBlob& block, int64_t bytes) {
  if (bytes < 1 || bytes > 0x7FFFFFFF) return E_OUTOFMEMORY;
  const HRESULT hr = ConvertBlobAlloc(block, static_cast<uint32_t>(bytes));
  return FAILED(hr) ? hr : S_OK;
}

void Keep(HRESULT& first, HRESULT hr) {
  if (FAILED(hr) && SUCCEEDED(first)) first = hr;
}

// The UYVY record of a v210 picture's size.
K_VID_PROPS AsUyvy(const K_VID_PROPS& p) {
  K_VID_PROPS u = p;
  u.eVideoFormat = eKVF_Custom;
  u.fccType = eZTCC_UYVY;
  u.nRowBytes = RowBytesOfFourCC(eZTCC_UYVY, p.nWidth);
  return u;
}

// Moves each plane of a written target by one of its own rows: up (d < 0)
// or down (d > 0), in buffer order.
void TurnFieldOrder(uint8_t* target, const K_VID_PROPS& t, int32_t d) {
  struct Plane {
    uint8_t* base;
    int32_t rows;
    int32_t step;
    int32_t length;
  };
  const int32_t h = Abs(t.nHeight), rb = Abs(t.nRowBytes), w = t.nWidth;
  Plane planes[3];
  int32_t n = 0;
  const int32_t ch = Chroma420Rows(h);
  if (t.fccType == eZTCC_NV12) {
    planes[n++] = {target, h, rb, w};
    planes[n++] = {target + static_cast<ptrdiff_t>(rb) * h, ch, rb, w};
  } else if (t.fccType == eZTCC_I420 || t.fccType == eZTCC_YV12) {
    uint8_t* second = target + static_cast<ptrdiff_t>(rb) * h;
    planes[n++] = {target, h, rb, w};
    planes[n++] = {second, ch, rb / 2, w / 2};
    planes[n++] = {second + static_cast<ptrdiff_t>(rb / 2) * ch, ch, rb / 2, w / 2};
  } else {
    planes[n++] = {target, h, rb, RowBytesOfFourCC(t.fccType, w)};
  }
  for (int32_t i = 0; i < n; ++i) {
    const Plane& p = planes[i];
    auto row = [&](int32_t r) { return p.base + static_cast<ptrdiff_t>(r) * p.step; };
    if (d < 0) {
      for (int32_t r = 0; r + 1 < p.rows; ++r) std::memmove(row(r), row(r + 1), static_cast<size_t>(p.length));
    } else if (d > 0) {
      for (int32_t r = p.rows - 1; r >= 1; --r) std::memmove(row(r), row(r - 1), static_cast<size_t>(p.length));
    }
  }
}

class FactorConversion {
 public:
  FactorConversion(ConversionWorkspace& ws, const K_VID_PROPS& s, const K_VID_PROPS& t, int32_t quality)
      : m_ws(ws), m_s(s), m_t(t), m_quality(quality) {}

  HRESULT Run(const uint8_t* source, uint8_t* target, uint8_t* firstField, uint8_t* secondField);

 private:
  HRESULT MakeTargetImage(PlanarImage* image, uint8_t* pixels, const PictureRect& rect);
  HRESULT WriteTarget(const PlanarImage& image, uint8_t* pixels);
  // The last column of an odd-width RGB target made from pixel pairs.
  void ClearUnpaired(uint8_t* pixels, int32_t rows) const {
    if (HasUnpairedColumn(m_s.fccType, m_t)) ClearLastColumn(m_t.fccType, pixels, m_t.nRowBytes, m_t.nWidth, rows);
  }

  ConversionWorkspace& m_ws;
  K_VID_PROPS m_s, m_t;
  int32_t m_quality;
};

HRESULT FactorConversion::MakeTargetImage(PlanarImage* image, uint8_t* pixels, const PictureRect& rect) {
  HRESULT hr;
  if (IsPackedRgb(m_t.fccType)) {
    hr = InitRgbImage(image, pixels, m_t);
  } else {
    hr = Reserve(m_ws.workBuffers[1], PlanarLayoutBytes(m_t));
    if (SUCCEEDED(hr)) hr = InitPlanarImage(image, nullptr, m_t, m_ws.workBuffers[1].m_pData);
  }
  if (SUCCEEDED(hr)) SetImageRect(image, &rect);
  return hr;
}

HRESULT FactorConversion::WriteTarget(const PlanarImage& image, uint8_t* pixels) {
  if (image.kind != kPlanarImagePlanes) return S_OK;
  return WritePlanarImage(image, pixels, m_t.fccType, Abs(m_t.nRowBytes), m_ws.workBuffers[2].m_pData,
                          &m_ws.planeHelper);
}

HRESULT FactorConversion::Run(const uint8_t* source, uint8_t* target, uint8_t* firstField, uint8_t* secondField) {
  const int32_t method = MapScalingQuality(m_quality, nullptr, false);
  const int32_t chromaMethod = method < 2 ? method : 2;
  const int32_t so = VideoFieldOrder(&m_s), to = VideoFieldOrder(&m_t);
  const int32_t direction = IsBottomUpProps(m_t) ? -1 : 1;
  PictureRect sr{}, tr{};
  ComputePlacement(&m_s, &m_t, &sr, &tr);

  // Same placed size: the sliced matrix conversion, when it has the pair.
  if (!firstField && !secondField && sr.right - sr.left == tr.right - tr.left &&
      sr.bottom - sr.top == tr.bottom - tr.top && (so == 0 || Abs(so) == Abs(to))) {
    uint8_t* s = const_cast<uint8_t*>(source);
    uint8_t* t = target;
    const K_VID_PROPS sc = CropVideoProps(&m_s, &sr, &s);
    const K_VID_PROPS tc = CropVideoProps(&m_t, &tr, &t);
    if (tc.nWidth < m_t.nWidth || Abs(tc.nHeight) < Abs(m_t.nHeight))
      AdjustImageConstant(&m_t, target, 0xFF000000u, 1.0);
    const HRESULT r = m_ws.ConvertPixelFormatSliced(s, t, &sc, &tc);
    if (r >= 0) {
      ClearUnpaired(target, Abs(m_t.nHeight));
      return r;
    }
  }

  // v210 scales through UYVY at its own size.
  if (m_s.fccType == eZTCC_v210) {
    const K_VID_PROPS u = AsUyvy(m_s);
    HRESULT hr = Reserve(m_ws.workBuffers[3], static_cast<int64_t>(u.nRowBytes) * Abs(u.nHeight));
    if (SUCCEEDED(hr)) hr = RunConversionPass(source, m_ws.workBuffers[3].m_pData, &m_s, &u);
    if (FAILED(hr)) return hr;
    FactorConversion inner(m_ws, u, m_t, m_quality);
    return inner.Run(m_ws.workBuffers[3].m_pData, target, firstField, secondField);
  }
  if (m_t.fccType == eZTCC_v210) {
    const K_VID_PROPS u = AsUyvy(m_t);
    const int64_t bytes = static_cast<int64_t>(u.nRowBytes) * Abs(u.nHeight);
    HRESULT hr = Reserve(m_ws.workBuffers[4], bytes * 3);
    if (FAILED(hr)) return hr;
    uint8_t* temp[3] = {target ? m_ws.workBuffers[4].m_pData : nullptr,
                        firstField ? m_ws.workBuffers[4].m_pData + bytes : nullptr,
                        secondField ? m_ws.workBuffers[4].m_pData + 2 * bytes : nullptr};
    FactorConversion inner(m_ws, m_s, u, m_quality);
    hr = inner.Run(source, temp[0], temp[1], temp[2]);
    if (FAILED(hr)) return hr;
    // Only what the scratch received is converted, so the rest of a field
    // target stays as handed in: beside a whole target, a progressive
    // source's field targets receive nothing, and an interlaced whole
    // target's field targets receive their field's rows only.
    const int32_t so = VideoFieldOrder(&m_s), to = VideoFieldOrder(&u);
    uint8_t* out[3] = {target, firstField, secondField};
    for (int i = 0; i < 3; ++i) {
      if (!out[i]) continue;
      K_VID_PROPS from = u, into = m_t;
      if (i > 0 && target && so == 0) continue;
      if (i > 0 && target && to != 0) {
        const int32_t firstIndex = so < 1 ? 1 : 0;
        const int32_t rows = FieldRowCount(Abs(u.nHeight), i == 1 ? firstIndex : 1 - firstIndex);
        if (rows < 1) continue;
        from.nHeight = into.nHeight = rows;
        into.eVideoFormat = eKVF_Custom;
      }
      Keep(hr, RunConversionPass(temp[i], out[i], &from, &into));
    }
    return hr;
  }
  if (!IsFactorFormat(m_s.fccType) || !IsFactorFormat(m_t.fccType)) return kNoConversionRouteHr;

  PlanarImage src;
  HRESULT hr;
  if (IsPackedRgb(m_s.fccType) && IsPackedRgb(m_t.fccType)) {
    hr = InitRgbImage(&src, const_cast<uint8_t*>(source), m_s);
  } else {
    const int64_t need = PlanarLayoutBytes(m_s);
    hr = Reserve(m_ws.workBuffers[0], need);
    if (SUCCEEDED(hr)) hr = InitPlanarImage(&src, source, m_s, m_ws.workBuffers[0].m_pData, &m_ws.planeHelper);
  }
  if (FAILED(hr)) return hr;
  SetImageRect(&src, &sr);
  // The writers' temporary: a packed 4:2:2 picture of the target's size.
  hr = Reserve(m_ws.workBuffers[2], 2 * static_cast<int64_t>(m_t.nWidth) * Abs(m_t.nHeight));
  if (FAILED(hr)) return hr;

  HRESULT first = S_OK;
  if (so == 0 && target) {
    PlanarImage dst;
    hr = MakeTargetImage(&dst, target, tr);
    if (FAILED(hr)) return hr;
    Keep(first, ResizePlanarImage(src, dst, method, chromaMethod, m_ws.workBuffers[2], &m_ws.planeHelper));
    if (SUCCEEDED(first))
      Keep(first, Reserve(m_ws.workBuffers[2], 2 * static_cast<int64_t>(m_t.nWidth) * Abs(m_t.nHeight)));
    if (SUCCEEDED(first)) Keep(first, WriteTarget(dst, target));
    if (SUCCEEDED(first)) ClearUnpaired(target, Abs(m_t.nHeight));
    return first;
  }

  // Field targets take fields of the source, also of a progressive one;
  // with no field order, rows 1, 3, 5 ... count as the first field.
  const int32_t firstIndex = so < 1 ? 1 : 0;
  // A field without rows (of a one-row picture) reads the other one; a
  // progressive picture's chroma rows are not in fields.
  auto sourceField = [&](int32_t f) {
    const int32_t g = FieldRowCount(src.sizes[0].height, f) > 0 ? f : 1 - f;
    return FieldView(src, g, g, so != 0);
  };

  if (to == 0 || !target) {
    struct Out {
      uint8_t* pixels;
      int32_t field;
    } outs[3];
    int32_t n = 0;
    if (!firstField && !secondField) {
      outs[n++] = {target, firstIndex};
    } else {
      // A whole progressive target given beside field targets is written too,
      // as without them: a target handed in is never left unwritten.
      if (target) outs[n++] = {target, firstIndex};
      if (firstField) outs[n++] = {firstField, firstIndex};
      if (secondField) outs[n++] = {secondField, 1 - firstIndex};
    }
    for (int32_t i = 0; i < n; ++i) {
      PlanarImage dst;
      hr = MakeTargetImage(&dst, outs[i].pixels, tr);
      if (FAILED(hr)) return hr;
      HRESULT one = ResizePlanarImage(sourceField(outs[i].field), dst, method, chromaMethod, m_ws.workBuffers[2],
                                      &m_ws.planeHelper, true);
      if (SUCCEEDED(one)) one = Reserve(m_ws.workBuffers[2], 2 * static_cast<int64_t>(m_t.nWidth) * Abs(m_t.nHeight));
      if (SUCCEEDED(one)) one = WriteTarget(dst, outs[i].pixels);
      if (SUCCEEDED(one)) ClearUnpaired(outs[i].pixels, Abs(m_t.nHeight));
      Keep(first, one);
    }
    return first;
  }

  // Interlaced source into an interlaced whole target: field into field.
  PlanarImage dst;
  hr = MakeTargetImage(&dst, target, tr);
  if (FAILED(hr)) return hr;
  const PlanarImage tv[2] = {FieldView(dst, 0, 0), FieldView(dst, 1, 1)};
  for (int32_t f = 0; f < 2; ++f) {
    Keep(first,
         ResizePlanarImage(sourceField(f), tv[f], method, chromaMethod, m_ws.workBuffers[2], &m_ws.planeHelper, true));
    if (FAILED(first)) return first;
  }
  Keep(first, Reserve(m_ws.workBuffers[2], 2 * static_cast<int64_t>(m_t.nWidth) * Abs(m_t.nHeight)));
  if (SUCCEEDED(first)) Keep(first, WriteTarget(dst, target));
  if (FAILED(first)) return first;
  uint8_t* fieldTargets[2] = {firstField, secondField};
  if (dst.kind != kPlanarImagePlanes) {
    // RGB field targets take the rows of their field, as half-height
    // pictures, as planar ones do through the writers; taken before the
    // turn below, so they hold the fields as resized.
    for (int32_t i = 0; i < 2; ++i) {
      if (!fieldTargets[i]) continue;
      const PlanarImage& v = tv[i == 0 ? firstIndex : 1 - firstIndex];
      const int32_t rowBytes = dst.sizes[0].width * dst.kind;
      uint8_t* out = fieldTargets[i];
      int32_t outStep = Abs(m_t.nRowBytes);
      if (direction < 0) {
        out += static_cast<ptrdiff_t>(v.sizes[0].height - 1) * outStep;
        outStep = -outStep;
      }
      for (int32_t r = 0; r < v.sizes[0].height; ++r)
        std::memcpy(out + static_cast<ptrdiff_t>(r) * outStep, v.planes[0] + static_cast<ptrdiff_t>(r) * v.steps[0],
                    static_cast<size_t>(rowBytes));
      // The field's rows lie first in memory in either row order.
      ClearUnpaired(fieldTargets[i], v.sizes[0].height);
    }
  }
  if (so != 0 && to != 0) TurnFieldOrder(target, m_t, (so - to) * direction);
  ClearUnpaired(target, Abs(m_t.nHeight));
  if (dst.kind == kPlanarImagePlanes) {
    for (int32_t i = 0; i < 2; ++i) {
      if (fieldTargets[i]) Keep(first, WriteTarget(tv[i == 0 ? firstIndex : 1 - firstIndex], fieldTargets[i]));
    }
  }
  return first;
}

}  // namespace

HRESULT ConversionWorkspace::ConvertByFactor(const uint8_t* source, uint8_t* target, uint8_t* firstFieldTarget,
                                             uint8_t* secondFieldTarget, const K_VID_PROPS* sourceProps,
                                             const K_VID_PROPS* targetProps, int32_t quality) {
  if (!source || (!target && !firstFieldTarget && !secondFieldTarget) || !sourceProps || !targetProps) return E_POINTER;
  return RunGuarded([&]() -> HRESULT {
    WorkspaceGuard guard(*this);
    InitPrimitivesOnce();
    HRESULT hr = CheckPictureProps(sourceProps);
    if (SUCCEEDED(hr)) hr = CheckPictureProps(targetProps);
    if (FAILED(hr)) return hr;
    K_VID_PROPS s = *sourceProps, t = *targetProps;
    CompleteVideoProps(&s, false);
    CompleteVideoProps(&t, false);
    // The callers' field orders decide, as given.
    s.eInterlace = sourceProps->eInterlace == eKI_Default ? s.eInterlace : sourceProps->eInterlace;
    t.eInterlace = targetProps->eInterlace == eKI_Default ? t.eInterlace : targetProps->eInterlace;
    FactorConversion conversion(*this, s, t, quality);
    return conversion.Run(source, target, firstFieldTarget, secondFieldTarget);
  });
}
