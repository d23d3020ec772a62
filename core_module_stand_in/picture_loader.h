#pragma once
// Frames from picture files: BMP (24 and 32 bits, either orientation, kept
// as stored) and PNG (any kind, read through libpng's simplified API, given
// as top-down RGB32, ARGB32 when it has alpha). Only regular files are
// read; sizes, dimensions and the decoded size a file of that length may
// claim are checked before anything is allocated.
#include <cstddef>
#include <cstdint>

#include "core_module_stand_in/frame.h"

namespace zt_core_module {

// E_INVALIDARG for a null name, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for
// no such file, E_ACCESSDENIED for what is not a regular file or cannot be
// read, HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a file of another kind or
// a damaged or oversized one, E_OUTOFMEMORY.
HRESULT LoadPictureFile(const OLECHAR* fileName, ComPtr<CoreFrame>* frame);
// The same over bytes in memory (the fuzz target's way in).
HRESULT LoadPictureBytes(const uint8_t* data, size_t size, ComPtr<CoreFrame>* frame);

// The decoded size a file may claim: any picture up to kPictureFreeBytes,
// larger ones only at most kPictureBytesPerFileByte decoded bytes for each
// byte of the file. Real pictures of that size compress far less (a
// flat 1-bit picture of 16384 x 16384 would be a frame of 1 GiB from 32 KB).
inline constexpr uint64_t kPictureFreeBytes = uint64_t{128} << 20;
inline constexpr uint64_t kPictureBytesPerFileByte = 1024;
bool PictureWithinBudget(uint64_t decodedBytes, uint64_t fileBytes);

}  // namespace zt_core_module
