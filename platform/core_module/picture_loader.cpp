/*
 * Answers both ways of loading a picture with E_NOTIMPL, leaving the caller's frame untouched.
 */
#include "platform/core_module/picture_loader.h"

namespace zt_core_module {
HRESULT LoadPictureFile(const OLECHAR*, ComPtr<CoreFrame>*) { return E_NOTIMPL; }
HRESULT LoadPictureBytes(const uint8_t*, size_t, ComPtr<CoreFrame>*) { return E_NOTIMPL; }
}  // namespace zt_core_module
