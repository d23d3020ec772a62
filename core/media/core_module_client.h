#pragma once
// The module's single point of contact with the toolkit's core module: the
// core factory and the frame service, each created once per process on
// first use (inside an activation context from the host's manifest) and
// never released, and the operations that make frames from elsewhere local.
#include "core/media/core_module_interfaces.h"

// Borrowed pointers (no reference for the caller), or null when the core
// module cannot be created; a later call tries again.
IZTFactory* GetCoreFactory();
IKFrameService* GetCoreServiceObject();

struct HostManifestContext {
  HANDLE m_hActCtx = nullptr;
  uintptr_t m_ulCookie = 0;
};

// Activates a context from the manifest (null: the host executable's path
// followed by ".manifest"). S_FALSE when the context is already active,
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) without the file, E_INVALIDARG
// when no context can be made from it.
HRESULT ActivateHostManifest(HostManifestContext* context, const OLECHAR* manifestPath);
void DeactivateHostManifest(HostManifestContext* context);

// Deactivates on every exit of a scope, also when an exception passes.
class HostManifestActivation {
 public:
  explicit HostManifestActivation(const OLECHAR* manifestPath = nullptr) {
    ActivateHostManifest(&m_context, manifestPath);
  }
  ~HostManifestActivation() { DeactivateHostManifest(&m_context); }
  HostManifestActivation(const HostManifestActivation&) = delete;
  HostManifestActivation& operator=(const HostManifestActivation&) = delete;

 private:
  HostManifestContext m_context;
};

// Through the core factory: E_NOINTERFACE for an object that is not a
// frame, E_UNEXPECTED without the factory, else the factory's result.
HRESULT MakeFrameLocalByFactory(IUnknown* frame, IZTFrame** local, bool bAlwaysClone);
// Through the frame service: E_NOINTERFACE for an object without the frame
// object interface, E_UNEXPECTED without the service, else its result.
HRESULT MakeFrameLocalByService(IUnknown* object, IKFrameInternal** local, bool bAlwaysClone);

// The factory's way first, then the service's; E_NOINTERFACE (or the
// service's failure) when neither gives a frame.
HRESULT MakeFrameLocal(IUnknown* frame, IZTFrame** local, bool bAlwaysClone);
HRESULT MakeFrameLocalExt(IUnknown* frame, IKFrameInternal** local, bool bAlwaysClone);
// The same two ways, handing out the frame object interface.
HRESULT MakeObjectLocal(IUnknown* object, IKFrameObject** local, bool bAlwaysClone);

// Replaces a held object by its local counterpart (the old one released):
// S_OK; S_FALSE when there is none (the held object stays); a failure is
// returned unchanged and the held object stays.
HRESULT MakeHeldObjectLocal(IUnknown** held, bool bAlwaysClone);

// A frame of the frame service with room for videoBytes of picture. The
// service leaves a new picture's bytes as they come (a recycled block shows
// an earlier picture), so the bytes a writer never writes are cleared here:
// with `writtenAs` a progressive packed YUY2, UYVY, HDYC or RGB32 picture that the
// caller's conversion writes whole pixel pairs of, only each row's padding
// and the bytes past the last row (rows at a step of whole 4-byte words);
// otherwise (null, any other layout or step)
// every byte.
HRESULT CreateClearedFrame(IKFrameService* service, int32_t videoBytes, const K_VID_PROPS* writtenAs,
                           IKFrameInternal** out);

// An empty frame with room for videoBytes of picture, from the factory or
// else the frame service (E_UNEXPECTED without either).
HRESULT CreatePlainFrame(int32_t videoBytes, IZTFrame** out);
