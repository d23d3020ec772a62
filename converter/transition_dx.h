#pragma once
// The image-transform state of a transition line: DirectDraw loaded at run
// time, the transform and surface factories, two input surfaces and an
// output surface made for the frames' sizes, and the transform set up for
// the line's transition string. Each frame's pictures are copied into the
// inputs, the transform is executed at the frame's position and the output
// is copied back.
#include <vector>

#include "convert/conversion_workspace.h"
#include "core/media/media_records.h"
#include "platform/com/object_base.h"
#include "device_stand_ins/ddraw/ddraw.h"
#include "device_stand_ins/dxtrans/dxtrans.h"
#include "platform/loader/loader.h"

class TransitionDxState {
 public:
  TransitionDxState() = default;
  ~TransitionDxState();
  TransitionDxState(const TransitionDxState&) = delete;
  TransitionDxState& operator=(const TransitionDxState&) = delete;

  HRESULT MakeVideoTransition(const uint8_t* first, const K_VID_PROPS* firstProps, const uint8_t* second,
                              const K_VID_PROPS* secondProps, uint8_t* output, const K_VID_PROPS* outputProps,
                              double position, BSTR transition);
  HRESULT EnsureTransitionSurfaces(const K_VID_PROPS* first, const K_VID_PROPS* second, const K_VID_PROPS* output);
  HRESULT LoadDirectDraw();
  HRESULT CreateTransitionSurfaces(const K_VID_PROPS* props, IDXSurface** out);
  HRESULT CopyFrameToSurface(const K_VID_PROPS* props, const uint8_t* picture, IDXSurface* surface);
  HRESULT CopySurfaceToFrame(IDXSurface* surface, uint8_t* picture, const K_VID_PROPS* props);
  HRESULT SetupDxTransition(BSTR transition);
  void ReleaseTransitionTransforms();
  // Surfaces and transform dropped; DirectDraw, the factories and the module kept.
  void Reset();

  int32_t ForceUpdateMode() const { return m_nForceUpdate; }
  bool HasTransform() const { return m_pTransform.Get() != nullptr; }

 private:
  ComPtr<IDXTransform> m_pTransform;
  ComPtr<IDXTransformFactory> m_pTransformFactory;
  ComPtr<IDXSurfaceFactory> m_pSurfaceFactory;
  HMODULE m_hDirectDraw = nullptr;
  ComPtr<IDirectDraw> m_pDirectDraw;
  ComPtr<IDXSurface> m_pInputs[2];
  K_VID_PROPS m_inputProps[2]{};
  ComPtr<IDXSurface> m_pOutput;
  K_VID_PROPS m_outputProps{};
  BSTR m_bsSetup = nullptr;
  double m_dblLastProgress = -1.0;
  int32_t m_nForceUpdate = 0;
  ConversionWorkspace m_workspace;
  // The output picture as UYVY on its way into v210, kept from frame to frame.
  std::vector<uint8_t> m_packed;
};
