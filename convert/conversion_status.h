#pragma once
// How the frame conversion reports: primitive statuses as HRESULTs, C++
// exceptions turned into results at every guarded entry, and the checks a
// caller's picture record must pass before anything is read or written.
#include <new>

#include "core/media/media_records.h"
#include "platform/base/hresult.h"
#include "primitives/dispatch/primitive_status.h"

// The largest picture side the conversion accepts.
inline constexpr int32_t kMaxPictureSide = 16384;
// The largest row step of a record: the widest picture at 4 bytes a pixel,
// read as a field of a field view (twice doubled). Larger steps describe
// no picture, and sizes computed from them could overflow.
inline constexpr int32_t kMaxRowStep = 4 * 4 * kMaxPictureSide;

// 0 is S_OK, a negative status passes unchanged, a positive one (a warning
// such as 35) becomes HRESULT_FROM_WIN32 of it.
inline HRESULT HResultOfStatus(PrimitiveStatus status) {
  if (status == 0) return S_OK;
  if (status < 0) return static_cast<HRESULT>(status);
  return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

// What an entry of the conversion returns for a path's result: a
// primitive's status that reached it unconverted becomes the HRESULT of
// what it reports (callers test results, not status codes); S_OK, S_FALSE
// and HRESULTs pass unchanged.
HRESULT ResultOfEntry(HRESULT hr);

// What a guarded entry returns for an exception that is not an allocation failure.
inline constexpr HRESULT kExceptionInServiceHr = HRESULT_FROM_WIN32(ERROR_EXCEPTION_IN_SERVICE);

// Runs body() and turns what it throws into an HRESULT.
template <class Body>
HRESULT RunGuarded(Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return kExceptionInServiceHr;
  }
}

// An RGB picture with a positive height is stored bottom-up; RGB8 planes
// are always top-down.
bool IsBottomUpProps(const K_VID_PROPS& props);
bool IsBottomUpFourCC(eZTCC fcc, int32_t height);

// S_OK when a caller's record can describe a picture: on a completed copy
// a width of 1 or more, a height other than 0, no side above
// kMaxPictureSide; and the caller's own nRowBytes, when non-zero, at least
// the row the pixel format needs and at most kMaxRowStep; and a completed
// nRowBytes that is not negative. E_INVALIDARG otherwise.
HRESULT CheckPictureProps(const K_VID_PROPS* props);
