/*
 * Keeps a DirectDraw surface locked for as long as the holder lives: Lock queries it from the
 * transform surface, then builds the picture from the description DirectDraw fills in, and the
 * destructor unlocks only after a lock that succeeded.
 */
#include "device_stand_ins/dxtrans/locked_surface.h"

#include <cstring>

namespace dxtrans {

LockedSurface::~LockedSurface() {
  if (m_locked) m_surface->Unlock(nullptr);
}

HRESULT LockedSurface::Lock(IDXSurface* surface) {
  HRESULT hr = surface->GetDirectDrawSurface(IID_IDirectDrawSurface, m_surface.PutVoid());
  if (FAILED(hr)) return hr;
  if (!m_surface) return E_UNEXPECTED;
  std::memset(&m_desc, 0, sizeof(m_desc));
  // DirectDraw requires dwSize to be set before the call.
  m_desc.dwSize = sizeof(m_desc);
  hr = m_surface->Lock(nullptr, &m_desc, DDLOCK_WAIT, nullptr);
  if (FAILED(hr)) return hr;
  m_locked = true;
  m_picture.base = static_cast<uint8_t*>(m_desc.lpSurface);
  m_picture.pitch = m_desc.lPitch;
  m_picture.width = static_cast<int32_t>(m_desc.dwWidth);
  m_picture.height = static_cast<int32_t>(m_desc.dwHeight);
  return S_OK;
}

// COM compares objects by their IUnknown pointer; the caller gets no reference of its own.
IUnknown* LockedSurface::Identity() {
  ComPtr<IUnknown> unknown;
  m_surface->QueryInterface(IID_IUnknown, unknown.PutVoid());
  return unknown.Get();  // the surface holds it
}

}  // namespace dxtrans
