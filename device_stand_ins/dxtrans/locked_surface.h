#pragma once
// A transform surface's DirectDraw surface locked whole for a scope, seen
// as a top-down 32-bit ARGB picture; unlocked when the holder goes, also
// when an exception passes.
#include "device_stand_ins/ddraw/ddraw.h"
#include "device_stand_ins/dxtrans/dxtrans.h"
#include "device_stand_ins/dxtrans/transform_render.h"
#include "platform/com/object_base.h"

namespace dxtrans {

class LockedSurface {
 public:
  LockedSurface() = default;
  ~LockedSurface();
  LockedSurface(const LockedSurface&) = delete;
  LockedSurface& operator=(const LockedSurface&) = delete;

  // Locks the whole surface, waiting for it; once per holder.
  HRESULT Lock(IDXSurface* surface);
  // The locked pixels (empty until Lock succeeds).
  const ArgbPicture& Picture() const { return m_picture; }
  // The DirectDraw surface's identity, for telling whether another surface is this one.
  IUnknown* Identity();

 private:
  ComPtr<IDirectDrawSurface> m_surface;
  DDSURFACEDESC m_desc{};
  ArgbPicture m_picture;
  bool m_locked = false;
};

}  // namespace dxtrans
