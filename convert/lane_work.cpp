// The work of one lane of a frame processor and the two lane threads that
// run it, one field each, for interlaced pictures.
#include <cmath>
#include <cstring>

#include "convert/conversion_matrix.h"
#include "convert/convert_memory.h"
#include "convert/field_video_props.h"
#include "convert/frame_geometry.h"
#include "convert/frame_processor.h"
#include "convert/picture_placement.h"
#include "convert/scaling_quality.h"
#include "core/media/video_format.h"
#include "platform/com/apartment.h"
#include "platform/threads/event.h"
#include "platform/threads/wait.h"
#include "primitives/image/image_operations.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Rows of the standard format the record names (NTSC limited to the picture), else 0.
int32_t StandardRows(const K_VID_PROPS& p) {
  if (p.eVideoFormat == eKVF_Custom) return 0;
  int32_t rows = Abs(VideoPropsFromFormat(p.eVideoFormat, p.fccType).nHeight);
  if (IsNtscFormat(p.eVideoFormat) && rows > Abs(p.nHeight)) rows = Abs(p.nHeight);
  return rows;
}

bool IsChroma420(eZTCC f) { return f == eZTCC_I420 || f == eZTCC_YV12 || f == eZTCC_NV12; }

// One field of a 4:2:0 picture as a picture of its own. A field cannot be
// described by a moved pointer and a doubled step, as for packed rows: the
// chroma planes follow the luma rows, so each plane gives its own rows of
// the field (luma rows n, n + 2, ...; chroma rows n, n + 2, ... of the
// half-height chroma planes), held in a compact picture at the same step.
struct PlanarField {
  ptrdiff_t n, step, rows, fieldRows, chromaStep, chromaRows, fieldChromaRows;
  int32_t chromaPlanes;
  int64_t bytes;
};

PlanarField PlanarFieldOf(const K_VID_PROPS& props, int32_t field, uint8_t* picture, K_VID_PROPS* fieldProps) {
  uint8_t* moved = picture;
  K_VID_PROPS out = FieldVideoProps(props, field, &moved);
  PlanarField f{};
  f.n = moved != picture ? 1 : 0;
  f.step = Abs(props.nRowBytes);
  f.rows = Abs(props.nHeight);
  f.fieldRows = Abs(out.nHeight);
  f.chromaStep = props.fccType == eZTCC_NV12 ? f.step : f.step / 2;
  f.chromaRows = Chroma420Rows(props.nHeight);
  f.fieldChromaRows = Chroma420Rows(out.nHeight);
  f.chromaPlanes = props.fccType == eZTCC_NV12 ? 1 : 2;
  // As a picture of its own: its luma rows and, at the same step, its chroma rows.
  f.bytes = static_cast<int64_t>(f.step * (f.fieldRows + f.fieldChromaRows));
  out.nRowBytes = static_cast<int32_t>(f.step);
  *fieldProps = out;
  return f;
}

// The field's rows copied out of (toField) or back into the picture.
void MovePlanarFieldRows(const PlanarField& f, uint8_t* picture, uint8_t* field, bool toField) {
  auto move = [toField](uint8_t* inPicture, uint8_t* inField, ptrdiff_t bytes) {
    if (toField)
      std::memcpy(inField, inPicture, static_cast<size_t>(bytes));
    else
      std::memcpy(inPicture, inField, static_cast<size_t>(bytes));
  };
  for (ptrdiff_t r = 0; r < f.fieldRows; ++r) move(picture + (2 * r + f.n) * f.step, field + r * f.step, f.step);
  for (int32_t c = 0; c < f.chromaPlanes; ++c) {
    uint8_t* plane = picture + f.step * f.rows + c * f.chromaStep * f.chromaRows;
    uint8_t* rows = field + f.step * f.fieldRows + c * f.chromaStep * f.fieldChromaRows;
    for (ptrdiff_t r = 0; r < f.fieldChromaRows; ++r) {
      if (2 * r + f.n < f.chromaRows)
        move(plane + (2 * r + f.n) * f.chromaStep, rows + r * f.chromaStep, f.chromaStep);
      else if (toField && r > 0)
        // The field holds no chroma row of its own for its last rows: its
        // last one stands in; a field without any reads as grey.
        std::memcpy(rows + r * f.chromaStep, rows + (r - 1) * f.chromaStep, static_cast<size_t>(f.chromaStep));
      else if (toField)
        std::memset(rows + r * f.chromaStep, 128, static_cast<size_t>(f.chromaStep));
    }
  }
}

// The field of a source copied into a block kept from frame to frame;
// every byte of the field picture is written, so nothing of an earlier
// frame shows through.
HRESULT CopyPlanarField(const K_VID_PROPS& props, int32_t field, uint8_t** picture, CHeapBlob& copy,
                        K_VID_PROPS* fieldProps) {
  const PlanarField f = PlanarFieldOf(props, field, *picture, fieldProps);
  if (f.bytes <= 0) {
    // No row of the field: nothing to convert from.
    *picture = nullptr;
    return S_OK;
  }
  if (f.bytes > 0x7FFFFFFF) return E_OUTOFMEMORY;
  const HRESULT hr = ConvertBlobAlloc(copy, static_cast<uint32_t>(f.bytes));
  if (FAILED(hr)) return hr;
  MovePlanarFieldRows(f, *picture, copy.m_pData, true);
  *picture = copy.m_pData;
  return S_OK;
}

DWORD ConvertThreadProc(void* start) {
  const FrameProcessor::LaneThreadStart* s = static_cast<const FrameProcessor::LaneThreadStart*>(start);
  CoInitializeEx(nullptr, 0);
  const DWORD result = s->owner->ConvertThreadLoop(&s->owner->m_laneThreads[s->lane], s->lane);
  CoUninitialize();
  return result;
}

}  // namespace

HRESULT PrepareLanePictures(uint8_t** source, uint8_t** target, K_VID_PROPS* sourceProps, K_VID_PROPS* targetProps,
                            bool writeTarget) {
  if (!source || !target || !sourceProps || !targetProps) return E_POINTER;
  K_VID_PROPS sp = *sourceProps, tp = *targetProps;
  CompleteVideoProps(&sp, false);
  CompleteVideoProps(&tp, false);
  const int32_t targetWidth = tp.nWidth;
  // Row steps as stored: negative for a bottom-up picture.
  K_VID_PROPS sr = sp, tr = tp;
  uint8_t* sRow = *source;
  uint8_t* tRow = *target;
  if (sRow) PrepareImageRows(&sRow, &sr, nullptr);
  if (tRow) PrepareImageRows(&tRow, &tr, nullptr);
  const ptrdiff_t sStep = sRow ? sr.nRowBytes : sp.nRowBytes;
  const ptrdiff_t tStep = tRow ? tr.nRowBytes : tp.nRowBytes;

  int32_t hS = StandardRows(sp), hD = StandardRows(tp);
  if (IsNtscFormat(sp.eVideoFormat) && IsNtscFormat(tp.eVideoFormat)) hS = hD = hS < hD ? hS : hD;
  if (sp.nHeight < 0) hS = -hS;
  if (tp.nHeight < 0) hD = -hD;

  // Rows beyond the standard count are cut off the top, unless that would
  // put an interlaced picture's rows into the other field.
  if (hS != 0 && hS != sp.nHeight && Abs(hS) < Abs(sp.nHeight) && !TrimMovesFieldRows(sp, Abs(sp.nHeight) - Abs(hS))) {
    const int32_t d = Abs(sp.nHeight) - Abs(hS);
    if (sStep > 0 && *source) *source += sStep * d;
    sp.nHeight = hS;
  }
  if (hD != 0 && hD != tp.nHeight && Abs(hD) < Abs(tp.nHeight) && !TrimMovesFieldRows(tp, Abs(tp.nHeight) - Abs(hD))) {
    const int32_t d = Abs(tp.nHeight) - Abs(hD);
    const ptrdiff_t step = tStep < 0 ? -tStep : tStep;
    if (tStep > 0 && *target) {
      if (writeTarget) FillBackground(tp.fccType, *target, static_cast<uint32_t>(step * d), 0);
      *target += step * d;
    } else if (*target && writeTarget) {
      // The last d rows in memory are the top display rows.
      FillBackground(tp.fccType, *target + step * Abs(hD), static_cast<uint32_t>(step * d), 0);
    }
    tp.nHeight = hD;
  }
  sp.nRowBytes = Abs(sp.nRowBytes);
  tp.nRowBytes = Abs(tp.nRowBytes);

  if (!(IsRgbFourCC(sp.fccType) && IsRgbFourCC(tp.fccType))) {
    sp.nWidth &= ~1;
    tp.nWidth &= ~1;
    if ((targetWidth & 1) && *target && writeTarget) {
      // The spare column is cleared; other pixel sizes keep theirs. Rows in
      // memory from the pointer: the same bytes whatever the row order.
      ClearLastColumn(tp.fccType, *target, tp.nRowBytes, targetWidth, Abs(tp.nHeight));
    }
  }
  *sourceProps = sp;
  *targetProps = tp;
  return S_OK;
}

HRESULT FrameProcessor::FrameProcessorLaneWork(int32_t field, bool perField, int32_t quality) {
  if (!m_jobSource || !m_jobTarget) return E_UNEXPECTED;
  K_AV_PROPS S{}, T{};
  int64_t sourceAddress = 0, targetAddress = 0;
  int32_t sourceBytes = 0;
  m_jobSource->FrameInfoGet(nullptr, &S, nullptr, nullptr, &sourceBytes, &sourceAddress);
  m_jobTarget->FrameInfoGet(nullptr, &T, nullptr, nullptr, nullptr, &targetAddress);
  if (m_jobSourceChecked == m_jobSource.Get()) {
    // A host may relabel the source while the lanes run: both convert from
    // the record the job was checked with.
    S.vidProps = m_jobSourceProps;
    sourceAddress = m_jobSourcePicture;
  } else if (FAILED(CheckFramePicture(&S.vidProps, sourceBytes))) {
    // A job set up without that check: the record read here must fit the
    // picture read with it.
    return E_INVALIDARG;
  }
  uint8_t* source = reinterpret_cast<uint8_t*>(sourceAddress);
  uint8_t* target = reinterpret_cast<uint8_t*>(targetAddress);
  if (!source || !target) return E_POINTER;
  return LaneWorkOnPictures(source, S.vidProps, target, T.vidProps, field, perField, quality);
}

HRESULT FrameProcessor::LaneWorkOnPictures(uint8_t* source, K_VID_PROPS s, uint8_t* target, K_VID_PROPS t,
                                           int32_t field, bool perField, int32_t quality) {
  if (!source || !target) return E_POINTER;
  const bool oneField = field == 0 || field == 1;
  // Both lane threads prepare the same target: one of them paints what
  // lies outside the fields.
  PrepareLanePictures(&source, &target, &s, &t, !perField || field == 0);
  // Pictures without an aspect keep the shape of the whole picture when
  // one field of them is taken below.
  s = WithPictureAspect(s);
  t = WithPictureAspect(t);

  eKScaleType scale = s.eScaleType != eKST_Default ? s.eScaleType : t.eScaleType;
  if (scale == eKST_Default) {
    const double pixelDifference = std::fabs(PixelAspectOfProps(&s) - PixelAspectOfProps(&t));
    const bool sameScan = (VideoFieldOrder(&s) != 0) == (VideoFieldOrder(&t) != 0);
    if ((perField || !oneField) && s.nWidth >= 1100 && t.nWidth >= 1280 && !CompareVideoProps(&s, &t, 1) &&
        std::fabs(static_cast<double>(s.nWidth - t.nWidth)) / t.nWidth <= 0.1 && pixelDifference < 0.01 && sameScan) {
      scale = eKST_NoScale;
    } else if (PictureAspectOfProps(&t) <= PictureAspectOfProps(&s)) {
      scale = eKST_LetterBox;
    } else if (Abs(s.nHeight) <= Abs(t.nHeight) + 60) {
      scale = eKST_Crop;
    } else {
      scale = eKST_LetterBox;
    }
  }
  s.eScaleType = scale;
  const int32_t sourceOrder = VideoFieldOrder(&s);

  if (!perField && quality >= 10 && oneField) {
    return Lane(field).workspace.ConvertPictureGuarded(source, nullptr, field == 0 ? target : nullptr,
                                                       field == 1 ? target : nullptr, &s, &t, quality, -1);
  }
  // A field without a row (the other field of a one-row source) reads the
  // field that has it: the picture's one row, in every layout.
  const int32_t sourceField = oneField && FieldVideoProps(s, field, nullptr).nHeight == 0 ? 1 - field : field;
  const K_VID_PROPS wholeTarget = t;
  const bool planarTargetField = oneField && perField && IsChroma420(t.fccType);
  if (oneField) {
    if (perField) {
      // Each field goes into the rows it holds in the source: of another
      // field order, the one-row move afterwards turns the order; a target
      // without one (a progressive frame that keeps both fields) takes a
      // second-field-first source's first field into its odd rows.
      const int32_t targetOrder = VideoFieldOrder(&t);
      if (targetOrder != 0 ? targetOrder != sourceOrder : sourceOrder < 0) field = 1 - field;
      // A target field without a row (the other field of a one-row target):
      // nothing to write.
      if (FieldVideoProps(t, field, nullptr).nHeight == 0) return S_OK;
      if (!planarTargetField) t = FieldVideoProps(t, field, &target);
    }
  }
  const int32_t lane = field == 1 ? 1 : 0;
  ConversionWorkspace& workspace = Lane(lane).workspace;
  // The field copies belong to the workspace that converts them.
  WorkspaceGuard guard(workspace);
  if (oneField) {
    if (IsChroma420(s.fccType)) {
      const HRESULT hr = CopyPlanarField(s, sourceField, &source, workspace.fieldCopy, &s);
      if (FAILED(hr)) return hr;
    } else {
      s = FieldVideoProps(s, sourceField, &source);
    }
  }
  if (!planarTargetField) return workspace.ConvertPictureGuarded(source, target, nullptr, nullptr, &s, &t, quality, -1);
  // A 4:2:0 target field is converted as a compact picture and its rows
  // then go to the field's rows of each plane.
  const PlanarField f = PlanarFieldOf(wholeTarget, field, target, &t);
  if (f.bytes <= 0) return S_OK;
  if (f.bytes > 0x7FFFFFFF) return E_OUTOFMEMORY;
  HRESULT hr = ConvertBlobAlloc(workspace.fieldTarget, static_cast<uint32_t>(f.bytes));
  if (FAILED(hr)) return hr;
  // The rows already in the target: the conversion writes every one of
  // them, and parts it does not cover (bars) keep what the target holds.
  MovePlanarFieldRows(f, target, workspace.fieldTarget.m_pData, true);
  hr = workspace.ConvertPictureGuarded(source, workspace.fieldTarget.m_pData, nullptr, nullptr, &s, &t, quality, -1);
  if (SUCCEEDED(hr)) MovePlanarFieldRows(f, target, workspace.fieldTarget.m_pData, false);
  return hr;
}

HRESULT FrameProcessor::StartConvertThread(int32_t lane) {
  if (lane < 0 || lane > 1) return E_INVALIDARG;
  return StartWorkerThread(&m_laneThreads[lane], &m_laneStart[lane], ConvertThreadProc, 0);
}

DWORD FrameProcessor::ConvertThreadLoop(WorkerThread* record, int32_t lane) {
  while (record->m_bRun.load()) {
    WaitForSingleObject(record->m_hWake, INFINITE);
    if (!record->m_bRun.load()) break;
    m_laneResult[lane] = E_UNEXPECTED;
    if (m_jobSource && m_jobTarget) m_laneResult[lane] = FrameProcessorLaneWork(lane, true, m_nQuality);
    SetEvent(m_laneDone[lane].Get());
  }
  if (m_laneDone[lane]) SetEvent(m_laneDone[lane].Get());
  return 0;
}
