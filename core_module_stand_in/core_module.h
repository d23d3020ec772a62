#pragma once
// The toolkit's core module stand-in: frames, the frame factory and the
// frame service. Linked in as a library (tests) or loaded as ZTCore.so
// through the class resolver; both give the same classes.
#include "converter/converter_interfaces.h"
#include "core/media/core_module_interfaces.h"

// The test interface of the service object: live counts, injected
// allocation failures and the kept picture memory of the module copy that
// made the object.
inline constexpr IID IID_IKCoreModuleTest = {
    0x7A3C91E2, 0x5B0D, 0x4F61, {0x9E, 0x47, 0x2C, 0x1D, 0x88, 0x53, 0xA0, 0x16}};

struct IKCoreModuleTest : IUnknown {
  virtual HRESULT LiveCounts(int64_t* frames, int64_t* buffers) = 0;
  // The next n allocations of frames, pictures, audio and data items fail.
  virtual HRESULT FailAllocations(int32_t n) = 0;
  // The picture memory kept for reuse (blocks and bytes), read after the
  // kept blocks are freed when trim is not 0.
  virtual HRESULT PooledPictures(int64_t* blocks, int64_t* bytes, int32_t trim) = 0;

 protected:
  ~IKCoreModuleTest() = default;
};
template <>
struct InterfaceId<IKCoreModuleTest> {
  static constexpr const IID& value = IID_IKCoreModuleTest;
};

// The class object of CLSID_ZTFactory or CLSID_KFrameService (one service
// class answering IZTFactory, IKFrameService and IKCoreModuleTest);
// CLASS_E_CLASSNOTAVAILABLE for other classes.
HRESULT CoreModuleGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
// Registers both classes under HKCU for the server file at path, or removes them.
HRESULT CoreModuleRegister(const OLECHAR* serverPath);
HRESULT CoreModuleUnregister();

// Picture files the loader accepts: at most this many pixels a side and bytes.
inline constexpr int32_t kPictureMaxSide = 16384;
inline constexpr int64_t kPictureMaxFileBytes = int64_t{1} << 30;
