#include "convert/conversion_status.h"

#include <cstdlib>

#include "core/media/video_format.h"

bool IsBottomUpFourCC(eZTCC fcc, int32_t height) { return IsRgbFourCC(fcc) && fcc != eZTCC_RGB8 && height > 0; }

bool IsBottomUpProps(const K_VID_PROPS& props) { return IsBottomUpFourCC(props.fccType, props.nHeight); }

HRESULT CheckPictureProps(const K_VID_PROPS* props) {
  if (!props) return E_POINTER;
  K_VID_PROPS completed = *props;
  CompleteVideoProps(&completed, false);
  if (completed.nWidth < 1 || completed.nHeight == 0) return E_INVALIDARG;
  if (completed.nWidth > kMaxPictureSide || completed.nHeight > kMaxPictureSide || completed.nHeight < -kMaxPictureSide)
    return E_INVALIDARG;
  if (props->nRowBytes != 0) {
    const int64_t own = std::llabs(static_cast<int64_t>(props->nRowBytes));
    if (own < RowBytesOfFourCC(completed.fccType, completed.nWidth) || own > kMaxRowStep) return E_INVALIDARG;
  }
  // Completion gives every format it knows a positive step; of a format it
  // does not know it keeps the caller's, and the passes would read and
  // write a negative one upward from the picture's first byte.
  if (completed.nRowBytes < 0) return E_INVALIDARG;
  return S_OK;
}

HRESULT ResultOfEntry(HRESULT hr) {
  if (hr == S_OK || hr == S_FALSE) return hr;
  if (hr > 0) return HRESULT_FROM_WIN32(static_cast<DWORD>(hr));
  if ((static_cast<uint32_t>(hr) >> 16) != 0xFFFFu) return hr;
  switch (hr) {
    case StatusNullPointer:
      return E_POINTER;
    case StatusNoMemory:
      return E_OUTOFMEMORY;
    case StatusBadSize:
    case StatusBadParameter:
    case StatusBadStep:
    case StatusRegionTooSmall:
    case StatusScaledSizeTooSmall:
      return E_INVALIDARG;
    default:
      return E_FAIL;
  }
}
