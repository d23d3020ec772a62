#pragma once
// Frames from picture files: BMP (24 and 32 bits, either orientation, kept
// as stored) and PNG (any kind, read through libpng's simplified API, given
// as top-down RGB32, ARGB32 when it has alpha). Only regular files are
// read; sizes and dimensions are checked before anything is allocated.
#include <cstddef>
#include <cstdint>

#include "platform/core_module/frame.h"

namespace zt_core_module {

// E_INVALIDARG for a null name, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for
// no such file, E_ACCESSDENIED for what is not a regular file or cannot be
// read, HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a file of another kind or
// a damaged or oversized one, E_OUTOFMEMORY.
HRESULT LoadPictureFile(const OLECHAR* fileName, ComPtr<CoreFrame>* frame);
// The same over bytes in memory (the fuzz target's way in).
HRESULT LoadPictureBytes(const uint8_t* data, size_t size, ComPtr<CoreFrame>* frame);

}  // namespace zt_core_module
